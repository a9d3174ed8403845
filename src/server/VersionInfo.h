#pragma once

#include <QMetaType>
#include <QString>

// The newest application version as the server announces it.
struct VersionInfo {
    int id = 0;
    QString version;     // compared with APP_VERSION; argument of the installer download
    QString description; // release notes, lines separated by "#"
    QString file;
    QString date;
    int enable = 0;
    QString user;
};

Q_DECLARE_METATYPE(VersionInfo)
