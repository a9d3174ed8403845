#include "FakeRelay.h"

#include "app/ServiceConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const QByteArray kListRequest = QByteArray::fromHex("5A5B6C0300000000");
}

FakeRelay::FakeRelay(QObject *parent) : QObject(parent), mControl(new QTcpServer(this))
{
    mControl->listen(QHostAddress::LocalHost, 0);
    connect(mControl, &QTcpServer::newConnection, this, &FakeRelay::onNewConnection);
}

FakeRelay::~FakeRelay() = default;

bool FakeRelay::listen(quint16 port)
{
    mControl->close();
    return mControl->listen(QHostAddress::LocalHost, port);
}

quint16 FakeRelay::controlPort() const
{
    return mControl->serverPort();
}

void FakeRelay::configure() const
{
    ServiceConfig &config = ServiceConfig::getInstance();
    config.setValue(ServiceConfig::ServerUrl, "http://127.0.0.1:1");
    config.setValue(ServiceConfig::RelayControlPort, QString::number(controlPort()));
}

FakeRecognitionServer *FakeRelay::addServer(int ack)
{
    return new FakeRecognitionServer(ack, this);
}

QByteArray FakeRelay::portList(const QList<QPair<int, int>> &entries)
{
    QJsonArray array;
    for (const auto &entry : entries)
        array.append(QJsonObject{{"port", entry.first}, {"count", entry.second}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void FakeRelay::onNewConnection()
{
    while (QTcpSocket *socket = mControl->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < kListRequest.size())
                return;
            const QByteArray request = socket->read(kListRequest.size());
            if (request != kListRequest) {
                ++mBadRequests;
                socket->abort();
                return;
            }
            const QByteArray answer =
                mAnswers.isEmpty() ? QByteArray("[]") : mAnswers.value(qMin(mListRequests, mAnswers.size() - 1));
            ++mListRequests;
            emit listRequested();
            if (mHold)
                mHeld.append(qMakePair(QPointer<QTcpSocket>(socket), answer));
            else
                this->answer(socket, answer);
        });
    }
}

void FakeRelay::answer(QTcpSocket *socket, const QByteArray &answer)
{
    if (!mSplit) {
        socket->write(answer);
        return;
    }
    socket->write(answer.left(answer.size() / 2));
    socket->flush();
    const QByteArray rest = answer.mid(answer.size() / 2);
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(40, this, [guard, rest] {
        if (guard)
            guard->write(rest);
    });
}

void FakeRelay::releaseAnswers()
{
    mHold = false;
    const auto held = mHeld;
    mHeld.clear();
    for (const auto &entry : held) {
        if (entry.first)
            answer(entry.first, entry.second);
    }
}
