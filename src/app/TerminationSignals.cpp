#include "app/TerminationSignals.h"
#include "app/Logging.h"

#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> sWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = sWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a quit request.
        if (::write(fd, &byte, 1) < 0) {
        }
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "TerminationSignals: no pipe, errno" << errno << "- signals end the program at once";
        return;
    }
    int expected = -1;
    if (!sWriteFd.compare_exchange_strong(expected, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    mReadFd = fds[0];
    mNotifier = new QSocketNotifier(mReadFd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &mPrevious[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!mNotifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &mPrevious[i], nullptr);
    ::close(sWriteFd.exchange(-1));
    delete mNotifier;
    ::close(mReadFd);
}

void TerminationSignals::onReadable()
{
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(mReadFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            qCInfo(lcApp) << "quitting on signal" << int(bytes[i]);
            emit received(int(bytes[i]));
        }
    }
}
