#pragma once

// The udev monitor calls of libudev, served by the fake hidapi library: the
// fake announces every interface it lists or drops as udev announces a hidraw
// node ("add" or "remove"), so the program's hot-plug watcher works on the
// fake as on a real system. Tests link this in place of libudev's monitor
// calls (the rest of libudev is the real one). Everything here is thread-safe.

#include <QString>

#include <functional>

namespace FakeUdev {

// Back to a monitor being available, udev running, and no hook.
void reset();

// While false, no monitor can be had (udev_monitor_new_from_netlink answers null).
void setAvailable(bool available);

// While false, the udev daemon is not running: a monitor can still be had,
// but udev_queue_get_udev_is_active answers 0.
void setRunning(bool running);

// Hands an event to every monitor that receives and watches the subsystem.
void announce(const QString &action, const QString &devnode, const QString &subsystem = QStringLiteral("hidraw"));

// Monitors made and not released yet, receiving or not.
int monitors();

// Called on the taker's thread for each event the program takes.
using TakenHook = std::function<void(const QString &action, const QString &devnode)>;
void setTakenHook(TakenHook hook);

} // namespace FakeUdev
