#include "UsbChangeWorker.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"

#include "HidManager.h"
#include "HidrawMonitor.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QTimer>

UsbChangeWorker::UsbChangeWorker(QObject *parent)
    : QObject(parent)
{
    // The monitor is made, and the way of watching logged, on the thread that
    // makes the watcher: the watcher's own thread starts whenever the system
    // runs it, possibly after its maker is done (a test that has ended and
    // closed its log), so it logs nothing by itself, only before a report.
    auto monitor = std::make_unique<HidrawMonitor>();
    if (monitor->isValid()) {
        mMonitor = std::move(monitor);
        qCInfo(lcDevice) << "hot-plug: watching the kernel's hidraw events";
    } else {
        qCInfo(lcDevice) << "hot-plug: no udev monitor, listing the receivers once a second";
    }
}

UsbChangeWorker::~UsbChangeWorker() = default;

bool UsbChangeWorker::devExist(const QList<HidDevice> &list, const HidDevice &device)
{
    for (const HidDevice &entry : list) {
        if (entry.path == device.path && entry.vid == device.vid && entry.pid == device.pid)
            return true;
    }
    return false;
}

void UsbChangeWorker::startWatching()
{
    onCheck();
    if (mMonitor) {
        auto *notifier = new QSocketNotifier(mMonitor->fd(), QSocketNotifier::Read, this);
        // A receiver comes as several nodes in a burst: one check for them all.
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            if (mMonitor->takeEvents())
                onCheck();
        });
        return;
    }
    QTimer *timer = makeNamedTimer(this, "mWatcherTimer", kWatcherIntervalMs, false);
    connect(timer, &QTimer::timeout, this, &UsbChangeWorker::onCheck);
    timer->start();
}

void UsbChangeWorker::onCheck()
{
    bool ok = false;
    const QList<HidDevice> devices = HidManager::listInterfaces(&ok);
    if (!ok)
        return;
    if (!mChecked) {
        // Interfaces present at start are not reported as plugged in.
        mDevices = devices;
        mChecked = true;
        return;
    }
    // Logged before it is reported: whoever waits for the report finds the line written.
    for (const HidDevice &old : qAsConst(mDevices)) {
        if (!devExist(devices, old)) {
            qCInfo(lcDevice).noquote() << QStringLiteral("设备拔出") + QString(" vid:%1, pid:%2").arg(old.vid, 0, 16).arg(old.pid, 0, 16);
            emit signalChange(old.vid, old.pid, false);
        }
    }
    for (const HidDevice &now : devices) {
        if (!devExist(mDevices, now)) {
            qCInfo(lcDevice).noquote() << QStringLiteral("设备插入") + QString(" vid:%1, pid:%2").arg(now.vid, 0, 16).arg(now.pid, 0, 16);
            emit signalChange(now.vid, now.pid, true);
        }
    }
    mDevices = devices;
}
