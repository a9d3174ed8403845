#pragma once

#include "RelayEventReader.h"
#include "SDKServer.h"
#include "SocketMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;
class RecordManager;

// A chunk's level: mean absolute sample halved (0 for a chunk without a whole sample).
int calcAvg(const QByteArray &data);

// Client of the maker's speech recognition relay: one session per utterance, the
// audio streamed in frames, the relay's events turned into signals.
class BaiduSpeech : public QObject
{
    Q_OBJECT

public:
    enum Status { Idle = 0, Running = 1, Skipped = 2 };

    // Ratios of one judged window of chunks, in per cent of the samples above the noise level.
    struct VolumeRatio {
        float high = 0; // at or above 29000
        float low = 0;  // at or above 11000
    };
    // Gain verdicts, numbered as the type of VolumeAdjust.
    enum GainVerdict { GainNotJudged = -1, GainFine = 0, GainTooQuiet = 1, GainTooLoud = 2 };
    struct GainJudgement {
        int verdict = GainNotJudged;
        QList<VolumeRatio> ratios;
        float maxHigh = 0;
        float maxLow = 0;
    };
    // Equal verdicts in a row; apply() answers the gain advice (+1, -1) or 0.
    struct VolumeAdjust {
        int type = 0;
        int count = 0;
        int apply(int verdict);
    };

    static BaiduSpeech *getInstance();

    void start(int language);
    void stop();
    void skip();
    bool isRunning();

    int getVolume(const QByteArray &data) const;
    static float getVolumeRatio(const QList<QByteArray> &chunks, int level, int noise);
    static float getLowVolumeRatio(const QList<QByteArray> &chunks, int noise);
    static float getHighVolumeRatio(const QList<QByteArray> &chunks, int noise);
    // Judges the chunks of one utterance; GainNotJudged when there are too few
    // chunks or too few positive samples for a noise level.
    static GainJudgement judgeGain(const QList<QByteArray> &chunks);
    static QString buildID();
    // One relay event; false for a text that is not a JSON object.
    static bool parseMessage(const QByteArray &piece, SocketMessage *message);
    // The recognised text of a flush or finish event's data.
    static QString resultText(const QString &data);

    // How long a list request waits for its answer.
    static constexpr int kListWaitMs = 5000;
    // Tests wait less than kListWaitMs for a silent control port.
    void setListWaitInterval(int ms);

signals:
    void signalBegin();
    void signalFlushResult(QString result);
    void signalResult(QString result);
    void signalEnd();
    void signalError(int code, QString msg);
    void signalVolume(int volume);
    void signalChangeVolume(int volume);
    void signalDebugLog(QString log);
    void signalTime(QString time);
    void signalClearBuffer();

private slots:
    void onAudioData(QByteArray data);
    void onReceiveControlSocketMessage();
    void onReceiveSDKSocketMessage();

private:
    BaiduSpeech();
    BaiduSpeech(const BaiduSpeech &) = delete;
    BaiduSpeech &operator=(const BaiduSpeech &) = delete;

    bool relayHost(QString *host) const;
    bool connectControl();
    void readPortList();
    void handleControlAnswer();
    void parseSDKServerList(const QByteArray &answer);
    void reconnectSDKServer();
    void scheduleReconnect();
    SDKServer getPort() const;
    void removeOne(const SDKServer &server);
    void sendStart();
    void sendMessage(const QByteArray &frame);
    void sendEnd();
    void sendBufferedFrames();
    void insertSilence();
    void drain();
    void handleSocketMessage(const SocketMessage &message);
    void onSDKDisconnected();
    // Our own close of the recognition connection: not taken for the relay's.
    void closeSDKConnection(bool graceful);
    void onListTimeout();
    void emitEnd();
    void failSession();
    bool takesAudioFrom(QObject *source) const;
    void resetQuietDetection();
    void dynamicChangeVolume();

    QTcpSocket *mControlSocket = nullptr;
    QTcpSocket *mSDKSocket = nullptr;
    QByteArray mAudioBuffer;
    RecordManager *mRecordManager = nullptr;
    int mStatus = Idle;
    QList<int> mVolumeHistory;
    bool mParamsAcked = false;
    QString mUid;
    int mLanguage = 0;
    QList<SDKServer> mServerList;
    SDKServer mCurrentServer;
    bool mQuietArmed = false;
    bool mQuietTriggered = false;
    int mMinVolume = 32767;
    int mQuietTime = 0;
    int mVolume = 0;
    QTimer *mTimerStart = nullptr;
    QTimer *mTimerEnd = nullptr;
    QList<QByteArray> mAudioChunks;
    VolumeAdjust mVolumeAdjust;
    QTimer *mTimerDrain = nullptr;

    // Bytes of a control answer not complete yet, and of an event line.
    QByteArray mControlPending;
    RelayEventReader mSDKReader;
    QTimer *mTimerList = nullptr;
    bool mSDKOwnClose = false;
    bool mAwaitingList = false;
    // Bumped whenever the recognition connection is dropped, so events read from
    // an old connection are not taken for the new one.
    quint64 mSDKGeneration = 0;
    // The recognition connection still open from the session before the running one.
    bool mSDKFromEarlierSession = false;
    bool mListRefetched = false;
    bool mEndSignalled = false;
};
