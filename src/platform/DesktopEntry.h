#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A freedesktop desktop entry (the "[Desktop Entry]" group of a .desktop
// file), read as far as starting its program needs.
struct DesktopEntry
{
    QString type;
    QString exec;
    QString tryExec;
    bool hidden = false; // the entry counts as deleted

    // Entries and mimeapps.list files are a few KiB; a larger file is no entry.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Reads an entry; false when the file cannot be read or has no such group.
    static bool read(const QString &path, DesktopEntry *entry);

    // The keys of one group of a desktop-entry style file (also mimeapps.list),
    // values with the string escapes (\s \n \t \r \\) resolved. Localised keys
    // ("Name[de]") are left out; of a repeated key the first counts. A file
    // that is not a plain file, or is larger than kMaxFileBytes, is skipped
    // with one log line.
    static bool readGroup(const QString &path, const QString &group, QHash<QString, QString> *values);

    // Splits an Exec value into the program and its arguments by the quoting
    // rules of desktop entries and drops the field codes (%f, %U, ...), which
    // would stand for files or addresses we never pass. False when the value
    // is malformed: an open quote, an unknown field code, no program.
    static bool splitExec(const QString &exec, QStringList *arguments);
};
