#include "platform/DesktopLauncher.h"
#include "app/Logging.h"
#include "platform/DesktopApplications.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {
QStringList dirsFrom(const char *homeVariable, const QString &homeDefault, const char *listVariable,
                     const QString &listDefault)
{
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty())
        home = QDir::homePath() + homeDefault;
    QString list = qEnvironmentVariable(listVariable);
    if (list.isEmpty())
        list = listDefault;
    QStringList dirs{home};
    for (const QString &dir : list.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << dir;
    for (QString &dir : dirs) {
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
    }
    return dirs;
}

// The program as it will be started, or empty when it cannot be found.
QString resolveProgram(const QString &program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The entry file of an id, searched in $XDG_DATA_HOME then $XDG_DATA_DIRS, and
// what it holds: each entry is read once per look-up. The first file found
// decides; a hidden or unreadable one leaves the id without an entry.
bool lookUp(const QString &desktopId, QString *path, DesktopEntry *entry)
{
    // An id is a file name; anything that could step into another folder is no id.
    if (!desktopId.endsWith(QLatin1String(".desktop")) || desktopId.contains(QLatin1Char('/'))
        || desktopId.startsWith(QLatin1Char('.')))
        return false;
    for (const QString &dir : DesktopLauncher::dataDirs()) {
        const QString candidate = dir + QStringLiteral("/applications/") + desktopId;
        if (!QFileInfo(candidate).isFile())
            continue;
        if (!DesktopEntry::read(candidate, entry) || entry->hidden)
            return false;
        *path = candidate;
        return true;
    }
    return false;
}

bool start(const QString &desktopId)
{
    QString path;
    DesktopEntry entry;
    if (!lookUp(desktopId, &path, &entry) || entry.type != QLatin1String("Application"))
        return false;
    if (!entry.tryExec.isEmpty() && resolveProgram(entry.tryExec).isEmpty())
        return false;
    QStringList arguments;
    if (!DesktopEntry::splitExec(entry.exec, &arguments)) {
        qCWarning(lcPlatform) << "launch:" << desktopId << "has no usable Exec";
        return false;
    }
    const QString program = resolveProgram(arguments.takeFirst());
    if (program.isEmpty())
        return false;
    if (!QProcess::startDetached(program, arguments)) {
        qCWarning(lcPlatform) << "launch:" << desktopId << "did not start";
        return false;
    }
    qCDebug(lcPlatform) << "launch: started" << desktopId;
    return true;
}
} // namespace

QStringList DesktopLauncher::dataDirs()
{
    return dirsFrom("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                    QStringLiteral("/usr/local/share:/usr/share"));
}

QStringList DesktopLauncher::configDirs()
{
    return dirsFrom("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

QString DesktopLauncher::findEntry(const QString &desktopId)
{
    QString path;
    DesktopEntry entry;
    return lookUp(desktopId, &path, &entry) ? path : QString();
}

QStringList DesktopLauncher::defaultApplications(const QString &mimeType)
{
    QStringList files;
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const auto addFolder = [&](const QString &dir) {
        for (const QString &desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            files << dir + QLatin1Char('/') + desktop.toLower() + QStringLiteral("-mimeapps.list");
        files << dir + QStringLiteral("/mimeapps.list");
    };
    for (const QString &dir : configDirs())
        addFolder(dir);
    for (const QString &dir : dataDirs())
        addFolder(dir + QStringLiteral("/applications"));

    QStringList ids;
    for (const QString &file : files) {
        QHash<QString, QString> values;
        if (!DesktopEntry::readGroup(file, QStringLiteral("Default Applications"), &values))
            continue;
        for (const QString &id : values.value(mimeType).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!ids.contains(id.trimmed()))
                ids << id.trimmed();
        }
    }
    return ids;
}

bool DesktopLauncher::launch(const QStringList &desktopIds)
{
    for (const QString &id : desktopIds) {
        if (start(id))
            return true;
    }
    return false;
}

bool DesktopLauncher::launch(const DesktopApplication &application)
{
    QStringList ids;
    if (!application.defaultFor.isEmpty())
        ids = defaultApplications(application.defaultFor);
    for (const QString &id : application.desktopIds) {
        if (!ids.contains(id))
            ids << id;
    }
    if (launch(ids))
        return true;
    qCWarning(lcPlatform) << "launch: no desktop application for" << application.name << "among" << ids.size()
                          << "ids";
    return false;
}
