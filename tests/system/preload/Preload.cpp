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
#include <QFile>

#include <cstdlib>

namespace {

// Added before the program's own post routines, so it runs after them, when the
// application object goes: what the program left open at its end.
void onApplicationGone()
{
    MouseEvents::emitEvent(QStringLiteral("exit"), {{"openHandles", FakeHid::openHandlesOnAllPaths()}});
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
