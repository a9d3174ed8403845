#include "FakeRecognitionServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {
constexpr int kParamType = 0x5A5B6C10;
constexpr int kAudioType = 0x5A5B6C11;
constexpr int kFirstRecognitionType = 0x5A5B6C10;
constexpr int kLastRecognitionType = 0x5A5B6C13;
constexpr int kParamsAckEvent = 56;
} // namespace

FakeRecognitionServer::FakeRecognitionServer(int ack, QObject *parent)
    : QObject(parent), mServer(new QTcpServer(this)), mAck(ack)
{
    mServer->listen(QHostAddress::LocalHost, 0);
    connect(mServer, &QTcpServer::newConnection, this, &FakeRecognitionServer::onNewConnection);
}

FakeRecognitionServer::~FakeRecognitionServer() = default;

quint16 FakeRecognitionServer::port() const
{
    return mServer->serverPort();
}

int FakeRecognitionServer::count(int frameType) const
{
    int n = 0;
    for (const Frame &f : mFrames)
        n += f.type == frameType ? 1 : 0;
    return n;
}

QList<int> FakeRecognitionServer::audioFrameSizes() const
{
    QList<int> sizes;
    for (const Frame &f : mFrames) {
        if (f.type == kAudioType)
            sizes << f.payload.size();
    }
    return sizes;
}

QByteArray FakeRecognitionServer::audio() const
{
    QByteArray all;
    for (const Frame &f : mFrames) {
        if (f.type == kAudioType)
            all += f.payload;
    }
    return all;
}

void FakeRecognitionServer::onNewConnection()
{
    while (QTcpSocket *socket = mServer->nextPendingConnection()) {
        ++mConnections;
        mLatest = socket;
        mNumberOf.insert(socket, mConnections);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            onReadyRead(socket);
            mPending.remove(socket);
            mFramesOnConnection.remove(socket);
            mNumberOf.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeRecognitionServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &pending = mPending[socket];
    pending += socket->readAll();
    while (pending.size() >= 8) {
        const int type = qFromBigEndian<qint32>(pending.constData());
        const int length = qFromBigEndian<qint32>(pending.constData() + 4);
        if (length < 0 || type < kFirstRecognitionType || type > kLastRecognitionType) {
            mProblems << QString("bad frame header %1/%2").arg(type, 0, 16).arg(length);
            pending.clear();
            return;
        }
        if (pending.size() < 8 + length)
            return;
        Frame frame{type, pending.mid(8, length)};
        pending.remove(0, 8 + length);
        handleFrame(socket, frame);
    }
}

bool FakeRecognitionServer::checkParams(const QByteArray &payload, QJsonObject *params, QString *problem) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *problem = "start parameters are no JSON object";
        return false;
    }
    const QJsonObject object = doc.object();
    if (object.keys() != QStringList{"language", "uid"}) {
        *problem = "start parameters hold other keys";
        return false;
    }
    if (!object.value("language").isString() || object.value("language").toString().toInt() == 0) {
        *problem = "language is not a decimal text";
        return false;
    }
    if (object.value("uid").toString().size() != 64) {
        *problem = "uid is not 64 characters";
        return false;
    }
    *params = object;
    return true;
}

void FakeRecognitionServer::handleFrame(QTcpSocket *socket, const Frame &frame)
{
    const int index = mFramesOnConnection[socket]++;
    mFrames.append(frame);
    if (index == 0) {
        QJsonObject params;
        QString problem;
        if (frame.type != kParamType)
            problem = "first frame is not the start parameters";
        else if (checkParams(frame.payload, &params, &problem))
            mParams.append(params);
        if (!problem.isEmpty()) {
            mProblems << problem;
        } else if (mAck != NoAck) {
            socket->write(event(kParamsAckEvent, mAck));
        }
    } else if (frame.type == kParamType) {
        mProblems << "start parameters sent twice on one connection";
    }
    emit frameReceived(frame.type, mNumberOf.value(socket));

    auto reply = mReplies.find(frame.type);
    if (reply != mReplies.end()) {
        const QList<QByteArray> writes = reply->writes;
        if (!reply->everyTime)
            mReplies.erase(reply);
        sendWrites(writes);
    }
}

void FakeRecognitionServer::sendWrites(const QList<QByteArray> &writes, int gapMs)
{
    writeInTurn(mLatest, writes, gapMs);
}

bool FakeRecognitionServer::sendWritesTo(int connection, const QList<QByteArray> &writes, int gapMs)
{
    QTcpSocket *socket = mNumberOf.key(connection);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    writeInTurn(socket, writes, gapMs);
    return true;
}

// The rest of a split event follows on the connection that took its start.
void FakeRecognitionServer::writeInTurn(QPointer<QTcpSocket> socket, const QList<QByteArray> &writes, int gapMs)
{
    if (writes.isEmpty() || !socket)
        return;
    socket->write(writes.first());
    socket->flush();
    if (writes.size() > 1) {
        const QList<QByteArray> rest = writes.mid(1);
        QTimer::singleShot(gapMs, this, [this, socket, rest, gapMs] { writeInTurn(socket, rest, gapMs); });
    }
}

void FakeRecognitionServer::closeLatest()
{
    if (mLatest)
        mLatest->disconnectFromHost();
}

void FakeRecognitionServer::replyOn(int frameType, const QList<QByteArray> &writes, bool everyTime)
{
    mReplies.insert(frameType, Reply{writes, everyTime});
}

QByteArray FakeRecognitionServer::event(int type, int code, const QString &data)
{
    QJsonObject object{{"type", type}, {"code", code}, {"data", data}, {"ack", 0}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString FakeRecognitionServer::results(const QStringList &texts)
{
    QJsonObject object{{"results_recognition", QJsonArray::fromStringList(texts)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
