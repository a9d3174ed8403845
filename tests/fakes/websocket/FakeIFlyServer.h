#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>
#include <functional>

class QTcpSocket;
class QWebSocket;

// A streaming-dictation service on 127.0.0.1 for tests. Every upgrade request
// is checked before the handshake: the path, the api key, and the HMAC-SHA256
// signature recomputed with the test secret over host, date and request line.
// A bad request is answered "401 Unauthorized" and never becomes a web socket.
// Every text message is recorded; answers are scripted by a responder or sent
// by the test.
class FakeIFlyServer : public QObject
{
    Q_OBJECT
public:
    struct Connection {
        QString host;               // the "host" query item
        QString date;               // the "date" query item
        QStringList messages;       // text messages in arrival order
        QPointer<QWebSocket> socket;
    };

    // Called for every text message; the answers it returns are sent at once,
    // in order, on that connection. An empty list is silence.
    using Responder = std::function<QStringList(int connection, const QJsonObject &frame)>;

    FakeIFlyServer(const QString &apiKey, const QString &apiSecret, QObject *parent = nullptr);
    ~FakeIFlyServer() override;

    bool listen();
    // ws://127.0.0.1:<port>/v2/iat
    QString url() const;

    void setResponder(Responder responder) { mResponder = std::move(responder); }
    void send(int connection, const QString &text);
    // Closes a connection from the service's side without a last answer.
    void closeConnection(int connection);

    int connectionCount() const { return mConnections.size(); }
    const Connection &connection(int index) const { return mConnections.at(index); }
    QList<QJsonObject> frames(int connection) const;
    int refusedCount() const { return mRefused; }
    QString lastRefusal() const { return mLastRefusal; }

    // One answer of the service: code, pgs, the words of one segment each and ls.
    static QString answer(const QString &pgs, const QStringList &words, bool ls, int code = 0);
    // The signed text and its Base64 HMAC-SHA256, as the service computes it.
    static QString signature(const QString &secret, const QString &host, const QString &date,
                             const QString &path);

signals:
    void messageReceived(int connection, const QString &message);
    void connected(int connection);
    void refused(const QString &reason);

private:
    void onPending();
    void inspect(QTcpSocket *socket);
    QString check(const QByteArray &head, QString *host, QString *date) const;
    void onUpgraded();

    QString mApiKey;
    QString mApiSecret;
    QTcpServer mTcp;
    QWebSocketServer mWs;
    QList<Connection> mConnections;
    QList<QPair<QString, QString>> mAccepted; // host/date of checked requests not yet upgraded
    Responder mResponder;
    int mRefused = 0;
    QString mLastRefusal;
};
