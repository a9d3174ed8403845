#include "BaiduSpeech.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "ZunkUtil.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "device/DeviceManager.h"
#include "device/RecordManager.h"
#include "dialogs/NotificationDialog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace {
constexpr int kConnectWaitMs = 3000;
constexpr int kBytesPerMs = 32;
constexpr int kMeterDivisor = 80;
constexpr int kQuietDelta = 150;
constexpr int kQuietTriggerMs = 500;
constexpr int kSilenceFrames = 25;
constexpr int kSilenceFrameBytes = 1280;
constexpr int kAudioFrameBytes = 4096;
constexpr int kLowLevel = 11000;
constexpr int kHighLevel = 29000;
constexpr float kVerdictLimit = 1.5f;
constexpr int kErrorCode = 404;
constexpr int kIgnoredErrorCode = -3001;
// A control answer longer than this without its end is taken as it stands.
constexpr int kMaxPendingBytes = RelayEventReader::kMaxPendingBytes;

const char *const kErrorMessage = "识别错误";
const char *const kConnectFailure = "无法连接到服务!";

qint16 sampleAt(const QByteArray &data, int i)
{
    return qint16(quint16(quint8(data.at(2 * i))) | quint16(quint8(data.at(2 * i + 1))) << 8);
}

const char *eventName(int type)
{
    switch (type) {
    case SocketMessage::ON_START_WORKING: return "ON_START_WORKING";
    case SocketMessage::ON_START: return "ON_START";
    case SocketMessage::ON_END: return "ON_END";
    case SocketMessage::ON_FLUSH: return "ON_FLUSH";
    case SocketMessage::ON_FINISH: return "ON_FINISH";
    case SocketMessage::ON_LONG_SPEECH_END: return "ON_LONG_SPEECH_END";
    case SocketMessage::ON_ERROR: return "ON_ERROR";
    case SocketMessage::ON_CANCEL: return "ON_CANCEL";
    case SocketMessage::ON_PARAMS_ACK: return "ON_PARAMS_ACK";
    case SocketMessage::ON_END_ACK: return "ON_END_ACK";
    default: return nullptr;
    }
}
} // namespace

int calcAvg(const QByteArray &data)
{
    const int n = data.size() / 2;
    if (n == 0)
        return 0;
    qint64 sum = 0;
    for (int i = 0; i < n; ++i)
        sum += qAbs(int(sampleAt(data, i)));
    return int(sum / n) / 2;
}

BaiduSpeech *BaiduSpeech::getInstance()
{
    static std::atomic<BaiduSpeech *> instance{nullptr};
    return lazySingleton(instance, [] { return new BaiduSpeech(); });
}

BaiduSpeech::BaiduSpeech()
{
    mControlSocket = new QTcpSocket(this);
    mSDKSocket = new QTcpSocket(this);
    connect(mControlSocket, &QTcpSocket::readyRead, this, &BaiduSpeech::onReceiveControlSocketMessage);
    connect(mControlSocket, &QTcpSocket::disconnected, this, [this] {
        // A relay that hangs up without a whole answer gets what it sent read as one.
        if (mAwaitingList)
            handleControlAnswer();
        mControlSocket->close();
    });
    connect(mControlSocket, &QTcpSocket::connected, this, [this] {
        qCInfo(lcSpeech) << "mControlSocket connected...";
        readPortList();
    });
    connect(mSDKSocket, &QTcpSocket::readyRead, this, &BaiduSpeech::onReceiveSDKSocketMessage);
    connect(mSDKSocket, &QTcpSocket::disconnected, this, &BaiduSpeech::onSDKDisconnected);
    connect(mSDKSocket, &QTcpSocket::connected, this, [this] {
        qCInfo(lcSpeech) << "mSDKSocket connected...";
        sendStart();
        mTimerStart->start();
    });

    mTimerStart = new QTimer(this);
    mTimerStart->setObjectName("mTimerStart");
    mTimerStart->setSingleShot(true);
    mTimerStart->setInterval(500);
    connect(mTimerStart, &QTimer::timeout, this, [this] {
        qCInfo(lcSpeech) << "mTimerStart timeout...";
        reconnectSDKServer();
    });
    mTimerEnd = new QTimer(this);
    mTimerEnd->setObjectName("mTimerEnd");
    mTimerEnd->setSingleShot(true);
    mTimerEnd->setInterval(5000);
    connect(mTimerEnd, &QTimer::timeout, this, [this] {
        qCInfo(lcSpeech) << "mTimerEnd timeout...";
        emitEnd();
    });
    mTimerList = new QTimer(this);
    mTimerList->setObjectName("mTimerList");
    mTimerList->setSingleShot(true);
    mTimerList->setInterval(kListWaitMs);
    connect(mTimerList, &QTimer::timeout, this, &BaiduSpeech::onListTimeout);
    mTimerDrain = new QTimer(this);
    mTimerDrain->setObjectName("mTimerDrain");
    mTimerDrain->setSingleShot(true);
    mTimerDrain->setInterval(100);
    connect(mTimerDrain, &QTimer::timeout, this, &BaiduSpeech::drain);

    mRecordManager = RecordManager::getInstance();
    connect(DeviceManager::getInstance(), &DeviceManager::signalAudioData, this, &BaiduSpeech::onAudioData);
    connect(mRecordManager, &RecordManager::signalAudioData, this, &BaiduSpeech::onAudioData);

    resetQuietDetection();
}

// ---- sessions -------------------------------------------------------------

void BaiduSpeech::start(int language)
{
    qCInfo(lcSpeech) << "BaiduSpeech::start(), language: " << language;
    if (mStatus == Running)
        return;
    qCInfo(lcSpeech) << "start";
    mStatus = Running;
    mAudioChunks.clear();
    mAudioBuffer.clear();
    mRecordManager->startRecorder();
    mUid = buildID();
    mLanguage = language;
    mParamsAcked = false;
    mTimerStart->stop();
    mTimerEnd->stop();
    mTimerDrain->stop();
    mEndSignalled = false;
    mListRefetched = false;
    // Until the new list arrives, whatever the earlier session's relay still
    // sends belongs to that session, not to this one.
    mSDKFromEarlierSession = mSDKSocket->state() != QAbstractSocket::UnconnectedState;
    // Quiet detection belongs to a sentence of this session, never to an earlier one.
    resetQuietDetection();

    if (mControlSocket->state() != QAbstractSocket::ConnectedState && !connectControl())
        failSession();
}

void BaiduSpeech::stop()
{
    qCInfo(lcSpeech) << "BaiduSpeech::stop()";
    if (mStatus == Idle)
        return;
    qCInfo(lcSpeech) << "stop";
    mStatus = Idle;
    mRecordManager->stopRecorder();
    mParamsAcked = false;
    sendEnd();
    mTimerDrain->start();
}

void BaiduSpeech::drain()
{
    mStatus = Idle;
    mParamsAcked = false;
    sendEnd();
    if (!mEndSignalled)
        mTimerEnd->start();
    mAudioBuffer.clear();
}

void BaiduSpeech::skip()
{
    qCInfo(lcSpeech) << "BaiduSpeech::skip()";
    mStatus = Skipped;
    mAudioChunks.clear();
    mRecordManager->stopRecorder();
    mParamsAcked = false;
    if (!mEndSignalled)
        mTimerEnd->start();
    mAudioBuffer.clear();
}

bool BaiduSpeech::isRunning()
{
    qCInfo(lcSpeech) << "BaiduSpeech::isRunning()";
    return mStatus != Idle;
}

void BaiduSpeech::emitEnd()
{
    mTimerEnd->stop();
    if (mEndSignalled)
        return;
    mEndSignalled = true;
    emit signalEnd();
}

void BaiduSpeech::failSession()
{
    mStatus = Idle;
    mParamsAcked = false;
    mAwaitingList = false;
    mTimerStart->stop();
    mTimerDrain->stop();
    mTimerEnd->stop();
    mAudioBuffer.clear();
    mRecordManager->stopRecorder();
    mTimerList->stop();
    mControlSocket->abort();
    closeSDKConnection(false);
    mSDKFromEarlierSession = false;
    emit signalError(kErrorCode, QString::fromUtf8(kErrorMessage));
    // The dialog releases itself once it has slid out.
    auto *notification = new NotificationDialog(nullptr);
    notification->showMessage(QString::fromUtf8(kConnectFailure));
}

// ---- control port ---------------------------------------------------------

bool BaiduSpeech::relayHost(QString *host) const
{
    const ServiceConfig &config = ServiceConfig::getInstance();
    if (!config.require("speech relay", {ServiceConfig::ServerUrl}))
        return false;
    *host = QUrl(config.serverUrl()).host();
    if (host->isEmpty()) {
        qCWarning(lcSpeech) << "speech relay: the server address has no host";
        return false;
    }
    return true;
}

bool BaiduSpeech::connectControl()
{
    QString host;
    if (!relayHost(&host))
        return false;
    const quint16 port = ServiceConfig::getInstance().relayControlPort();
    mAwaitingList = false;
    mTimerList->stop();
    mControlSocket->abort();
    mControlPending.clear();
    // The connected signal, raised inside the wait, sends the list request.
    mControlSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (mControlSocket->waitForConnected(kConnectWaitMs))
        return true;
    qCWarning(lcSpeech) << "speech relay: control port" << port << "not reached:" << mControlSocket->errorString();
    mControlSocket->abort();
    return false;
}

void BaiduSpeech::readPortList()
{
    mAwaitingList = true;
    mControlPending.clear();
    mControlSocket->write(ZunkUtil::readServerList());
    mTimerList->start();
}

void BaiduSpeech::onListTimeout()
{
    qCWarning(lcSpeech) << "speech relay: no port list within" << mTimerList->interval() << "ms";
    // A control connection that never answers is not kept: the next session
    // connects afresh.
    mAwaitingList = false;
    mControlPending.clear();
    mControlSocket->abort();
    // Also when the key was released meanwhile: the session has no port to
    // send its audio to, and must not end as if nothing had been said.
    if (mStatus == Running || (mStatus == Idle && !mEndSignalled))
        failSession();
}

void BaiduSpeech::setListWaitInterval(int ms)
{
    mTimerList->setInterval(ms);
}

void BaiduSpeech::onReceiveControlSocketMessage()
{
    mControlPending += mControlSocket->readAll();
    if (!mAwaitingList)
        return;
    // The answer has no terminator: wait until its array has closed.
    if (!RelayEventReader::isCompleteJson(mControlPending) && mControlPending.size() <= kMaxPendingBytes)
        return;
    handleControlAnswer();
}

void BaiduSpeech::handleControlAnswer()
{
    mAwaitingList = false;
    mTimerList->stop();
    const QByteArray answer = mControlPending;
    mControlPending.clear();
    qCInfo(lcSpeech).noquote() << "ControlSocket Message:" << TextUtils::logExcerpt(answer);
    parseSDKServerList(answer);
    mControlSocket->close();
    mCurrentServer = SDKServer();
    reconnectSDKServer();
}

void BaiduSpeech::parseSDKServerList(const QByteArray &answer)
{
    qCInfo(lcSpeech) << "BaiduSpeech::parseSDKServerList()";
    mServerList.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isArray())
        return;
    int skipped = 0;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject object = value.toObject();
        const int port = object.value("port").toInt();
        // A port no connection can reach could never be refused and removed.
        if (port < 1 || port > 65535) {
            ++skipped;
            continue;
        }
        mServerList.append(SDKServer(port, object.value("count").toInt()));
    }
    if (skipped > 0)
        qCWarning(lcSpeech) << "speech relay:" << skipped << "ports of the list are out of range";
}

SDKServer BaiduSpeech::getPort() const
{
    qCInfo(lcSpeech) << "BaiduSpeech::getPort()";
    if (mServerList.isEmpty())
        return SDKServer();
    SDKServer candidate = mServerList.first();
    for (int i = 1; i < mServerList.size(); ++i) {
        const SDKServer &server = mServerList.at(i);
        if (server.count == 0)
            return server;
        if (server.count < candidate.count)
            candidate = server;
    }
    return candidate;
}

void BaiduSpeech::removeOne(const SDKServer &server)
{
    for (int i = 0; i < mServerList.size(); ++i) {
        if (mServerList.at(i).port == server.port) {
            mServerList.removeAt(i);
            return;
        }
    }
}

// ---- recognition port -----------------------------------------------------

void BaiduSpeech::reconnectSDKServer()
{
    closeSDKConnection(false);
    mSDKFromEarlierSession = false;
    mParamsAcked = false;
    mTimerStart->stop();
    if (!mCurrentServer.isNone())
        removeOne(mCurrentServer);

    if (mServerList.isEmpty()) {
        if (mListRefetched) {
            qCWarning(lcSpeech) << "speech relay: no recognition port left";
            failSession();
            return;
        }
        // One more list from the control port; not from inside a handler of
        // the control connection itself.
        mListRefetched = true;
        qCInfo(lcSpeech) << "speech relay: no recognition port left, asking for the list again";
        QTimer::singleShot(0, this, [this, uid = mUid] {
            if (uid == mUid && !connectControl())
                failSession();
        });
        return;
    }

    QString host;
    if (!relayHost(&host)) {
        failSession();
        return;
    }
    mCurrentServer = getPort();
    mSDKOwnClose = false;
    mSDKSocket->connectToHost(host, quint16(mCurrentServer.port), QIODevice::ReadWrite,
                              QAbstractSocket::AnyIPProtocol);
    if (!mSDKSocket->waitForConnected(kConnectWaitMs)) {
        qCWarning(lcSpeech) << "speech relay: recognition port" << mCurrentServer.port
                            << "not reached:" << mSDKSocket->errorString();
        failSession();
    }
}

void BaiduSpeech::scheduleReconnect()
{
    // Drop the refused connection now, so nothing more is read from it; connect
    // the next port once this event's handler has returned.
    closeSDKConnection(false);
    QTimer::singleShot(0, this, [this, uid = mUid] {
        if (uid == mUid)
            reconnectSDKServer();
    });
}

QString BaiduSpeech::buildID()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return (uuid + uuid).left(64);
}

void BaiduSpeech::sendStart()
{
    qCInfo(lcSpeech) << "BaiduSpeech::sendStart";
    QJsonObject params;
    params.insert("language", QString::number(mLanguage));
    params.insert("uid", mUid);
    const QByteArray json = QJsonDocument(params).toJson(QJsonDocument::Indented);
    const QByteArray frame = ZunkUtil::paramUpload(QString::fromUtf8(json));
    qCInfo(lcSpeech).noquote() << "sendStart buf:" << QString::fromUtf8(json);
    sendMessage(frame);
}

void BaiduSpeech::sendMessage(const QByteArray &frame)
{
    // This session's audio never goes to the earlier session's connection.
    if (mSDKFromEarlierSession)
        return;
    if (mSDKSocket->state() == QAbstractSocket::ConnectedState && mSDKSocket->isWritable())
        mSDKSocket->write(frame);
}

void BaiduSpeech::sendEnd()
{
    qCInfo(lcSpeech) << "BaiduSpeech::sendEnd";
    if (!mAudioBuffer.isEmpty()) {
        sendMessage(ZunkUtil::dataUpload(mAudioBuffer, mAudioBuffer.size()));
        mAudioBuffer.clear();
    }
    sendMessage(ZunkUtil::dataFinish());
}

void BaiduSpeech::onReceiveSDKSocketMessage()
{
    const QList<QByteArray> pieces = mSDKReader.read(mSDKSocket->readAll());
    const quint64 generation = mSDKGeneration;
    for (const QByteArray &piece : pieces) {
        if (generation != mSDKGeneration)
            break;
        SocketMessage message;
        if (parseMessage(piece, &message))
            handleSocketMessage(message);
    }
}

void BaiduSpeech::onSDKDisconnected()
{
    if (mSDKOwnClose)
        return;
    // Events that came with the closing bytes are handled first.
    if (mSDKSocket->bytesAvailable() > 0)
        onReceiveSDKSocketMessage();
    if (mSDKOwnClose)
        return;
    if (mSDKFromEarlierSession) {
        mSDKFromEarlierSession = false;
        return;
    }
    // Before the parameters are accepted the start timer moves to another port;
    // after the drain the end timer ends the session.
    const bool streaming = (mStatus == Running && !mTimerStart->isActive()) || mTimerDrain->isActive();
    if (!streaming || mEndSignalled)
        return;
    qCWarning(lcSpeech) << "speech relay: the recognition connection was closed during the session";
    ++mSDKGeneration;
    mSDKReader.clear();
    mStatus = Idle;
    mParamsAcked = false;
    mTimerDrain->stop();
    mAudioBuffer.clear();
    mRecordManager->stopRecorder();
    // Reported as the relay's own errors are, then the session's one end.
    emit signalError(kErrorCode, QString::fromUtf8(kErrorMessage));
    emitEnd();
}

void BaiduSpeech::closeSDKConnection(bool graceful)
{
    ++mSDKGeneration;
    mSDKReader.clear();
    mSDKOwnClose = true;
    if (graceful)
        mSDKSocket->close();
    else
        mSDKSocket->abort();
}

bool BaiduSpeech::parseMessage(const QByteArray &piece, SocketMessage *message)
{
    // The event carries recognised text: log its size only.
    qCInfo(lcSpeech) << "BaiduSpeech::parseMessage()" << piece.size() << "bytes";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(piece, &error);
    if (error.error != QJsonParseError::NoError) {
        qCInfo(lcSpeech) << "parseMessage:" << int(error.error);
        return false;
    }
    if (!doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    message->type = object.value("type").toInt();
    message->code = object.value("code").toInt();
    message->data = object.value("data").toString();
    message->ack = object.value("ack").toInt();
    return true;
}

QString BaiduSpeech::resultText(const QString &data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8());
    return doc.object().value("results_recognition").toArray().at(0).toString();
}

void BaiduSpeech::handleSocketMessage(const SocketMessage &message)
{
    const char *name = eventName(message.type);
    if (!name)
        return;
    if (mSDKFromEarlierSession) {
        qCInfo(lcSpeech) << name << "of the earlier session ignored";
        if (message.type == SocketMessage::ON_LONG_SPEECH_END) {
            if (mSDKSocket->state() == QAbstractSocket::ConnectedState)
                mSDKSocket->write(ZunkUtil::endAck());
            closeSDKConnection(true);
            mSDKFromEarlierSession = false;
        }
        return;
    }
    qCInfo(lcSpeech) << name;
    switch (message.type) {
    case SocketMessage::ON_START_WORKING:
        emit signalBegin();
        break;
    case SocketMessage::ON_FLUSH: {
        if (mStatus == Skipped)
            break;
        mQuietArmed = true;
        const QString result = resultText(message.data);
        qCInfo(lcSpeech) << "ON_FLUSH:" << result.size() << "characters";
        emit signalFlushResult(result);
        break;
    }
    case SocketMessage::ON_FINISH: {
        if (mStatus == Skipped)
            break;
        resetQuietDetection();
        mVolumeHistory.clear();
        const QString result = resultText(message.data);
        qCInfo(lcSpeech) << "ON_FINISH:" << result.size() << "characters";
        emit signalResult(result);
        break;
    }
    case SocketMessage::ON_LONG_SPEECH_END:
        // A skipped session gets its one end from the end timer.
        if (mStatus != Skipped)
            emitEnd();
        sendMessage(ZunkUtil::endAck());
        closeSDKConnection(true);
        mAudioBuffer.clear();
        break;
    case SocketMessage::ON_ERROR:
        if (message.code == kIgnoredErrorCode) {
            // Never restarts a session: a peer must not switch the microphone on.
            qCInfo(lcSpeech) << "ON_ERROR" << message.code << "ignored";
            break;
        }
        emit signalError(kErrorCode, QString::fromUtf8(kErrorMessage));
        break;
    case SocketMessage::ON_PARAMS_ACK:
        mTimerStart->stop();
        if (message.code == 1)
            mParamsAcked = true;
        else
            scheduleReconnect();
        break;
    case SocketMessage::ON_END_ACK:
        mTimerEnd->stop();
        break;
    default:
        break;
    }
}

// ---- audio ----------------------------------------------------------------

bool BaiduSpeech::takesAudioFrom(QObject *source) const
{
    // Only the transport in use speaks: the receiver's microphone may be
    // present while the mouse talks over Bluetooth LE, and the other way round.
    const int type = DeviceManager::getInstance()->getDeviceType();
    if (source == mRecordManager)
        return type == 0;
    if (source == DeviceManager::getInstance())
        return type == 1;
    return true;
}

void BaiduSpeech::onAudioData(QByteArray data)
{
    if (!takesAudioFrom(sender()))
        return;
    const bool draining = mTimerDrain->isActive();
    if (mStatus != Running && !draining)
        return;
    if (draining)
        mTimerDrain->start();

    mAudioChunks.append(data);
    mVolume = getVolume(data);
    emit signalVolume(mVolume / kMeterDivisor);
    const int ms = data.size() / kBytesPerMs;

    bool silence = false;
    if (mQuietArmed && !mQuietTriggered) {
        if (mVolume < mMinVolume)
            mMinVolume = mVolume;
        if (mVolume - mMinVolume < kQuietDelta)
            mQuietTime += ms;
        else
            mQuietTime = 0;
        silence = mQuietTime >= kQuietTriggerMs;
    }

    mAudioBuffer.append(data);
    if (silence) {
        qCInfo(lcSpeech) << "插入静音...";
        emit signalDebugLog(QString::fromUtf8("触发静音..."));
        insertSilence();
        mQuietTriggered = true;
        dynamicChangeVolume();
    }
    sendBufferedFrames();
}

void BaiduSpeech::sendBufferedFrames()
{
    while (mParamsAcked && mAudioBuffer.size() >= kAudioFrameBytes
           && mSDKSocket->state() == QAbstractSocket::ConnectedState) {
        sendMessage(ZunkUtil::dataUpload(mAudioBuffer.left(kAudioFrameBytes), kAudioFrameBytes));
        mAudioBuffer.remove(0, kAudioFrameBytes);
    }
}

void BaiduSpeech::insertSilence()
{
    const QByteArray zeros(kSilenceFrameBytes, '\0');
    if (mParamsAcked && mSDKSocket->state() == QAbstractSocket::ConnectedState) {
        // The audio already buffered goes out first, then the silence.
        sendBufferedFrames();
        if (!mAudioBuffer.isEmpty()) {
            sendMessage(ZunkUtil::dataUpload(mAudioBuffer, mAudioBuffer.size()));
            mAudioBuffer.clear();
        }
        for (int i = 0; i < kSilenceFrames; ++i)
            sendMessage(ZunkUtil::dataUpload(zeros, kSilenceFrameBytes));
    } else {
        // Not sendable yet: queue the silence behind the buffered audio.
        mAudioBuffer.append(QByteArray(kSilenceFrames * kSilenceFrameBytes, '\0'));
    }
}

void BaiduSpeech::resetQuietDetection()
{
    mQuietArmed = false;
    mQuietTriggered = false;
    mMinVolume = 32767;
    mQuietTime = 0;
}

int BaiduSpeech::getVolume(const QByteArray &data) const
{
    const int level = calcAvg(data);
    if (mVolumeHistory.isEmpty())
        return level;
    int sum = level;
    int n = 1;
    for (int i = qMax(0, mVolumeHistory.size() - 3); i < mVolumeHistory.size(); ++i, ++n)
        sum += mVolumeHistory.at(i);
    return sum / n;
}

float BaiduSpeech::getVolumeRatio(const QList<QByteArray> &chunks, int level, int noise)
{
    int loud = 0;
    int aboveNoise = 0;
    for (const QByteArray &chunk : chunks) {
        const int n = chunk.size() / 2;
        for (int i = 0; i < n; ++i) {
            const int sample = sampleAt(chunk, i);
            if (sample >= level)
                ++loud;
            if (sample > noise)
                ++aboveNoise;
        }
    }
    if (aboveNoise < 100)
        return -1;
    return float(loud) / float(aboveNoise) * 100.0f;
}

float BaiduSpeech::getLowVolumeRatio(const QList<QByteArray> &chunks, int noise)
{
    return getVolumeRatio(chunks, kLowLevel, noise);
}

float BaiduSpeech::getHighVolumeRatio(const QList<QByteArray> &chunks, int noise)
{
    return getVolumeRatio(chunks, kHighLevel, noise);
}

BaiduSpeech::GainJudgement BaiduSpeech::judgeGain(const QList<QByteArray> &chunks)
{
    GainJudgement judgement;
    if (chunks.size() < 3)
        return judgement;

    // Noise level: the 60 positive samples ranked 11th to 70th from the top of the last three chunks.
    QVector<int> positive;
    for (int c = chunks.size() - 3; c < chunks.size(); ++c) {
        const QByteArray &chunk = chunks.at(c);
        for (int i = 0; i < chunk.size() / 2; ++i) {
            const int sample = sampleAt(chunk, i);
            if (sample > 0)
                positive.append(sample);
        }
    }
    const int n = positive.size();
    if (n < 70)
        return judgement;
    std::sort(positive.begin(), positive.end());
    double sum = 0;
    for (int i = n - 70; i <= n - 11; ++i)
        sum += positive.at(i);
    const int noise = int(sum / 60.0);

    // Windows of three chunks; the chunk after a full window triggers its judgement.
    QList<QByteArray> window;
    for (const QByteArray &chunk : chunks) {
        if (window.size() < 3) {
            window.append(chunk);
            continue;
        }
        const float low = getLowVolumeRatio(window, noise);
        const float high = getHighVolumeRatio(window, noise);
        if (low > -1 && high > -1)
            judgement.ratios.append({high, low});
        window.clear();
    }

    for (const VolumeRatio &ratio : judgement.ratios) {
        judgement.maxHigh = qMax(judgement.maxHigh, ratio.high);
        judgement.maxLow = qMax(judgement.maxLow, ratio.low);
    }
    if (judgement.maxHigh > kVerdictLimit)
        judgement.verdict = GainTooLoud;
    else if (judgement.maxLow >= kVerdictLimit)
        judgement.verdict = GainFine;
    else
        judgement.verdict = GainTooQuiet;
    return judgement;
}

int BaiduSpeech::VolumeAdjust::apply(int verdict)
{
    int advice = 0;
    if (verdict == GainTooLoud) {
        if (type == GainTooLoud) {
            if (++count >= 2) {
                advice = -1;
                type = count = 0;
            }
        } else {
            type = GainTooLoud;
            count = 1;
        }
    } else if (verdict == GainFine) {
        type = count = 0;
    } else if (verdict == GainTooQuiet) {
        if (type == GainTooQuiet) {
            if (++count >= 3) {
                advice = 1;
                type = count = 0;
            }
        } else {
            type = GainTooQuiet;
            count = 1;
        }
    }
    return advice;
}

void BaiduSpeech::dynamicChangeVolume()
{
    if (mAudioChunks.size() < 3)
        return;
    const GainJudgement judgement = judgeGain(mAudioChunks);
    mAudioChunks.clear();
    if (judgement.verdict == GainNotJudged) {
        qCInfo(lcSpeech) << "gain not judged: too few positive samples";
        return;
    }

    QString highs = QString::fromUtf8("高:");
    QString lows = QString::fromUtf8("低:");
    for (const VolumeRatio &ratio : judgement.ratios) {
        highs += QString::asprintf("%0.2f, ", double(ratio.high));
        lows += QString::asprintf("%0.2f, ", double(ratio.low));
    }
    qCDebug(lcSpeech).noquote() << highs;
    emit signalDebugLog(highs);
    qCDebug(lcSpeech).noquote() << lows;
    emit signalDebugLog(lows);
    emit signalDebugLog(QString("maxHigh:%1, minLow:%2").arg(double(judgement.maxHigh)).arg(double(judgement.maxLow)));
    qCDebug(lcSpeech) << "maxHigh:" << judgement.maxHigh << ", minLow:" << judgement.maxLow;
    qCDebug(lcSpeech) << "mVolumeAdjust.type:" << mVolumeAdjust.type << ", count:" << mVolumeAdjust.count;

    const int advice = mVolumeAdjust.apply(judgement.verdict);
    if (advice != 0)
        emit signalChangeVolume(advice);

    qCDebug(lcSpeech) << "mVolumeAdjust.type:" << mVolumeAdjust.type << ", count:" << mVolumeAdjust.count;
    emit signalDebugLog(QString("type:%1, count:%2").arg(mVolumeAdjust.type).arg(mVolumeAdjust.count));
}
