#pragma once

#include <QMetaType>
#include <QString>

// A registered mouse: the registration body and the "data" of its answer.
struct Device {
    int id = 0; // received only
    QString dongleFlashID;
    QString remoteFlashID;
    QString customerCode;
    QString createDate; // sent only
    int online = 0;     // sent only
};

Q_DECLARE_METATYPE(Device)
