#pragma once

struct udev;
struct udev_monitor;

// The kernel's device events for hidraw nodes, read through a libudev monitor:
// a descriptor that becomes readable when events wait, and a way to take them.
// A monitor may be had and still stay silent (a container without udev, or
// where no kernel events reach): then no receiver is ever reported, as no
// receiver can be used there either.
class HidrawMonitor
{
public:
    HidrawMonitor();
    ~HidrawMonitor();
    HidrawMonitor(const HidrawMonitor &) = delete;
    HidrawMonitor &operator=(const HidrawMonitor &) = delete;

    // False when no monitor could be had (no libudev context or socket).
    bool isValid() const { return mMonitor != nullptr; }
    // Readable while events wait; -1 without a monitor.
    int fd() const;
    // Takes every waiting event; true when some node was added or removed.
    bool takeEvents();

private:
    udev *mUdev = nullptr;
    udev_monitor *mMonitor = nullptr;
};
