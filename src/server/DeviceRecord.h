#pragma once

#include <QMetaType>
#include <QString>

// The heartbeat record: its body and the "data" of its answer.
struct DeviceRecord {
    int id = 0; // received only
    int device = 0;
    QString dongleFlashID;
    QString remoteFlashID;
    int ip = 0; // sent only
    QString appVersion;
    QString bootTime;      // received only
    QString shutdownTime;  // received only
    QString systemVersion; // sent only
};

Q_DECLARE_METATYPE(DeviceRecord)
