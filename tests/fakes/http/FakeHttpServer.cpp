#include "FakeHttpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {
// What Endless lets wait for the client at a time (give or take one repeat of
// the body).
constexpr qint64 kMaxEndlessWaiting = 1024 * 1024;

// The bytes of this connection that the kernel holds and the client has not
// read: this end's send queue and the client's receive queue, both on this
// host (127.0.0.1), from /proc/net/tcp. 0 where that table cannot be read.
qint64 unreadInKernel(const QTcpSocket *socket)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const quint16 server = socket->localPort();
    const quint16 client = socket->peerPort();
    auto port = [](const QByteArray &address) {
        return address.mid(address.indexOf(':') + 1).toUShort(nullptr, 16);
    };
    qint64 unread = 0;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // "sl local_address rem_address st tx_queue:rx_queue ..."
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const quint16 local = port(fields.at(1));
        const quint16 remote = port(fields.at(2));
        const QList<QByteArray> queues = fields.at(4).split(':');
        if (queues.size() != 2)
            continue;
        if (local == server && remote == client)
            unread += queues.at(0).toLongLong(nullptr, 16);
        else if (local == client && remote == server)
            unread += queues.at(1).toLongLong(nullptr, 16);
    }
    return unread;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FakeHttpServer::Request>();
    connect(&mServer, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    const auto sockets = mConnections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool FakeHttpServer::listen(quint16 port)
{
    return mServer.listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::close()
{
    mServer.close();
}

quint16 FakeHttpServer::port() const
{
    return mServer.serverPort();
}

QString FakeHttpServer::baseUrl() const
{
    return QString("http://127.0.0.1:%1").arg(port());
}

void FakeHttpServer::setRoute(const QString &path, const Route &route)
{
    mRoutes.insert(path, route);
}

void FakeHttpServer::setRoute(const QString &path, int status, const QByteArray &body)
{
    Route route;
    route.status = status;
    route.body = body;
    mRoutes.insert(path, route);
}

void FakeHttpServer::clearRoutes()
{
    mRoutes.clear();
}

QList<FakeHttpServer::Request> FakeHttpServer::requests(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : mRequests) {
        if (r.path == path)
            out << r;
    }
    return out;
}

int FakeHttpServer::openConnections() const
{
    return mConnections.size();
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        mConnections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            mConnections.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = mConnections.find(socket);
    if (it == mConnections.end())
        return;
    QByteArray &buffer = it->buffer;
    buffer += socket->readAll();

    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();

    const int q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.query = QUrlQuery(QString::fromLatin1(request.rawQuery));

    mRequests << request;
    emit requestReceived(request);
    answer(socket, request);
}

void FakeHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    Route route;
    auto it = mRoutes.constFind(request.path);
    if (it == mRoutes.constEnd()) {
        route.status = 404;
        route.body = "{\"error\":\"no route\"}";
    } else {
        route = *it;
        if (route.handler) {
            const Route made = route.handler(request);
            route.status = made.status;
            route.body = made.body;
            route.contentType = made.contentType;
            // A handler may pace its answer too (one request of a path late, say).
            if (made.mode != Mode::Normal) {
                route.mode = made.mode;
                route.pieces = made.pieces;
                route.intervalMs = made.intervalMs;
            }
        }
    }

    switch (route.mode) {
    case Mode::Silent:
        return;
    case Mode::Close:
        socket->abort();
        return;
    default:
        break;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status)
        + "\r\nContent-Type: " + route.contentType + "\r\nConnection: close\r\n";
    const QByteArray &body = route.body;
    const int pieces = qMax(1, route.pieces);
    auto split = [&](const QByteArray &data) {
        QList<QByteArray> parts;
        const int step = qMax(1, (data.size() + pieces - 1) / pieces);
        for (int at = 0; at < data.size(); at += step)
            parts << data.mid(at, step);
        return parts;
    };

    QPointer<QTcpSocket> guard(socket);
    switch (route.mode) {
    case Mode::Normal:
        socket->write(head + "Content-Length: "
                      + QByteArray::number(route.announcedLength >= 0 ? route.announcedLength : qint64(body.size()))
                      + "\r\n\r\n" + body);
        sendPieces(guard, {}, 0, true);
        break;
    case Mode::Slow: {
        socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        sendPieces(guard, split(body), route.intervalMs, true);
        break;
    }
    case Mode::Chunked: {
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
        QList<QByteArray> chunks;
        for (const QByteArray &part : split(body))
            chunks << QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        chunks << "0\r\n\r\n";
        sendPieces(guard, chunks, route.intervalMs, true);
        break;
    }
    case Mode::NoLength:
        socket->write(head + "\r\n");
        sendPieces(guard, split(body), route.intervalMs, true);
        break;
    case Mode::Endless:
        socket->write(head
                      + (route.announcedLength >= 0 ? "Content-Length: " + QByteArray::number(route.announcedLength) + "\r\n"
                                                    : QByteArray())
                      + "\r\n");
        sendEndlessly(socket, body.isEmpty() ? QByteArray(64 * 1024, 'V') : body);
        break;
    case Mode::Truncated: {
        socket->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        const QByteArray half = body.left(body.size() / 2);
        QList<QByteArray> parts;
        if (!half.isEmpty())
            parts << half;
        sendPieces(guard, parts, route.intervalMs, true);
        break;
    }
    default:
        break;
    }
}

void FakeHttpServer::sendEndlessly(QTcpSocket *socket, const QByteArray &chunk)
{
    // On loopback the kernel takes as much as the client's receive window
    // allows (tens of MiB once it has grown), and a client that reads it all at
    // once would be measured holding what this server queued, so what the kernel
    // holds counts as waiting too. Counting it costs a look at a system table,
    // so the socket's own buffer is let run empty before it is filled again;
    // when there is no room yet, a short timer looks again.
    auto *again = new QTimer(socket);
    again->setSingleShot(true);
    again->setInterval(1);
    auto refill = [socket, chunk, again]() {
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
            return;
        const qint64 room = kMaxEndlessWaiting - unreadInKernel(socket);
        for (qint64 put = 0; put < room; put += chunk.size())
            socket->write(chunk);
        if (socket->bytesToWrite() == 0)
            again->start();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    connect(again, &QTimer::timeout, socket, refill);
    refill();
}

void FakeHttpServer::sendPieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int intervalMs,
                                bool closeAfter)
{
    if (!socket)
        return;
    if (pieces.isEmpty()) {
        if (closeAfter) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(pieces.takeFirst());
    socket->flush();
    QTimer::singleShot(intervalMs, this, [this, socket, pieces, intervalMs, closeAfter]() {
        sendPieces(socket, pieces, intervalMs, closeAfter);
    });
}

QString FakeHttpServer::translateSign(const QString &appId, const QString &q, const QString &salt,
                                      const QString &secret)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((appId + q + salt + secret).toUtf8(), QCryptographicHash::Md5).toHex());
}

FakeHttpServer::Route FakeHttpServer::translateRoute(const QString &appId, const QString &secret,
                                                     std::function<QByteArray(const Request &)> okBody)
{
    Route route;
    route.handler = [appId, secret, okBody](const Request &request) {
        Route answer;
        const QString q = request.queryValue("q");
        const QString salt = request.queryValue("salt");
        const bool signedRight = request.queryValue("appid") == appId && !salt.isEmpty()
            && request.queryValue("sign") == translateSign(appId, q, salt, secret);
        answer.body = signedRight ? okBody(request)
                                  : QByteArray("{\"error_code\":\"54001\",\"error_msg\":\"Invalid Sign\"}");
        return answer;
    };
    return route;
}
