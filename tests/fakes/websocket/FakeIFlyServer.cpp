#include "FakeIFlyServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace {
const char kPath[] = "/v2/iat";
}

FakeIFlyServer::FakeIFlyServer(const QString &apiKey, const QString &apiSecret, QObject *parent)
    : QObject(parent)
    , mApiKey(apiKey)
    , mApiSecret(apiSecret)
    , mWs(QStringLiteral("fake-iat"), QWebSocketServer::NonSecureMode)
{
    connect(&mTcp, &QTcpServer::newConnection, this, &FakeIFlyServer::onPending);
    connect(&mWs, &QWebSocketServer::newConnection, this, &FakeIFlyServer::onUpgraded);
}

FakeIFlyServer::~FakeIFlyServer()
{
    for (const Connection &c : qAsConst(mConnections)) {
        if (c.socket)
            c.socket->abort();
    }
}

bool FakeIFlyServer::listen()
{
    return mTcp.listen(QHostAddress::LocalHost, 0);
}

QString FakeIFlyServer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(mTcp.serverPort()).arg(QLatin1String(kPath));
}

void FakeIFlyServer::send(int connection, const QString &text)
{
    if (connection < 0 || connection >= mConnections.size() || !mConnections[connection].socket)
        return;
    mConnections[connection].socket->sendTextMessage(text);
    mConnections[connection].socket->flush();
}

void FakeIFlyServer::closeConnection(int connection)
{
    if (connection >= 0 && connection < mConnections.size() && mConnections[connection].socket)
        mConnections[connection].socket->close();
}

QList<QJsonObject> FakeIFlyServer::frames(int connection) const
{
    QList<QJsonObject> out;
    if (connection < 0 || connection >= mConnections.size())
        return out;
    for (const QString &m : mConnections.at(connection).messages)
        out.append(QJsonDocument::fromJson(m.toUtf8()).object());
    return out;
}

QString FakeIFlyServer::answer(const QString &pgs, const QStringList &words, bool ls, int code)
{
    QJsonArray ws;
    for (const QString &w : words)
        ws.append(QJsonObject{{"bg", 0}, {"cw", QJsonArray{QJsonObject{{"sc", 0}, {"w", w}}}}});
    QJsonObject result{{"sn", 1}, {"ls", ls}, {"bg", 0}, {"ed", 0}, {"ws", ws}};
    if (!pgs.isEmpty())
        result.insert("pgs", pgs);
    QJsonObject top{{"code", code}, {"message", code ? "error" : "success"}, {"sid", "iat000"},
                    {"data", QJsonObject{{"status", ls ? 2 : 1}, {"result", result}}}};
    return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact));
}

QString FakeIFlyServer::signature(const QString &secret, const QString &host, const QString &date,
                                  const QString &path)
{
    const QString text = QStringLiteral("host: %1\ndate: %2\nGET %3 HTTP/1.1").arg(host, date, path);
    return QString::fromLatin1(QMessageAuthenticationCode::hash(text.toUtf8(), secret.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toBase64());
}

void FakeIFlyServer::onPending()
{
    while (QTcpSocket *s = mTcp.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { inspect(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        if (s->bytesAvailable())
            inspect(s);
    }
}

// Looks at the upgrade request without consuming it, so the web-socket server
// can still read it when the request is good.
void FakeIFlyServer::inspect(QTcpSocket *socket)
{
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n"))
        return;
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    QString host, date;
    const QString reason = check(head, &host, &date);
    if (!reason.isEmpty()) {
        ++mRefused;
        mLastRefusal = reason;
        socket->readAll();
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        emit refused(reason);
        return;
    }
    mAccepted.append(qMakePair(host, date));
    mWs.handleConnection(socket);
}

QString FakeIFlyServer::check(const QByteArray &head, QString *host, QString *date) const
{
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET")
        return QStringLiteral("bad request line");
    QByteArray hostHeader;
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "host")
            hostHeader = line.mid(colon + 1).trimmed();
    }
    // A service reading the query as a form takes a bare "+" for a space, which
    // would spoil the Base64 texts: they must arrive escaped.
    const QByteArray target = requestLine.at(1);
    if (target.mid(target.indexOf('?') + 1).contains('+'))
        return QStringLiteral("unescaped +");
    const QUrl url(QString::fromLatin1("http://x") + QString::fromLatin1(target));
    if (url.path() != QLatin1String(kPath))
        return QStringLiteral("wrong path");
    const QUrlQuery query(url);
    const QStringList order{"authorization", "date", "host"};
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys.append(item.first);
    if (keys != order)
        return QStringLiteral("query items");
    *date = query.queryItemValue("date", QUrl::FullyDecoded);
    *host = query.queryItemValue("host", QUrl::FullyDecoded);
    if (*host != QString::fromLatin1(hostHeader))
        return QStringLiteral("host differs from the Host header");
    const QString auth = QString::fromUtf8(QByteArray::fromBase64(
        query.queryItemValue("authorization", QUrl::FullyDecoded).toLatin1()));
    QRegularExpression field(QStringLiteral("^api_key=\"([^\"]*)\", algorithm=\"([^\"]*)\", "
                                            "headers=\"([^\"]*)\", signature=\"([^\"]*)\"$"));
    const auto m = field.match(auth);
    if (!m.hasMatch())
        return QStringLiteral("authorization format");
    if (m.captured(1) != mApiKey)
        return QStringLiteral("api key");
    if (m.captured(2) != QLatin1String("hmac-sha256") || m.captured(3) != QLatin1String("host date request-line"))
        return QStringLiteral("algorithm or headers");
    if (m.captured(4) != signature(mApiSecret, *host, *date, QLatin1String(kPath)))
        return QStringLiteral("signature");
    return QString();
}

void FakeIFlyServer::onUpgraded()
{
    while (QWebSocket *ws = mWs.nextPendingConnection()) {
        const int index = mConnections.size();
        Connection c;
        if (!mAccepted.isEmpty()) {
            const auto hd = mAccepted.takeFirst();
            c.host = hd.first;
            c.date = hd.second;
        }
        c.socket = ws;
        ws->setParent(this);
        mConnections.append(c);
        connect(ws, &QWebSocket::textMessageReceived, this, [this, index](const QString &message) {
            mConnections[index].messages.append(message);
            emit messageReceived(index, message);
            if (mResponder) {
                const QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
                for (const QString &a : mResponder(index, frame))
                    send(index, a);
            }
        });
        emit connected(index);
    }
}
