#pragma once

#include <QMetaType>
#include <QString>

// A text uploaded to the maker's server.
struct TextRecord {
    int ip = 0;
    QString from;
    QString to;
    QString src;
    QString dst;
    int type = 0; // 1 translation, 2 text translation, 3 dictation
};

Q_DECLARE_METATYPE(TextRecord)
