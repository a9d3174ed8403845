#pragma once

#include <QObject>

#include <csignal>
#include <iterator>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (logout, `systemctl --user stop`, `kill`, Ctrl+C, a
// closed terminal) turned into a Qt signal on the thread that made the watcher,
// so the program can quit through its event loop and run its shutdown (the
// receiver closed, every thread joined) instead of dying on the spot. The
// handler does nothing but write the signal's number into a pipe. A second
// signal of the same kind takes the default action, should the quit hang.
// One watcher per process; a second one watches nothing.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Restores the actions the signals had before.
    ~TerminationSignals() override;

    bool isWatching() const { return mNotifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void onReadable();

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    int mReadFd = -1;
    QSocketNotifier *mNotifier = nullptr;
    struct sigaction mPrevious[std::size(kSignals)] = {};
};
