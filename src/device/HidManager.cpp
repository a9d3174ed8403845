#include "HidManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "UsbChangeWorker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <hidapi/hidapi.h>

#include <csignal>
#include <cstring>
#include <pthread.h>

namespace {
// A read waits this long for the receiver; a close cuts the wait short with the
// wake-up signal, so an idle receiver costs no wake-ups. Without the signal the
// read looks at the handle this often instead.
constexpr int kIdleReadTimeoutMs = 60000;
constexpr int kPollReadTimeoutMs = 100;
// The first wake-up may reach the read thread just before it starts to wait;
// it is sent again this often until the thread has left its loop.
constexpr unsigned long kWakeRepeatMs = 20;

std::atomic<HidManager *> sInstance{nullptr};

// A real-time signal that nothing else in the program uses.
int wakeSignal()
{
    return SIGRTMIN + 5;
}

extern "C" void onReadWake(int)
{
    // Nothing to do: the signal only ends the read's wait (poll answers EINTR
    // whatever the flags), and the read thread then finds its handle cleared.
}

// Installs the wake-up's handler once; false when the signal is taken.
bool readWakeAvailable()
{
    static const bool available = [] {
        struct sigaction current = {};
        if (sigaction(wakeSignal(), nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return false;
        struct sigaction action = {};
        action.sa_handler = onReadWake;
        sigemptyset(&action.sa_mask);
        // Other calls of the read thread (a write, a log line) go on.
        action.sa_flags = SA_RESTART;
        return sigaction(wakeSignal(), &action, nullptr) == 0;
    }();
    return available;
}

// Only the wake-up reaches the read thread: any other signal (a child process
// ending, a termination) would cut its read short, which looks like a receiver
// pulled out. Signals a fault raises in the thread itself stay unblocked.
void blockOtherSignals()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&blocked, fault);
    sigdelset(&blocked, wakeSignal());
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}
} // namespace

HidManager *HidManager::getInstance()
{
    return lazySingleton(sInstance, [] {
        auto *created = new HidManager();
        qAddPostRoutine(&HidManager::shutdown);
        return created;
    });
}

QMutex &HidManager::libraryLock()
{
    static QMutex lock;
    return lock;
}

HidManager::HidManager()
{
    // Named for the system's thread lists (top, /proc/<pid>/task).
    setObjectName(QStringLiteral("hid-read"));
    mWatcherThread.setObjectName(QStringLiteral("hot-plug"));
    mWorker = new UsbChangeWorker();
    connect(mWorker, &UsbChangeWorker::signalChange, this, &HidManager::onUSBChange);
    mWorker->moveToThread(&mWatcherThread);
    connect(&mWatcherThread, &QThread::started, mWorker, &UsbChangeWorker::startWatching);
    connect(&mWatcherThread, &QThread::finished, mWorker, &QObject::deleteLater);
    mWatcherThread.start();
}

HidManager::~HidManager() = default;

// Runs when the application object goes away: the watcher and the read thread
// must not outlive it.
void HidManager::shutdown()
{
    HidManager *self = sInstance.load();
    if (!self)
        return;
    self->mWatcherThread.quit();
    self->mWatcherThread.wait();
    self->close();
    self->wait();
}

QList<HidDevice> HidManager::listInterfaces(bool *ok)
{
    QMutexLocker locker(&libraryLock());
    QList<HidDevice> devices;
    if (hid_init() != 0) {
        if (ok)
            *ok = false;
        return devices;
    }
    hid_device_info *all = hid_enumerate(0, 0);
    for (hid_device_info *info = all; info; info = info->next) {
        if (info->usage_page != kUsagePage)
            continue;
        HidDevice device;
        device.path = QString::fromUtf8(info->path ? info->path : "");
        device.vid = info->vendor_id;
        device.pid = info->product_id;
        if (!UsbChangeWorker::devExist(devices, device))
            devices.append(device);
    }
    hid_free_enumeration(all);
    if (ok)
        *ok = true;
    return devices;
}

QList<HidDevice> HidManager::enumerate()
{
    QList<HidDevice> devices = listInterfaces();
    for (HidDevice &device : devices)
        device.path.clear();
    return devices;
}

hid_device *HidManager::openInterface(int vid, int pid)
{
    QMutexLocker locker(&libraryLock());
    if (hid_init() != 0)
        return nullptr;
    QByteArray path;
    hid_device_info *all = hid_enumerate(0, 0);
    for (hid_device_info *info = all; info; info = info->next) {
        if (info->vendor_id == vid && info->product_id == pid && info->usage_page == kUsagePage && info->path) {
            path = info->path;
            break;
        }
    }
    hid_free_enumeration(all);
    if (path.isEmpty())
        return nullptr;
    return hid_open_path(path.constData());
}

bool HidManager::open(int vid, int pid)
{
    QMutexLocker locker(&mOpenMutex);
    qCInfo(lcDevice) << "HidManager::open  vid:" << vid << ", pid:" << pid;
    qCInfo(lcDevice) << "isopen:" << isOpen();
    if (isOpen() && (mVid != vid || mPid != pid)) {
        locker.unlock();
        close();
        locker.relock();
    }
    mVid = vid;
    mPid = pid;
    if (!isOpen()) {
        hid_device *dev = openInterface(vid, pid);
        if (!dev)
            return false;
        // A read loop still running has seen the cleared handle and is on its way
        // out; let it end so the new handle gets a loop of its own.
        if (isRunning() && QThread::currentThread() != this)
            wait();
        mHidDevice = dev;
    }
    if (isOpen() && !isRunning()) {
        // Logged here: the read thread itself logs only before it marks the handle closed.
        qCInfo(lcDevice) << "HidManager: reading the receiver";
        start();
    }
    return isOpen();
}

bool HidManager::isOpen() const
{
    return mHidDevice.load() != nullptr;
}

void HidManager::closeHandle(hid_device *dev)
{
    QMutexLocker locker(&mHandleMutex);
    hid_close(dev);
}

void HidManager::close()
{
    QMutexLocker locker(&mOpenMutex);
    hid_device *dev = mHidDevice.exchange(nullptr);
    if (!dev)
        return;
    if (QThread::currentThread() == this) {
        // Inside the read loop: it releases the handle once it has left the read.
        mPendingClose = dev;
        return;
    }
    // Only once the read thread has left its loop is the handle released under it.
    while (!wait(kWakeRepeatMs))
        wakeReader();
    closeHandle(dev);
}

void HidManager::wakeReader()
{
    QMutexLocker locker(&mReaderMutex);
    if (mReaderWaits)
        pthread_kill(mReader, wakeSignal());
}

bool HidManager::write(const void *msg)
{
    if (!msg)
        return false;
    QMutexLocker locker(&mHandleMutex);
    hid_device *dev = mHidDevice.load();
    if (!dev)
        return false;
    unsigned char buffer[32];
    buffer[0] = 0; // report id
    std::memcpy(buffer + 1, msg, 31);
    return hid_write(dev, buffer, sizeof buffer) >= 0;
}

void HidManager::onUSBChange(int vid, int pid, bool enable)
{
    emit signalUSBChange(vid, pid, enable);
}

void HidManager::run()
{
    const bool wakeable = readWakeAvailable();
    if (wakeable) {
        blockOtherSignals();
        QMutexLocker locker(&mReaderMutex);
        mReader = pthread_self();
        mReaderWaits = true;
    }
    const int timeoutMs = wakeable ? kIdleReadTimeoutMs : kPollReadTimeoutMs;
    unsigned char buffer[32];
    while (hid_device *dev = mHidDevice.load()) {
        std::memset(buffer, 0, sizeof buffer);
        const int count = hid_read_timeout(dev, buffer, sizeof buffer, timeoutMs);
        if (count > 0) {
            emit signalReceiveMessage(buffer, int(sizeof buffer));
        } else if (count < 0 && mHidDevice.load() == dev) {
            // The receiver is gone (pulled out): the handle is dead, mark it closed,
            // logged first so the line is written once the handle shows closed.
            // A read cut short by close() finds the handle already cleared.
            qCWarning(lcDevice) << "HidManager: read failed, device closed";
            hid_device *expected = dev;
            if (mHidDevice.compare_exchange_strong(expected, nullptr))
                closeHandle(dev);
        }
    }
    {
        // Past this point no wake-up is sent to the thread, which may end.
        QMutexLocker locker(&mReaderMutex);
        mReaderWaits = false;
    }
    if (hid_device *pending = mPendingClose.exchange(nullptr))
        closeHandle(pending);
}
