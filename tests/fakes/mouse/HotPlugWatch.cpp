#include "HotPlugWatch.h"

#include "SimulatedMouse.h"

#include "device/HidManager.h"
#include "hidapi/FakeHidapi.h"

#include <QSignalSpy>
#include <QTest>

namespace {

bool waitForReport(QSignalSpy &reports, int vid, int pid, bool plugged, int timeoutMs)
{
    const QVariantList wanted{vid, pid, plugged};
    return QTest::qWaitFor([&] { return reports.contains(wanted); }, timeoutMs);
}

} // namespace

namespace HotPlugWatch {

bool start(int timeoutMs)
{
    const int listed = FakeHid::enumerateCount();
    HidManager::getInstance();
    return QTest::qWaitFor([listed] { return FakeHid::enumerateCount() > listed; }, timeoutMs);
}

bool unplug(SimulatedMouse &mouse, int timeoutMs)
{
    QSignalSpy reports(HidManager::getInstance(), &HidManager::signalUSBChange);
    mouse.unplug();
    return waitForReport(reports, mouse.vid(), mouse.pid(), false, timeoutMs);
}

bool catchUp(int timeoutMs)
{
    const QString path = QStringLiteral("/dev/hidraw-fake-catch-up");
    const int vid = 0x0C0C;
    const int pid = 0x0C0C;
    QSignalSpy reports(HidManager::getInstance(), &HidManager::signalUSBChange);
    FakeHid::addInterface(path, quint16(vid), quint16(pid), SimulatedMouse::kUsagePage);
    // Out only once the plug has been seen: a check that found it already gone
    // would report neither.
    const bool seen = waitForReport(reports, vid, pid, true, timeoutMs);
    FakeHid::removeInterface(path);
    return seen && waitForReport(reports, vid, pid, false, timeoutMs);
}

} // namespace HotPlugWatch
