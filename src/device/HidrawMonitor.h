#pragma once

struct udev;
struct udev_monitor;

// The kernel's device events for hidraw nodes, read through a libudev monitor:
// a descriptor that becomes readable when events wait, and a way to take them.
// Without a running udev daemon there is no monitor: it would stay silent.
class HidrawMonitor
{
public:
    HidrawMonitor();
    ~HidrawMonitor();
    HidrawMonitor(const HidrawMonitor &) = delete;
    HidrawMonitor &operator=(const HidrawMonitor &) = delete;

    // False when no monitor could be had (no libudev context, no udev daemon, no socket).
    bool isValid() const { return mMonitor != nullptr; }
    // Readable while events wait; -1 without a monitor.
    int fd() const;
    // Takes every waiting event; true when some node was added or removed.
    // Logs nothing: the watcher's thread writes only just before a report, and
    // the rest of a receiver's burst of events is often taken after the check
    // that reported it.
    bool takeEvents();

private:
    udev *mUdev = nullptr;
    udev_monitor *mMonitor = nullptr;
};
