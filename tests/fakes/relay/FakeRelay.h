#pragma once

#include "FakeRecognitionServer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

// A fake speech relay on 127.0.0.1: a control port that answers the list request
// with scripted port lists, and any number of recognition servers.
class FakeRelay : public QObject
{
    Q_OBJECT

public:
    explicit FakeRelay(QObject *parent = nullptr);
    ~FakeRelay() override;

    quint16 controlPort() const;
    // Moves the control port to this one (false when it is taken).
    bool listen(quint16 port);
    // Points the service configuration at this relay.
    void configure() const;

    FakeRecognitionServer *addServer(int ack = FakeRecognitionServer::AckAccepted);

    // The answers to the 1st, 2nd, ... list request; the last one repeats.
    void setAnswers(const QList<QByteArray> &answers) { mAnswers = answers; }
    // A JSON port list from (port, count) pairs.
    static QByteArray portList(const QList<QPair<int, int>> &entries);
    // Sends each answer in two writes, split in the middle.
    void setSplitAnswers(bool split) { mSplit = split; }
    // While held, list requests are counted but answered only by releaseAnswers().
    void setHoldAnswers(bool hold) { mHold = hold; }
    void releaseAnswers();

    int listRequests() const { return mListRequests; }
    int badRequests() const { return mBadRequests; }

signals:
    void listRequested();

private:
    void onNewConnection();
    void answer(QTcpSocket *socket, const QByteArray &answer);

    QTcpServer *mControl;
    QList<QByteArray> mAnswers;
    bool mSplit = false;
    bool mHold = false;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> mHeld;
    int mListRequests = 0;
    int mBadRequests = 0;
};
