#include "app/RegeditManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {

std::unique_ptr<QSettings> systemRegistry()
{
#ifdef Q_OS_WIN
    const char kUninstallPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    return std::make_unique<QSettings>(QString::fromLatin1(kUninstallPath), QSettings::NativeFormat);
#else
    // On other systems the native format would read a file of that name in the
    // working folder; there is no registry to read.
    return nullptr;
#endif
}

QString text(const QSettings &settings, const char *key)
{
    return settings.value(QLatin1String(key), QVariant()).toString();
}

} // namespace

RegeditManager *RegeditManager::getInstance()
{
    static std::atomic<RegeditManager *> instance{nullptr};
    return lazySingleton(instance, [] { return new RegeditManager; });
}

RegeditManager::RegeditManager()
{
    qRegisterMetaType<RegeditApp>("RegeditApp");
    qRegisterMetaType<QList<RegeditApp>>("QList<RegeditApp>");
}

void RegeditManager::setSettingsSource(SettingsSource source)
{
    wait();
    mSource = std::move(source);
}

std::unique_ptr<QSettings> RegeditManager::openRegistry() const
{
    return mSource ? mSource() : systemRegistry();
}

QString RegeditManager::installFolder(const QSettings &settings)
{
    QString location = text(settings, "InstallLocation");
    if (!location.isEmpty())
        return location.remove(QLatin1Char('"'));
    QString uninstaller = text(settings, "UninstallString").remove(QLatin1Char('"'));
    const int slash = uninstaller.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : uninstaller.left(slash + 1);
}

QList<RegeditApp> RegeditManager::getRegeditApp()
{
    QList<RegeditApp> apps;
    std::unique_ptr<QSettings> registry = openRegistry();
    if (!registry)
        return apps;
    const QStringList groups = registry->childGroups();
    for (const QString &group : groups) {
        registry->beginGroup(group);
        RegeditApp app;
        app.name = text(*registry, "DisplayName");
        app.path = installFolder(*registry);
        apps.append(app);
        registry->endGroup();
    }
    return apps;
}

void RegeditManager::loadRegeditApp(QList<CommandWord> commandWords)
{
    // A scan still running keeps its own list; the new one gets its own run.
    wait();
    mCommandWords = std::move(commandWords);
    start(QThread::InheritPriority);
}

void RegeditManager::run()
{
    QList<RegeditApp> apps;
    for (const CommandWord &word : qAsConst(mCommandWords)) {
        if (word.type != 2)
            continue;
        RegeditApp app;
        app.name = word.target;
        app.pro = word.pro;
        apps.append(app);
    }

    if (std::unique_ptr<QSettings> registry = openRegistry()) {
        const QStringList groups = registry->childGroups();
        for (const QString &group : groups) {
            registry->beginGroup(group);
            for (RegeditApp &app : apps) {
                const QString displayName = text(*registry, "DisplayName");
                if (!displayName.isEmpty() && displayName.contains(app.name, Qt::CaseSensitive))
                    app.path = installFolder(*registry);
            }
            registry->endGroup();
        }
    }

    qCDebug(lcApp) << "buildRegeditAppList:" << apps.size();
    emit signalBuildRegeditApps(apps);
}
