#pragma once

#include "HidDevice.h"

#include <QList>
#include <QObject>

// The hot-plug watcher: each check lists the receiver interfaces again and
// reports those that vanished, then those that appeared, since the last check.
class UsbChangeWorker : public QObject
{
    Q_OBJECT
public:
    explicit UsbChangeWorker(QObject *parent = nullptr);

    static bool devExist(const QList<HidDevice> &list, const HidDevice &device);

signals:
    void signalChange(int vid, int pid, bool enable);

public slots:
    void onCheck();

private:
    QList<HidDevice> mDevices;
    bool mChecked = false;
};
