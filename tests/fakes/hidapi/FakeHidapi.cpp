#include "FakeHidapi.h"
#include "FakeUdev.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// A reader waits in poll() on its handle's own event descriptor, as the hidraw
// back end waits on the device: a signal cuts the wait short and the read
// answers -1.
struct hid_device_ {
    QString path;
    int readers = 0;
    int changed = -1; // eventfd, written on every change of the fake's state
};

namespace {

struct Listing {
    QString path;
    unsigned short vid;
    unsigned short pid;
    unsigned short usagePage;
};

struct PathState {
    std::deque<QByteArray> input;
    QList<QByteArray> writes;
    int handles = 0;
    int opens = 0;
    int writers = 0;
};

struct State {
    std::mutex mutex;
    std::vector<hid_device_ *> handles;
    std::vector<Listing> listings;
    std::map<QString, PathState> paths;
    bool initFails = false;
    int enumerates = 0;
    int closesDuringRead = 0;
    int writeDelayUs = 0;
    int overlappingWrites = 0;
    int interruptedReads = 0;
    int lastReadTimeoutMs = 0;
    FakeHid::WriteHook hook;
    std::atomic<int> observers{-1}; // eventfd of FakeHid::changeFd, once asked for

    // Wakes every reader to look again; called with the mutex held.
    void notifyAll()
    {
        for (hid_device_ *dev : handles)
            poke(dev->changed);
        poke(observers.load());
    }
    // Tells an observer that handles, writes or interfaces changed.
    void notifyObservers() { poke(observers.load()); }

    static void poke(int fd)
    {
        const uint64_t one = 1;
        if (fd >= 0 && ::write(fd, &one, sizeof one) < 0) {
            // Already counting: whoever waits will look anyway.
        }
    }
};

State &state()
{
    // Never destroyed: a reader may still wait on it while the process exits
    // (the library is also preloaded into the whole program).
    static State *s = new State;
    return *s;
}

bool presentLocked(const State &s, const QString &path)
{
    for (const Listing &l : s.listings) {
        if (l.path == path)
            return true;
    }
    return false;
}

wchar_t *dupWide(const wchar_t *text)
{
    const size_t n = std::wcslen(text) + 1;
    auto *copy = static_cast<wchar_t *>(std::calloc(n, sizeof(wchar_t)));
    std::wmemcpy(copy, text, n);
    return copy;
}

} // namespace

namespace FakeHid {

void reset()
{
    FakeUdev::reset();
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listings.clear();
    for (auto &entry : s.paths) {
        entry.second.input.clear();
        entry.second.writes.clear();
        entry.second.opens = 0;
    }
    s.initFails = false;
    s.hook = nullptr;
    s.closesDuringRead = 0;
    s.interruptedReads = 0;
    s.lastReadTimeoutMs = 0;
    s.writeDelayUs = 0;
    s.overlappingWrites = 0;
    s.notifyAll();
}

void addInterface(const QString &path, unsigned short vid, unsigned short pid, unsigned short usagePage)
{
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.listings.push_back({path, vid, pid, usagePage});
        s.notifyAll();
    }
    // As udev does once the node is there.
    FakeUdev::announce(QStringLiteral("add"), path);
}

void removeInterface(const QString &path)
{
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::vector<Listing> kept;
        for (const Listing &l : s.listings) {
            if (l.path != path)
                kept.push_back(l);
        }
        s.listings.swap(kept);
        s.paths[path].input.clear();
        s.notifyAll();
    }
    FakeUdev::announce(QStringLiteral("remove"), path);
}

void setInitFails(bool fails)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initFails = fails;
}

void queueInput(const QString &path, const QByteArray &report)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.paths[path].input.push_back(report.left(64));
    s.notifyAll();
}

QList<QByteArray> writes(const QString &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.paths[path].writes;
}

QList<QByteArray> takeWrites(const QString &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    QList<QByteArray> taken;
    taken.swap(s.paths[path].writes);
    return taken;
}

void setWriteHook(WriteHook hook)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hook = std::move(hook);
}

int enumerateCount()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.enumerates;
}

int openHandles(const QString &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.paths[path].handles;
}

int openHandlesOnAllPaths()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int handles = 0;
    for (const auto &entry : s.paths)
        handles += entry.second.handles;
    return handles;
}

int openCount(const QString &path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.paths[path].opens;
}

void setWriteDelayMicroseconds(int us)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.writeDelayUs = us;
}

int overlappingWrites()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.overlappingWrites;
}

int changeFd()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.observers.load() < 0)
        s.observers.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    return s.observers.load();
}

int interruptedReads()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.interruptedReads;
}

int lastReadTimeoutMs()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lastReadTimeoutMs;
}

int closesDuringRead()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.closesDuringRead;
}

} // namespace FakeHid

extern "C" {

int hid_init(void)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.initFails ? -1 : 0;
}

int hid_exit(void)
{
    return 0;
}

struct hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.enumerates;
    hid_device_info *head = nullptr;
    hid_device_info **tail = &head;
    for (const Listing &l : s.listings) {
        if ((vendor_id && l.vid != vendor_id) || (product_id && l.pid != product_id))
            continue;
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        const QByteArray path = l.path.toUtf8();
        info->path = strdup(path.constData());
        info->vendor_id = l.vid;
        info->product_id = l.pid;
        info->serial_number = dupWide(L"");
        info->manufacturer_string = dupWide(L"Fake");
        info->product_string = dupWide(L"Fake receiver");
        info->usage_page = l.usagePage;
        info->usage = 1;
        info->interface_number = -1;
        info->bus_type = HID_API_BUS_USB;
        *tail = info;
        tail = &info->next;
    }
    return head;
}

void hid_free_enumeration(struct hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device *hid_open_path(const char *path)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const QString p = QString::fromUtf8(path ? path : "");
    if (!presentLocked(s, p))
        return nullptr;
    auto *dev = new hid_device_;
    dev->path = p;
    dev->changed = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.handles.push_back(dev);
    PathState &ps = s.paths[p];
    ++ps.handles;
    ++ps.opens;
    s.notifyObservers();
    return dev;
}

hid_device *hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t *)
{
    QByteArray path;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const Listing &l : s.listings) {
            if (l.vid == vendor_id && l.pid == product_id) {
                path = l.path.toUtf8();
                break;
            }
        }
    }
    return path.isEmpty() ? nullptr : hid_open_path(path.constData());
}

int hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    if (!dev || !data)
        return -1;
    State &s = state();
    FakeHid::WriteHook hook;
    int delayUs = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!presentLocked(s, dev->path))
            return -1;
        PathState &ps = s.paths[dev->path];
        if (ps.writers++ > 0)
            ++s.overlappingWrites;
        delayUs = s.writeDelayUs;
    }
    // The bytes are taken in two halves around the delay, as a driver copying a
    // report piecemeal would; a buffer changed meanwhile shows up torn.
    QByteArray report(reinterpret_cast<const char *>(data), int(length) / 2);
    if (delayUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    report.append(reinterpret_cast<const char *>(data) + length / 2, int(length - length / 2));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        PathState &ps = s.paths[dev->path];
        --ps.writers;
        ps.writes.append(report);
        hook = s.hook;
    }
    if (hook)
        hook(dev->path, report);
    // After the hook: what the mouse made of the write is there to be seen.
    s.notifyObservers();
    return int(length);
}

int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    if (!dev || !data)
        return -1;
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.lastReadTimeoutMs = milliseconds;
    ++dev->readers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(milliseconds, 0));
    for (;;) {
        PathState &ps = s.paths[dev->path];
        if (!presentLocked(s, dev->path)) {
            --dev->readers;
            return -1;
        }
        if (!ps.input.empty()) {
            const QByteArray report = ps.input.front();
            ps.input.pop_front();
            --dev->readers;
            const size_t n = std::min(length, size_t(report.size()));
            std::memcpy(data, report.constData(), n);
            return int(n);
        }
        int waitMs = -1;
        if (milliseconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                --dev->readers;
                return 0;
            }
            waitMs = int(left.count());
        }
        lock.unlock();
        pollfd wake{dev->changed, POLLIN, 0};
        const int ready = ::poll(&wake, 1, waitMs);
        const int pollErrno = errno;
        if (ready > 0) {
            uint64_t count;
            if (::read(dev->changed, &count, sizeof count) < 0) {
                // Emptied by nobody else: each handle has its own.
            }
        }
        lock.lock();
        if (ready < 0 && pollErrno == EINTR) {
            ++s.interruptedReads;
            --dev->readers;
            return -1;
        }
    }
}

int hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    return hid_read_timeout(dev, data, length, -1);
}

int hid_set_nonblocking(hid_device *, int)
{
    return 0;
}

void hid_close(hid_device *dev)
{
    if (!dev)
        return;
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (dev->readers > 0)
            ++s.closesDuringRead;
        --s.paths[dev->path].handles;
        s.handles.erase(std::remove(s.handles.begin(), s.handles.end(), dev), s.handles.end());
        s.notifyObservers();
    }
    ::close(dev->changed);
    delete dev;
}

const wchar_t *hid_error(hid_device *)
{
    return nullptr;
}

} // extern "C"
