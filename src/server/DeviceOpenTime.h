#pragma once

#include <QMetaType>

// The delay before the device is opened.
struct DeviceOpenTime {
    int id = 0;
    int time = 0; // milliseconds
};

Q_DECLARE_METATYPE(DeviceOpenTime)
