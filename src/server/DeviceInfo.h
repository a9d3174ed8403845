#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One supported mouse model.
struct DeviceInfo {
    int id = 0;
    QString vid; // hexadecimal text
    QString pid; // hexadecimal text
    QString customerName;
    QString customerCode;
    QString homeImage;
    QString explainImage;
    QString navImage;
    QString url;
    int enable = 0;       // 0: the opener never tries this model
    int isIFlySpeech = 0; // not 0: use the iFlytek recogniser
};

Q_DECLARE_METATYPE(DeviceInfo)
Q_DECLARE_METATYPE(QList<DeviceInfo>)
