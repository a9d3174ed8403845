#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One vendor-defined HID interface (usage page 0xFF00) of a receiver.
struct HidDevice {
    QString path; // platform path of the interface, UTF-8
    int vid = 0;
    int pid = 0;
};

Q_DECLARE_METATYPE(HidDevice)
