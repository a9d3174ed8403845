#include "platform/AppAutoRunUtils.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

AppAutoRunUtils *AppAutoRunUtils::getInstance()
{
    static std::atomic<AppAutoRunUtils *> instance{nullptr};
    return lazySingleton(instance, [] { return new AppAutoRunUtils; });
}

QString AppAutoRunUtils::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/VelmoraV2.desktop");
}

QString AppAutoRunUtils::execValue(const QString &programPath)
{
    // Inside double quotes, " ` $ \ take a backslash; then the string rule
    // doubles every backslash; % is a field code and doubles itself.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

bool AppAutoRunUtils::isAppAutoRun()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A desktop may switch an entry off without removing it. Blanks around
    // the '=' do not count, as for every reader of desktop entries.
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true"))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return false;
    }
    return true;
}

bool AppAutoRunUtils::setAppAutoRun(bool autoRun)
{
    const QString path = entryPath();
    if (!autoRun) {
        if (!QFileInfo::exists(path))
            return true;
        if (!QFile::remove(path)) {
            qCWarning(lcPlatform) << "start at login: cannot remove" << path;
            return false;
        }
        return true;
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcPlatform) << "start at login: cannot create" << QFileInfo(path).absolutePath();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcPlatform) << "start at login: cannot write" << path;
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Velmora\n"
        << "Exec=" << execValue(QCoreApplication::applicationFilePath()) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!file.commit()) {
        qCWarning(lcPlatform) << "start at login: cannot write" << path;
        return false;
    }
    return true;
}
