#pragma once

#include <QMetaType>
#include <QString>

// The maker's answer envelope without its payload (answer to a text-record upload).
struct HttpResult {
    int code = 0; // 1 = success
    QString msg;
};

Q_DECLARE_METATYPE(HttpResult)
