#include "IFlyWebSpeech.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "device/RecordManager.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtEndian>
#include <atomic>
#include <cstdlib>

namespace {

const char kService[] = "iFlytek dictation";
const char kDefaultPath[] = "/v2/iat";
const char kFormat[] = "audio/L16;rate=16000";

QStringList configKeys()
{
    return {ServiceConfig::IflyUrl, ServiceConfig::IflyAppId, ServiceConfig::IflyApiKey,
            ServiceConfig::IflyApiSecret};
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

IFlyWebSpeech *IFlyWebSpeech::getInstance()
{
    static std::atomic<IFlyWebSpeech *> instance{nullptr};
    return lazySingleton(instance, [] {
        auto *created = new IFlyWebSpeech();
        created->wireAudioSources();
        return created;
    });
}

IFlyWebSpeech::IFlyWebSpeech(QObject *parent)
    : QObject(parent)
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    mClock = [elapsed] { return elapsed->elapsed(); };
    mAudio.deviceType = [] { return 0; };
    mAudio.startRecorder = [] { return false; };
    mAudio.stopRecorder = [] {};

    mNoAnswerTimer = new QTimer(this);
    mNoAnswerTimer->setSingleShot(true);
    mNoAnswerTimer->setInterval(kNoAnswerMs);
    connect(mNoAnswerTimer, &QTimer::timeout, this, &IFlyWebSpeech::onNoAnswer);
}

IFlyWebSpeech::~IFlyWebSpeech()
{
    if (socket) {
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}

void IFlyWebSpeech::wireAudioSources()
{
    RecordManager *recorder = RecordManager::getInstance();
    DeviceManager *device = DeviceManager::getInstance();
    connect(recorder, &RecordManager::signalAudioData, this, &IFlyWebSpeech::onAudioData);
    connect(device, &DeviceManager::signalAudioData, this, &IFlyWebSpeech::onAudioData);
    mAudio.deviceType = [device] { return device->getDeviceType(); };
    mAudio.startRecorder = [recorder] { return recorder->startRecorder(); };
    mAudio.stopRecorder = [recorder] { recorder->stopRecorder(); };
}

void IFlyWebSpeech::setAudioControl(const AudioControl &control)
{
    mAudio = control;
}

void IFlyWebSpeech::setClock(std::function<qint64()> msecsNow)
{
    mClock = std::move(msecsNow);
}

void IFlyWebSpeech::setNoAnswerInterval(int ms)
{
    mNoAnswerTimer->setInterval(ms);
}

bool IFlyWebSpeech::isRunning() const
{
    return mStatus != 0;
}

void IFlyWebSpeech::uploadUserwords(QStringList)
{
}

void IFlyWebSpeech::start(QString language, QString accent, int languageMode)
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::start()";
    if (mStatus == 1)
        return;
    // A stopped session still waiting for its last answer ends here, so it
    // gets its one signalEnd before the next session begins.
    if (mEndDue)
        endSession();
    if (!ServiceConfig::getInstance().require(kService, configKeys())) {
        QTimer::singleShot(0, this, [this] {
            emit signalError(int(QAbstractSocket::UnknownSocketError), QString());
            emit signalEnd();
        });
        return;
    }
    mStatus = 1;
    mEndDue = true;
    ++mGeneration;
    mLanguageMode = languageMode;
    mLanguage = language;
    mAccent = accent;
    mRestarting = false;
    mEndOnConnect = false;
    mPendingAudio.clear();
    mPendingBytes = 0;
    connectSocket();
    mFrameState = 0;
    mResult.clear();
    mTempResult.clear();
    mVolumes.clear();
    mSessionStart = mClock();
    mNoAnswerTimer->start();
}

void IFlyWebSpeech::stop()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::stop()";
    if (mStatus != 1)
        return;
    mStatus = 0;
    if (mAudio.deviceType() == 0)
        mAudio.stopRecorder();
    const bool connected = socketConnected();
    if (mRestarting) {
        if (!mPendingAudio.isEmpty()) {
            // Words spoken since the restart began go out on the new connection,
            // then the end frame; that connection's last answer ends the session.
            mEndOnConnect = true;
            mNoAnswerTimer->start();
            return;
        }
        mRestarting = false;
        // The old connection still owes the last answer to the restart's end
        // frame; that answer ends the session. Otherwise nothing more comes.
        if (connected)
            mNoAnswerTimer->start();
        else
            endSession();
        return;
    }
    if (connected) {
        flushHeld();
        sendEndFrame();
        mNoAnswerTimer->start(); // wait for the last answer, not forever
        return;
    }
    const bool connecting = socket && socket->state() != QAbstractSocket::UnconnectedState;
    if (connecting && !mPendingAudio.isEmpty()) {
        // The words spoken before the connection came up are sent when it does.
        mEndOnConnect = true;
        mNoAnswerTimer->start();
        return;
    }
    endSession();
}

void IFlyWebSpeech::onNoAnswer()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech: no answer for" << mNoAnswerTimer->interval() << "ms";
    stop();
    endSession();
}

void IFlyWebSpeech::endSession()
{
    mNoAnswerTimer->stop();
    ++mGeneration;
    mStatus = 0;
    mRestarting = false;
    mEndOnConnect = false;
    mPendingAudio.clear();
    mPendingBytes = 0;
    detachSocket();
    if (mEndDue) {
        mEndDue = false;
        emit signalEnd();
    }
}

void IFlyWebSpeech::detachSocket()
{
    if (!socket)
        return;
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // A normal close goes out after the frames already queued (the end frame
        // of stop() among them), where an abort would drop them. The connection
        // releases itself once closed, or after kCloseWaitMs at the latest.
        QWebSocket *closing = socket.take();
        connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
        QTimer::singleShot(kCloseWaitMs, closing, [closing] {
            closing->abort();
            closing->deleteLater();
        });
        closing->close(QWebSocketProtocol::CloseCodeNormal);
    } else if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->abort();
    }
}

bool IFlyWebSpeech::socketConnected() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

QString IFlyWebSpeech::buildAuthUrl()
{
    const ServiceConfig &config = ServiceConfig::getInstance();
    QUrl url(config.value(ServiceConfig::IflyUrl));
    if (url.path().isEmpty())
        url.setPath(QLatin1String(kDefaultPath));
    url.setQuery(QString());
    QString host = url.host(QUrl::FullyDecoded);
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    const QString path = url.path(QUrl::FullyDecoded);

    const QString date = QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(QDateTime::currentDateTimeUtc(),
                                       QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t"));
    const QString signedText = QStringLiteral("host: %1\ndate: %2\nGET %3 HTTP/1.1").arg(host, date, path);
    const QByteArray signature = QMessageAuthenticationCode::hash(
                                     signedText.toUtf8(), config.value(ServiceConfig::IflyApiSecret).toUtf8(),
                                     QCryptographicHash::Sha256)
                                     .toBase64();
    const QString authorization =
        QStringLiteral("api_key=\"%1\", algorithm=\"%2\", headers=\"%3\", signature=\"%4\"")
            .arg(config.value(ServiceConfig::IflyApiKey), QStringLiteral("hmac-sha256"),
                 QStringLiteral("host date request-line"), QString::fromLatin1(signature));

    // QUrlQuery leaves "+", "/" and "=" alone; escape them so the Base64 texts
    // and the date come back unchanged on the other side.
    auto encode = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("authorization"), encode(QString::fromLatin1(authorization.toUtf8().toBase64())));
    query.addQueryItem(QStringLiteral("date"), encode(date));
    query.addQueryItem(QStringLiteral("host"), encode(host));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void IFlyWebSpeech::connectSocket()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::connectSocket";
    qCDebug(lcSpeech) << "socket.data()" << socket.data();
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        qCDebug(lcSpeech) << "abort";
        socket->abort();
    }
    if (socket) {
        socket->disconnect(this);
        // It may be the sender of the signal that led here.
        socket.take()->deleteLater();
    }
    socket.reset(new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxAnswerBytes));
    mErrorReported = false;
    qCDebug(lcSpeech) << "socket.isNull():" << socket.isNull() << socket.data();
    const QUrl url(buildAuthUrl());
    qCDebug(lcSpeech) << "socket" << socket.data() << "->open():" << url.adjusted(QUrl::RemoveQuery).toString();

    QWebSocket *s = socket.data();
    connect(s, &QWebSocket::connected, this, &IFlyWebSpeech::onConnected);
    connect(s, &QWebSocket::textMessageReceived, this, &IFlyWebSpeech::onReceiver);
    connect(s, &QWebSocket::disconnected, this, &IFlyWebSpeech::onDisconnected);
    connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, s](QAbstractSocket::SocketError error) { onSocketError(s, error); },
            Qt::DirectConnection);
    s->open(url);

    mSessionStart = mClock();
    mFrameState = 0;
    mVolumes.clear();
    mResult.clear();
    mTempResult.clear();
}

void IFlyWebSpeech::reportSocketError(QAbstractSocket::SocketError error)
{
    if (mErrorReported)
        return;
    mErrorReported = true;
    emit signalError(int(error), QString());
}

void IFlyWebSpeech::onSocketError(QWebSocket *s, QAbstractSocket::SocketError error)
{
    qCDebug(lcSpeech) << "IFlyWebSpeech: socket error" << error;
    if (s != socket.data()) {
        emit signalError(int(error), QString());
        return;
    }
    reportSocketError(error);
    if (!mEndDue)
        return;
    // A connection that failed brings no last answer: the session ends here.
    if (mStatus == 1 && mAudio.deviceType() == 0)
        mAudio.stopRecorder();
    endSession();
}

void IFlyWebSpeech::onStateChange(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectedState)
        onConnected();
}

void IFlyWebSpeech::onConnected()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::onConnected()";
    if (mRestarting) {
        mRestarting = false;
        flushHeld();
        if (mEndOnConnect) {
            mEndOnConnect = false;
            sendEndFrame();
        }
        return;
    }
    if (mStatus != 1) {
        if (mEndOnConnect) {
            mEndOnConnect = false;
            flushHeld();
            sendEndFrame();
        }
        return;
    }
    if (mAudio.deviceType() == 0)
        mAudio.startRecorder();
    emit signalBegin();
    flushHeld();
}

void IFlyWebSpeech::onDisconnected()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::onDisconnected()";
    if (mRestarting) {
        scheduleReconnect();
        return;
    }
    if (!mEndDue)
        return;
    // Qt reports a refused connection's disconnection before its error: the
    // error is taken here, so that it still comes before the session's end.
    const QAbstractSocket::SocketError error = socket ? socket->error() : QAbstractSocket::UnknownSocketError;
    if (error != QAbstractSocket::UnknownSocketError)
        reportSocketError(error);
    // The service closed the connection without a last answer.
    if (mStatus == 1 && mAudio.deviceType() == 0)
        mAudio.stopRecorder();
    endSession();
}

void IFlyWebSpeech::scheduleReconnect()
{
    if (mReconnectScheduled)
        return;
    mReconnectScheduled = true;
    qCDebug(lcSpeech) << "reconnect...";
    const quint64 generation = mGeneration;
    QTimer::singleShot(50, this, [this, generation] {
        mReconnectScheduled = false;
        if (generation != mGeneration || !mRestarting || (mStatus != 1 && !mEndOnConnect))
            return;
        connectSocket();
    });
}

void IFlyWebSpeech::hold(const QByteArray &data)
{
    mPendingAudio.append(data);
    mPendingBytes += data.size();
    // Keep the most recent seconds so what is sent stays one continuous stream.
    while (mPendingBytes > kMaxHeldBytes && mPendingAudio.size() > 1)
        mPendingBytes -= mPendingAudio.takeFirst().size();
}

void IFlyWebSpeech::flushHeld()
{
    const QList<QByteArray> held = mPendingAudio;
    mPendingAudio.clear();
    mPendingBytes = 0;
    for (const QByteArray &chunk : held)
        sendAudio(chunk);
}

void IFlyWebSpeech::onAudioData(QByteArray data)
{
    if (mStatus != 1 || data.isEmpty())
        return;
    const int level = getVolume(data) / 10;
    emit signalVolume(level);
    if (mRestarting || !socketConnected()) {
        hold(data);
        return;
    }
    flushHeld();
    sendAudio(data);
    applyRestartRule(level);
}

void IFlyWebSpeech::sendAudio(const QByteArray &data)
{
    if (mFrameState == 0) {
        sendFirstFrame(data);
        mFrameState = 1;
    } else {
        sendContinueFrame(data);
    }
}

void IFlyWebSpeech::applyRestartRule(int level)
{
    if (mClock() - mSessionStart <= kRestartAfterMs)
        return;
    mVolumes.append(level);
    if (mVolumes.size() <= 50)
        return;
    mVolumes.removeFirst();
    int sum = 0;
    for (int v : qAsConst(mVolumes))
        sum += v;
    if (sum / mVolumes.size() <= 3) {
        mRestarting = true;
        qCDebug(lcSpeech) << "start restart...";
        sendEndFrame();
    }
}

void IFlyWebSpeech::sendFrame(const QByteArray &json)
{
    socket->sendTextMessage(QString::fromUtf8(json));
}

void IFlyWebSpeech::sendFirstFrame(QByteArray data)
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::sendFirstFrame 00 : " << socket.isNull()
                      << (socket ? socket->state() : QAbstractSocket::UnconnectedState);
    if (!socketConnected())
        return;
    qCDebug(lcSpeech) << "IFlyWebSpeech::sendFirstFrame";
    QJsonObject business{{"language", mLanguage}, {"accent", mAccent}, {"domain", "iat"},
                         {"vad_eos", 10000}, {"dwa", "wpgs"}};
    if (mLanguageMode == 1)
        business.insert("rlang", "zh-cn");
    else if (mLanguageMode == 2)
        business.insert("rlang", "zh-hk");
    const QJsonObject frame{
        {"common", QJsonObject{{"app_id", ServiceConfig::getInstance().value(ServiceConfig::IflyAppId)}}},
        {"business", business},
        {"data", QJsonObject{{"status", 0}, {"format", kFormat}, {"encoding", "raw"},
                             {"audio", QString::fromLatin1(data.toBase64())}}}};
    sendFrame(compact(frame));
}

void IFlyWebSpeech::sendContinueFrame(QByteArray data)
{
    if (!socketConnected())
        return;
    const QJsonObject frame{{"data", QJsonObject{{"status", 1}, {"format", kFormat}, {"encoding", "raw"},
                                                 {"audio", QString::fromLatin1(data.toBase64())}}}};
    sendFrame(compact(frame));
}

void IFlyWebSpeech::sendEndFrame()
{
    qCDebug(lcSpeech) << "IFlyWebSpeech::sendEndFrame";
    if (!socketConnected())
        return;
    const QJsonObject frame{
        {"data", QJsonObject{{"status", 2}, {"audio", ""}, {"format", kFormat}, {"encoding", "raw"}}}};
    sendFrame(compact(frame));
}

bool IFlyWebSpeech::parse(QByteArray bytes, HttpEntry *entry)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject top = doc.object();
    if (top.contains("code"))
        entry->code = top.value("code").toInt();
    if (top.contains("message"))
        entry->message = top.value("message").toString();
    if (top.contains("sid"))
        entry->sid = top.value("sid").toString();
    if (!top.contains("data"))
        return true;
    const QJsonObject data = top.value("data").toObject();
    if (data.contains("status"))
        entry->data.status = data.value("status").toInt();
    if (!data.contains("result"))
        return true;
    const QJsonObject result = data.value("result").toObject();
    auto &r = entry->data.result;
    if (result.contains("bg"))
        r.bg = result.value("bg").toInt();
    if (result.contains("ed"))
        r.ed = result.value("ed").toInt();
    if (result.contains("ls"))
        r.ls = result.value("ls").toBool();
    if (result.contains("sn"))
        r.sn = result.value("sn").toInt();
    if (result.contains("pgs"))
        r.pgs = result.value("pgs").toString();
    if (!result.contains("ws"))
        return true;
    for (const QJsonValue &wsValue : result.value("ws").toArray()) {
        const QJsonObject wsObject = wsValue.toObject();
        Ws ws;
        if (wsObject.contains("bg"))
            ws.bg = wsObject.value("bg").toInt();
        if (wsObject.contains("ed"))
            ws.ed = wsObject.value("ed").toInt();
        if (wsObject.contains("cw")) {
            for (const QJsonValue &cwValue : wsObject.value("cw").toArray()) {
                const QJsonObject cwObject = cwValue.toObject();
                Cw cw;
                if (cwObject.contains("sc"))
                    cw.sc = cwObject.value("sc").toInt();
                if (cwObject.contains("w"))
                    cw.w = cwObject.value("w").toString();
                ws.cw.append(cw);
            }
        }
        r.ws.append(ws);
    }
    return true;
}

void IFlyWebSpeech::onReceiver(QString message)
{
    qCDebug(lcSpeech) << "textMessageReceived: length" << message.size();
    if (message.isEmpty())
        return;
    HttpEntry entry;
    if (!parse(message.toUtf8(), &entry))
        return;
    if (entry.code != 0) {
        // The service refused the session; it sends nothing more on it.
        qCDebug(lcSpeech) << "IFlyWebSpeech: answer code" << entry.code;
        emit signalError(entry.code, entry.message);
        if (mStatus == 1 && mAudio.deviceType() == 0)
            mAudio.stopRecorder();
        endSession();
        return;
    }
    mNoAnswerTimer->start();

    QString text;
    for (const Ws &ws : qAsConst(entry.data.result.ws)) {
        for (const Cw &cw : ws.cw) {
            if (!cw.w.isEmpty())
                text += cw.w;
        }
    }
    if (entry.data.result.pgs == QLatin1String("apd")) {
        qCDebug(lcSpeech) << "append...";
        if (!mTempResult.isEmpty())
            mResult = mTempResult;
    }
    qCDebug(lcSpeech) << "mResult: length" << mResult.size() << ", mTempResult: length" << mTempResult.size()
                      << ", tempResult: length" << text.size();
    mTempResult = mResult;
    qCDebug(lcSpeech) << "tempResult.isEmpty():" << text.isEmpty();
    if (!text.isEmpty()) {
        mTempResult += text;
        emit signalFlushResult(mTempResult);
    }
    qCDebug(lcSpeech) << "entry.data.result.ls:" << entry.data.result.ls;
    if (!entry.data.result.ls)
        return;
    qCDebug(lcSpeech) << "close socket..." << mRestarting;
    emit signalResult(mTempResult);
    detachSocket();
    if (mRestarting) {
        scheduleReconnect();
        return;
    }
    mAudio.stopRecorder();
    endSession();
}

int IFlyWebSpeech::avgVolume(QByteArray chunk)
{
    const int n = chunk.size() / 2;
    if (n == 0)
        return 0;
    qint64 sum = 0;
    const uchar *p = reinterpret_cast<const uchar *>(chunk.constData());
    for (int i = 0; i < n; ++i)
        sum += std::abs(int(qFromLittleEndian<qint16>(p + 2 * i)));
    return int(sum / n / 2);
}

int IFlyWebSpeech::getVolume(QByteArray chunk) const
{
    int sum = avgVolume(chunk);
    int count = 1;
    for (int i = qMax(0, mVolumes.size() - 3); i < mVolumes.size(); ++i) {
        sum += mVolumes.at(i);
        ++count;
    }
    return sum / count;
}
