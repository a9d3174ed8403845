#pragma once

// A mouse behind its USB receiver, on top of the fake hidapi: answers every
// query of the 32-byte protocol, echoes settings, answers authentication from
// the table in ServiceConfig and sends notices on command.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

class SimulatedMouse
{
public:
    enum class AuthMode {
        Correct,   // index and response from the configured table
        Wrong,     // a response that does not match
        BadIndex,  // index 16
        Silent,    // no answer; the test answers with answerAuth()
    };

    static constexpr unsigned short kUsagePage = 0xFF00;

    explicit SimulatedMouse(int vid = 0x248A, int pid = 0x8266, const QString &path = QStringLiteral("/dev/hidraw-fake-ff00"));
    ~SimulatedMouse();

    int vid() const { return mVid; }
    int pid() const { return mPid; }
    QString path() const { return mPath; }

    // Lists the receiver's interfaces: a keyboard interface (usage page 1,
    // its own path) and the vendor interface.
    void plugIn();
    void unplug();

    // Settings the mouse reports.
    int dpi = 2;
    int cpi = 1600;
    bool lowbatReport = true;
    int shakeBit = 0;       // byte 8 bit 0 as the mouse keeps it
    int lamplightBit = 0;   // 0 = on
    int soundEffectBit = 0; // 0 = on
    int volume = 35;
    int moduleBits = 0x2B;
    int keyType = 1;
    int volumeMin = 30;
    int volumeMax = 50;
    QByteArray customerCode = QByteArray::fromHex("0a1b2c");
    QByteArray flashId = QByteArray::fromHex("0123456789abcdef");
    QByteArray dongleFlashId = QByteArray::fromHex("fedcba9876543210");
    bool dpiLevels = true;
    int packetMode = 0;

    void setAuthMode(AuthMode mode);
    void setAuthIndex(int index);
    // Every challenge received, with the byte 8 that came with it.
    QList<quint32> challenges() const;
    QList<quint8> challengeBytes() const;
    // Answers a challenge with the configured table (or, with wrong, a bad response).
    void answerAuth(quint32 challenge, bool wrong = false, int index = -1);

    // Messages the program sent (32 bytes each, as the mouse sees them).
    QList<QByteArray> received() const;
    void clearReceived();

    // Notices.
    void sendNotice(int type, quint8 b5, quint8 b6 = 0, quint8 b7 = 0);
    void sendKey(int key, int status);
    void sendBattery(int millivolts);
    void sendCharger(bool plugged);
    void sendSettingsKey(int subType, int value);
    void sendActive(bool active);
    void sendLowBattery(int level, bool shuttingDown);
    // Any bytes as one input report.
    void sendRaw(const QByteArray &report);

private:
    void onWrite(const QByteArray &report);
    QByteArray answerFor(const QByteArray &msg);
    static QByteArray message(int msgClass, int group, int command, bool valid);

    int mVid;
    int mPid;
    QString mPath;
    mutable QMutex mMutex;
    AuthMode mAuthMode = AuthMode::Correct;
    int mAuthIndex = 5;
    QList<quint32> mChallenges;
    QList<quint8> mChallengeBytes;
    QList<QByteArray> mReceived;
};
