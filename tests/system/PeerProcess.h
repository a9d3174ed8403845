#pragma once

// One loopback peer program (the fake relay or the fake maker's server) with
// the events it prints.

#include "ChildProcess.h"
#include "JsonEvents.h"

#include <QString>
#include <QStringList>

class PeerProcess
{
public:
    explicit PeerProcess(const QString &name) : mName(name) {}
    ~PeerProcess() { stop(); }

    // Starts it on port 0 with the script and waits for its "listening" event.
    bool start(const QString &program, const QString &script, QString *error);
    void stop();

    quint16 port() const { return mPort; }
    JsonEvents &events() { return mEvents; }

private:
    QString mName;
    ChildProcess mProcess;
    JsonEvents mEvents;
    quint16 mPort = 0;
};
