#pragma once

#include "HidDevice.h"

#include <QList>
#include <QObject>

#include <memory>

class HidrawMonitor;

// The hot-plug watcher: each check lists the receiver interfaces again and
// reports those that vanished, then those that appeared, since the last check.
// Checks follow the kernel's hidraw events; only where no udev monitor can be
// had do they run once a second.
class UsbChangeWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWatcherIntervalMs = 1000;

    explicit UsbChangeWorker(QObject *parent = nullptr);
    ~UsbChangeWorker() override;

    static bool devExist(const QList<HidDevice> &list, const HidDevice &device);

signals:
    void signalChange(int vid, int pid, bool enable);

public slots:
    void onCheck();
    // Takes the first listing (what is there at start is not reported) and
    // starts the checks, on the thread the worker lives on.
    void startWatching();

private:
    QList<HidDevice> mDevices;
    bool mChecked = false;
    std::unique_ptr<HidrawMonitor> mMonitor;
};
