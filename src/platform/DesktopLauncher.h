#pragma once

#include <QString>
#include <QStringList>

struct DesktopApplication;

// Starts desktop applications from their freedesktop entries in the XDG data
// directories. The entry's program is started directly with its arguments,
// never through a shell, so nothing in an entry is read as shell syntax.
class DesktopLauncher
{
public:
    // Starts the first id whose entry exists and whose program is on PATH;
    // false when none could be started.
    static bool launch(const QStringList &desktopIds);
    // The same for an application: the desktop's default handler of its type
    // first (when it names one), then its own ids.
    static bool launch(const DesktopApplication &application);

    // The entry file of an id, searched in $XDG_DATA_HOME then $XDG_DATA_DIRS;
    // empty when there is none. A hidden or unreadable entry (one larger than
    // DesktopEntry::kMaxFileBytes included) hides the id in later folders too.
    static QString findEntry(const QString &desktopId);
    // The desktop's default applications of a MIME type or URL scheme handler
    // ("x-scheme-handler/https"), from the mimeapps.list files in their order.
    static QStringList defaultApplications(const QString &mimeType);

    // $XDG_DATA_HOME, then each of $XDG_DATA_DIRS (defaults when unset or empty).
    static QStringList dataDirs();
    // $XDG_CONFIG_HOME, then each of $XDG_CONFIG_DIRS (defaults when unset or empty).
    static QStringList configDirs();
};
