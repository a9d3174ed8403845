#pragma once

#include "HidDevice.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

#include <pthread.h>

struct hid_device_;
typedef struct hid_device_ hid_device;

class UsbChangeWorker;

// The receiver transport: lists the receiver's 0xFF00 interfaces, opens one by
// vendor and product id, writes 32-byte messages to it and reads them on its own
// thread. Owns the hot-plug watcher, which runs on a thread of its own.
class HidManager : public QThread
{
    Q_OBJECT
public:
    static constexpr unsigned short kUsagePage = 0xFF00;

    static HidManager *getInstance();

    // Interfaces of usage page 0xFF00 with vid and pid (path left empty).
    QList<HidDevice> enumerate();
    // Opens the first 0xFF00 interface of these ids and starts the read thread.
    // An open device of other ids is closed first.
    bool open(int vid, int pid);
    bool isOpen() const;
    // Ids of the last open call.
    int vendorId() const { return mVid; }
    int productId() const { return mPid; }
    void close();
    // Sends report id 0 and bytes 0-30 of a 32-byte message.
    bool write(const void *msg);

    // Every 0xFF00 interface with its path; an interface listed twice under the
    // same path counts once. Serialised with opening on the library lock.
    static QList<HidDevice> listInterfaces(bool *ok = nullptr);
    static QMutex &libraryLock();

signals:
    void signalReceiveMessage(void *msg, int length);
    void signalUSBChange(int vid, int pid, bool enable);

public slots:
    void onUSBChange(int vid, int pid, bool enable);

protected:
    void run() override;

private:
    HidManager();
    ~HidManager() override;
    HidManager(const HidManager &) = delete;
    HidManager &operator=(const HidManager &) = delete;

    static void shutdown();
    hid_device *openInterface(int vid, int pid);
    void closeHandle(hid_device *dev);
    // Cuts the read thread's wait for the receiver short (a signal to it).
    void wakeReader();

    std::atomic<hid_device *> mHidDevice{nullptr};
    std::atomic<int> mVid{0};
    std::atomic<int> mPid{0};
    QThread mWatcherThread;
    UsbChangeWorker *mWorker = nullptr;

    // Serialises open and close against each other.
    QMutex mOpenMutex;
    // Held around every use of the handle outside the read thread and around its
    // release, so a write never runs on a handle being closed.
    QMutex mHandleMutex;
    // A close asked for on the read thread itself; the loop releases it on exit.
    std::atomic<hid_device *> mPendingClose{nullptr};
    // The read thread while it may wait in a read; the lock keeps a wake-up from
    // reaching a thread that has ended.
    QMutex mReaderMutex;
    pthread_t mReader{};
    bool mReaderWaits = false;
};
