#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// One recognition port of a fake speech relay on 127.0.0.1. It reads the client's
// frames, checks that each connection opens with a valid start-parameter frame,
// answers it with the scripted acknowledgement and sends scripted event writes.
class FakeRecognitionServer : public QObject
{
    Q_OBJECT

public:
    enum Ack { NoAck = 0, AckAccepted = 1, AckRefused = 2 };

    struct Frame {
        int type = 0;
        QByteArray payload;
    };

    explicit FakeRecognitionServer(int ack = AckAccepted, QObject *parent = nullptr);
    ~FakeRecognitionServer() override;

    quint16 port() const;
    void setAck(int ack) { mAck = ack; }

    // Every frame received on any connection, in order of arrival.
    const QList<Frame> &frames() const { return mFrames; }
    int count(int frameType) const;
    // Start parameters that passed the check, one per connection that sent them.
    const QList<QJsonObject> &params() const { return mParams; }
    // Why a connection's first frame was refused (empty when all were good).
    const QStringList &problems() const { return mProblems; }
    int connections() const { return mConnections; }
    // Payload sizes and bytes of the audio frames, in order.
    QList<int> audioFrameSizes() const;
    QByteArray audio() const;

    // Sends each entry as its own write to the newest connection, the next
    // one only after gapMs, so that a split event arrives in two reads.
    void sendWrites(const QList<QByteArray> &writes, int gapMs = 40);
    // The same to one connection, numbered from 1 in the order they were
    // accepted, as a relay answers a session on that session's connection;
    // false, and nothing sent, when that connection has closed.
    bool sendWritesTo(int connection, const QList<QByteArray> &writes, int gapMs = 40);
    // Closes the newest connection from the relay's side, after what was written.
    void closeLatest();
    // Sends these writes whenever a frame of the given type arrives (once, or every time).
    void replyOn(int frameType, const QList<QByteArray> &writes, bool everyTime = false);

    // Relay events as the relay writes them: one JSON object and a line feed.
    static QByteArray event(int type, int code = 0, const QString &data = QString());
    // The "data" text of a flush or finish event.
    static QString results(const QStringList &texts);

signals:
    // A frame arrived on the connection of this number.
    void frameReceived(int type, int connection);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleFrame(QTcpSocket *socket, const Frame &frame);
    bool checkParams(const QByteArray &payload, QJsonObject *params, QString *problem) const;
    void writeInTurn(QPointer<QTcpSocket> socket, const QList<QByteArray> &writes, int gapMs);

    QTcpServer *mServer;
    int mAck;
    int mConnections = 0;
    QPointer<QTcpSocket> mLatest;
    QHash<QTcpSocket *, QByteArray> mPending;
    QHash<QTcpSocket *, int> mFramesOnConnection;
    QHash<QTcpSocket *, int> mNumberOf;
    QList<Frame> mFrames;
    QList<QJsonObject> mParams;
    QStringList mProblems;
    struct Reply {
        QList<QByteArray> writes;
        bool everyTime = false;
    };
    QHash<int, Reply> mReplies;
};
