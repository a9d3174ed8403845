#pragma once

#include <QMetaType>
#include <QString>

// One of the user's own voice command words.
struct CommandWord
{
    int id = 0;      // row id, assigned by the database
    QString keyword; // the spoken word
    QString target;  // web address, file or folder path, or the shortcut's key names
    QString pro;     // extra data; for a shortcut its macOS key codes joined by "#,#"
    int type = 0;    // 0 web site, 1 file, 2 folder, 3 key shortcut
};

Q_DECLARE_METATYPE(CommandWord)
