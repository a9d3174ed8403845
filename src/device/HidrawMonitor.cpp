#include "HidrawMonitor.h"

#include <libudev.h>

#include <cstring>

namespace {
// Without the udev daemon (a container, a minimal system) a monitor can still
// be made, but it never hears of a device.
bool udevRunning(udev *context)
{
    udev_queue *queue = udev_queue_new(context);
    if (!queue)
        return false;
    const bool running = udev_queue_get_udev_is_active(queue) != 0;
    udev_queue_unref(queue);
    return running;
}
} // namespace

HidrawMonitor::HidrawMonitor()
{
    mUdev = udev_new();
    if (!mUdev || !udevRunning(mUdev))
        return;
    // Events from udev, once it has made the node and set its permissions, so a
    // receiver can be opened as soon as it is reported.
    udev_monitor *monitor = udev_monitor_new_from_netlink(mUdev, "udev");
    if (!monitor)
        return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        udev_monitor_unref(monitor);
        return;
    }
    mMonitor = monitor;
}

HidrawMonitor::~HidrawMonitor()
{
    if (mMonitor)
        udev_monitor_unref(mMonitor);
    if (mUdev)
        udev_unref(mUdev);
}

int HidrawMonitor::fd() const
{
    return mMonitor ? udev_monitor_get_fd(mMonitor) : -1;
}

bool HidrawMonitor::takeEvents()
{
    if (!mMonitor)
        return false;
    bool changed = false;
    // The socket does not block: an empty queue answers null.
    while (udev_device *device = udev_monitor_receive_device(mMonitor)) {
        const char *action = udev_device_get_action(device);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            changed = true;
        udev_device_unref(device);
    }
    return changed;
}
