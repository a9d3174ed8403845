#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// An application window known to accept typed text.
struct DirectUI {
    int id = 0;
    QString softwareName;
    QString uiName; // compared whole and case-sensitively with the foreground window's name
    int edit = 0;   // 1: the window accepts typed text
};

Q_DECLARE_METATYPE(DirectUI)
Q_DECLARE_METATYPE(QList<DirectUI>)
