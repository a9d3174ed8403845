// Loaded into the unmodified program with LD_PRELOAD: its hid_* functions (the
// fake hidapi) and udev monitor calls take the place of the real libraries',
// and a simulated mouse behind them follows the script named by
// VELMORA_MOUSE_SCRIPT.

#include "MouseDriver.h"
#include "MouseEvents.h"
#include "WidgetProbe.h"
#include "hidapi/FakeHidapi.h"
#include "hidapi/FakeUdev.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>

#include <cstdlib>
#include <unistd.h>

namespace {

// Threads of the process other than the calling one: task id -> name.
QMap<QString, QString> otherThreads()
{
    QMap<QString, QString> threads;
    const QString self = QString::number(gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (task != self && comm.open(QIODevice::ReadOnly))
            threads.insert(task, QString::fromUtf8(comm.readAll().trimmed()));
    }
    return threads;
}

// The names of the threads still running. A thread whose work has just ended
// (a QThread waited for) may still be on its way out: only those still there
// a moment later count.
QJsonArray threadsStillRunning()
{
    const QMap<QString, QString> first = otherThreads();
    usleep(300 * 1000);
    const QMap<QString, QString> later = otherThreads();
    QJsonArray names;
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (later.value(it.key()) == it.value())
            names.append(it.value());
    }
    return names;
}

// Added before the program's own post routines, so it runs after them, when the
// application object goes: what the program left open or running at its end.
void onApplicationGone()
{
    MouseEvents::emitEvent(QStringLiteral("exit"),
                           {{"openHandles", FakeHid::openHandlesOnAllPaths()}, {"threads", threadsStillRunning()}});
}

// Runs on the GUI thread while the application object is built, so the window
// watch sees the main window's first show.
void onApplicationCreated()
{
    const QString script = QFile::decodeName(qgetenv("VELMORA_MOUSE_SCRIPT"));
    MouseEvents::open(QFile::decodeName(qgetenv("VELMORA_MOUSE_EVENTS")));
    // Programs the application starts (a browser, a file manager) get the real
    // hidapi and no mouse of their own.
    unsetenv("LD_PRELOAD");
    unsetenv("VELMORA_MOUSE_SCRIPT");
    unsetenv("VELMORA_MOUSE_EVENTS");

    WidgetProbe::installWindowWatch();
    qAddPostRoutine(onApplicationGone);
    // The plugs and unplugs of the mouse reach the program as udev events.
    FakeUdev::setTakenHook([](const QString &action, const QString &devnode) {
        MouseEvents::emitEvent(QStringLiteral("udev"), {{"action", action}, {"devnode", devnode}});
    });
    MouseEvents::emitEvent(QStringLiteral("started"), {{"pid", QCoreApplication::applicationPid()}});
    if (script.isEmpty())
        return;
    auto *driver = new MouseDriver(script); // lives as long as the process
    driver->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(onApplicationCreated)
