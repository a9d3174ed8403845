#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWebSocket;

// Client of the iFlytek streaming dictation web socket: streams 16 kHz mono
// 16-bit audio of one session and reports partial and final text.
class IFlyWebSpeech : public QObject
{
    Q_OBJECT
public:
    struct Cw {
        int sc = 0;
        QString w;
    };
    struct Ws {
        QList<Cw> cw;
        int bg = 0;
        int ed = 0;
    };
    struct HttpEntry {
        int code = -1; // an answer without "code" is a failure
        QString message;
        QString sid;
        struct Data {
            int status = 0;
            struct Result {
                int bg = 0;
                int ed = 0;
                QString pgs;
                int sn = 0;
                QList<Ws> ws;
                bool ls = false;
            } result;
        } data;
    };

    // The receiver's microphone and the transport in use, as this client needs
    // them; getInstance() wires them to RecordManager and DeviceManager.
    struct AudioControl {
        std::function<int()> deviceType;      // 0 receiver, 1 Bluetooth LE
        std::function<bool()> startRecorder;
        std::function<void()> stopRecorder;
    };

    // Audio held while the connection is not up yet: about five seconds.
    static constexpr int kMaxHeldBytes = 5 * 32000;
    static constexpr int kNoAnswerMs = 10000;
    static constexpr qint64 kRestartAfterMs = 45000;
    // Longest answer taken from the service; a longer one closes the connection.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
    // How long a closing connection may take to deliver its last frames.
    static constexpr int kCloseWaitMs = 5000;

    static IFlyWebSpeech *getInstance();

    // Tests build their own client; the program uses getInstance().
    explicit IFlyWebSpeech(QObject *parent = nullptr);
    ~IFlyWebSpeech() override;

    void start(QString language, QString accent, int languageMode);
    void stop();
    bool isRunning() const;
    void uploadUserwords(QStringList words);

    void setAudioControl(const AudioControl &control);
    // Milliseconds from any fixed point; measures the session clock.
    void setClock(std::function<qint64()> msecsNow);
    // Tests wait less than the service's kNoAnswerMs for a silent peer.
    void setNoAnswerInterval(int ms);

    static bool parse(QByteArray bytes, HttpEntry *entry);
    int getVolume(QByteArray chunk) const;
    static int avgVolume(QByteArray chunk);

signals:
    void signalBegin();
    void signalFlushResult(QString result);
    void signalResult(QString result);
    void signalEnd();
    void signalError(int code, QString message);
    void signalVolume(int volume);
    void signalReceiver(QString session, QString result, int resultStatus);

public slots:
    void onAudioData(QByteArray data);
    void onConnected();
    void onDisconnected();
    void onReceiver(QString message);
    void onStateChange(QAbstractSocket::SocketState state);

private:
    void connectSocket();
    QString buildAuthUrl();
    void sendFirstFrame(QByteArray data);
    void sendContinueFrame(QByteArray data);
    void sendEndFrame();
    void sendAudio(const QByteArray &data);
    void sendFrame(const QByteArray &json);
    bool socketConnected() const;
    void hold(const QByteArray &data);
    void flushHeld();
    void applyRestartRule(int level);
    void scheduleReconnect();
    void detachSocket();
    void endSession();
    void onNoAnswer();
    void onSocketError(QWebSocket *socket, QAbstractSocket::SocketError error);
    // Emits the socket's error once per connection, whichever Qt reports first:
    // the error or the disconnection.
    void reportSocketError(QAbstractSocket::SocketError error);
    void wireAudioSources();

    QScopedPointer<QWebSocket> socket;
    AudioControl mAudio;
    int mFrameState = 0;
    QString mLanguage;
    QString mAccent;
    QString mTempResult;
    QString mResult;
    int mStatus = 0;
    QList<int> mVolumes;
    std::function<qint64()> mClock;
    qint64 mSessionStart = 0;
    bool mRestarting = false;
    QList<QByteArray> mPendingAudio;
    int mPendingBytes = 0;
    QTimer *mNoAnswerTimer = nullptr;
    int mLanguageMode = 0;

    bool mEndDue = false;        // the running session still owes its signalEnd
    bool mEndOnConnect = false;  // stopped while connecting with audio held
    bool mReconnectScheduled = false;
    quint64 mGeneration = 0;     // bumped when a session starts or ends
    bool mErrorReported = false; // the current connection's error was emitted
};
