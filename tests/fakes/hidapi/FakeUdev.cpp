#include "FakeUdev.h"

#include <QByteArray>

#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

struct udev_device {
    QByteArray action;
    QByteArray devnode;
    QByteArray subsystem;
};

struct udev_queue {
    int unused = 0;
};

struct udev_monitor {
    int readFd = -1;
    int writeFd = -1;
    QByteArray subsystem; // the filter; empty: every subsystem
    bool receiving = false;
    std::deque<udev_device> waiting;
};

namespace {

struct State {
    std::mutex mutex;
    bool available = true;
    bool running = true;
    std::vector<udev_monitor *> monitors;
    std::set<udev_device *> devices;
    std::set<udev_queue *> queues;
    FakeUdev::TakenHook hook;
};

State &state()
{
    // Never destroyed: the program may still release a monitor while the process exits.
    static State *s = new State;
    return *s;
}

bool ours(udev_device *device)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.devices.count(device) != 0;
}

// The real libudev's function, for devices that did not come from a fake monitor.
template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A text of a device: from the fake for its own, from libudev for the others.
const char *deviceText(udev_device *device, QByteArray udev_device::*field, const char *realFunction)
{
    if (!device)
        return nullptr;
    if (ours(device))
        return (device->*field).constData();
    auto function = real<const char *(*)(udev_device *)>(realFunction);
    return function ? function(device) : nullptr;
}

} // namespace

namespace FakeUdev {

void reset()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = true;
    s.running = true;
    s.hook = nullptr;
}

void setAvailable(bool available)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = available;
}

void setRunning(bool running)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = running;
}

void announce(const QString &action, const QString &devnode, const QString &subsystem)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const QByteArray system = subsystem.toUtf8();
    for (udev_monitor *monitor : s.monitors) {
        if (!monitor->receiving || (!monitor->subsystem.isEmpty() && monitor->subsystem != system))
            continue;
        monitor->waiting.push_back({action.toUtf8(), devnode.toUtf8(), system});
        const char byte = 1;
        if (::write(monitor->writeFd, &byte, 1) < 0) {
            // A full pipe is readable already.
        }
    }
}

int monitors()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.monitors.size());
}

void setTakenHook(TakenHook hook)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hook = std::move(hook);
}

} // namespace FakeUdev

extern "C" {

struct udev_queue *udev_queue_new(struct udev *)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto *queue = new udev_queue;
    s.queues.insert(queue);
    return queue;
}

int udev_queue_get_udev_is_active(struct udev_queue *queue)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.queues.count(queue))
        return 0;
    return s.running ? 1 : 0;
}

struct udev_queue *udev_queue_unref(struct udev_queue *queue)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.queues.erase(queue))
        delete queue;
    return nullptr;
}

struct udev_monitor *udev_monitor_new_from_netlink(struct udev *, const char *name)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const QByteArray source(name ? name : "");
    if (!s.available || (source != "udev" && source != "kernel"))
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto *monitor = new udev_monitor;
    monitor->readFd = fds[0];
    monitor->writeFd = fds[1];
    s.monitors.push_back(monitor);
    return monitor;
}

int udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor *monitor, const char *subsystem, const char *)
{
    if (!monitor || !subsystem)
        return -EINVAL;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    monitor->subsystem = subsystem;
    return 0;
}

int udev_monitor_enable_receiving(struct udev_monitor *monitor)
{
    if (!monitor)
        return -EINVAL;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    monitor->receiving = true;
    return 0;
}

int udev_monitor_get_fd(struct udev_monitor *monitor)
{
    return monitor ? monitor->readFd : -EINVAL;
}

struct udev_device *udev_monitor_receive_device(struct udev_monitor *monitor)
{
    if (!monitor)
        return nullptr;
    State &s = state();
    udev_device *device = nullptr;
    FakeUdev::TakenHook hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (monitor->waiting.empty()) {
            errno = EAGAIN;
            return nullptr;
        }
        device = new udev_device(monitor->waiting.front());
        monitor->waiting.pop_front();
        char byte;
        if (::read(monitor->readFd, &byte, 1) < 0) {
            // Each event wrote one byte; nothing else reads the pipe.
        }
        s.devices.insert(device);
        hook = s.hook;
    }
    if (hook)
        hook(QString::fromUtf8(device->action), QString::fromUtf8(device->devnode));
    return device;
}

struct udev_monitor *udev_monitor_unref(struct udev_monitor *monitor)
{
    if (!monitor)
        return nullptr;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.monitors.erase(std::remove(s.monitors.begin(), s.monitors.end(), monitor), s.monitors.end());
    ::close(monitor->readFd);
    ::close(monitor->writeFd);
    delete monitor;
    return nullptr;
}

const char *udev_device_get_action(struct udev_device *device)
{
    return deviceText(device, &udev_device::action, "udev_device_get_action");
}

const char *udev_device_get_devnode(struct udev_device *device)
{
    return deviceText(device, &udev_device::devnode, "udev_device_get_devnode");
}

struct udev_device *udev_device_unref(struct udev_device *device)
{
    if (!device)
        return nullptr;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.devices.erase(device)) {
            delete device;
            return nullptr;
        }
    }
    auto function = real<udev_device *(*)(udev_device *)>("udev_device_unref");
    return function ? function(device) : nullptr;
}

} // extern "C"
