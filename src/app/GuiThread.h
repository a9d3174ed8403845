#pragma once

#include <QCoreApplication>
#include <QThread>

// Whether the caller runs on the GUI thread, where the widgets, the timers and
// the Bluetooth LE objects live; true as well before the application object
// exists. Code that only the GUI thread may run asserts it.
inline bool isGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
