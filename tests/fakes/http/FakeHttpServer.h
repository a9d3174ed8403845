#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (port 0) for tests. Each path has a
// route: a status and body, or a behaviour (stay silent, close at once, send
// the body slowly, chunked, without a length, or cut short). Every request is
// recorded. One request per connection (the answer closes it).
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString path;           // decoded path, without the query
        QByteArray rawQuery;    // the query exactly as sent (still encoded)
        QUrlQuery query;        // decoded by QUrlQuery
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QString queryValue(const QString &key) const
        {
            return query.queryItemValue(key, QUrl::FullyDecoded);
        }
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    enum class Mode {
        Normal,    // status, headers, Content-Length and the whole body
        Silent,    // read the request and never answer
        Close,     // close the connection without an answer
        Slow,      // Content-Length, then the body in `pieces` parts every `intervalMs`
        Chunked,   // Transfer-Encoding: chunked, in `pieces` chunks every `intervalMs`
        NoLength,  // no length; the body ends when the connection closes
        Truncated, // Content-Length of the whole body, half of it, then close
        Endless,   // the body over and over until the client goes (Content-Length:
                   // announcedLength when set), about 1 MiB at most sent and not yet
                   // read by the client, what the kernel holds for it included
    };

    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Mode mode = Mode::Normal;
        int pieces = 4;
        int intervalMs = 20;
        // When set, builds the answer from the request (overrides status and
        // body; and mode, pieces and intervalMs when its mode is not Normal).
        std::function<Route(const Request &)> handler;
        // Normal and Endless: the Content-Length claimed instead of the body's
        // (Endless: none when -1).
        qint64 announcedLength = -1;
    };

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // On 127.0.0.1; port 0 lets the system choose.
    bool listen(quint16 port = 0);
    // Stops listening: connections are refused until listen() again (same port
    // for the same address).
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setRoute(const QString &path, const Route &route);
    void setRoute(const QString &path, int status, const QByteArray &body);
    void clearRoutes();

    const QList<Request> &requests() const { return mRequests; }
    QList<Request> requests(const QString &path) const;
    void clearRequests() { mRequests.clear(); }
    // Connections the server has accepted and not closed.
    int openConnections() const;

    // A route of the translation service: checks that "sign" is the MD5 of
    // appid + q + salt + secret and that appid matches; answers okBody(request)
    // when it does, else the service's signature error (54001).
    static Route translateRoute(const QString &appId, const QString &secret,
                                std::function<QByteArray(const Request &)> okBody);
    static QString translateSign(const QString &appId, const QString &q, const QString &salt,
                                 const QString &secret);

signals:
    void requestReceived(const FakeHttpServer::Request &request);

private:
    struct Connection {
        QByteArray buffer;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void sendPieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int intervalMs,
                    bool closeAfter);
    void sendEndlessly(QTcpSocket *socket, const QByteArray &chunk);

    QTcpServer mServer;
    QHash<QString, Route> mRoutes;
    QList<Request> mRequests;
    QHash<QTcpSocket *, Connection> mConnections;
};

Q_DECLARE_METATYPE(FakeHttpServer::Request)
