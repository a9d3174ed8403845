/*
 * Starts a peer program on port 0 and learns its real port from the "listening" event it prints.
 * Its merged output is read as JSON events.
 */
#include "PeerProcess.h"

#include <QDeadlineTimer>

bool PeerProcess::start(const QString &program, const QString &script, QString *error)
{
    mEvents = JsonEvents([this] { return mProcess.readAll(); });
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--script"), script});
    if (!mProcess.waitForStarted(10000)) {
        *error = mName + QStringLiteral(" did not start: ") + mProcess.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (mEvents.indexOf(QStringLiteral("listening")) < 0) {
        if (deadline.hasExpired() || mProcess.state() != QProcess::Running) {
            // One last read, so that the error text holds the peer's final output.
            mProcess.waitForReadyRead(100);
            *error = mName + QStringLiteral(" is not listening: ") + QString::fromUtf8(mEvents.raw());
            return false;
        }
        mProcess.waitForReadyRead(100);
    }
    // The port stays 0 when the event has no port field, because toInt gives 0 for a missing
    // value.
    mPort = quint16(mEvents.find(QStringLiteral("listening")).value(QStringLiteral("port")).toInt());
    return true;
}

void PeerProcess::stop()
{
    mProcess.stop();
}
