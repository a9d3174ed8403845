#include "app/PreferencesUtils.h"
#include "app/Logging.h"
#include "app/PreferenceKey.h"
#include "app/Singleton.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char kHabitWebsiteGroup[] = "habit_website";
const char kHabitSearchGroup[] = "habit_search_url";

constexpr int kWebSearchCategory = 18;

void ensureFolder(const QString &filePath)
{
    // QSettings does not create a missing data folder on every platform version.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

} // namespace

PreferencesUtils *PreferencesUtils::getInstance()
{
    static std::atomic<PreferencesUtils *> instance{nullptr};
    return lazySingleton(instance, [] { return new PreferencesUtils(); });
}

PreferencesUtils::PreferencesUtils()
{
    qRegisterMetaType<UserPreferences>("UserPreferences");
}

QString PreferencesUtils::preferencesFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
           + "/preferences.ini";
}

UserPreferences PreferencesUtils::getUserPreferences()
{
    QSettings settings(preferencesFilePath(), QSettings::IniFormat);
    return PreferenceKey::read(settings, PreferenceKey::Store);
}

void PreferencesUtils::setUserPreferences(UserPreferences preferences)
{
    qCDebug(lcApp) << "setUserPreferences";
    ensureFolder(preferencesFilePath());
    QSettings settings(preferencesFilePath(), QSettings::IniFormat);
    settings.beginGroup(PreferenceKey::Group);
    for (const PreferenceKey &k : PreferenceKey::all()) {
        const bool present = settings.contains(k.name);
        const QVariant stored = settings.value(k.name);
        if (k.intMember) {
            const int value = preferences.*k.intMember;
            // An absent key reads back as its default, so a 0 must be written unless
            // the default is 0 too; otherwise the user's change is lost on reload.
            const bool write = present ? stored.toInt() != value
                                       : (value != 0 || k.storeDefault != 0);
            if (write)
                settings.setValue(k.name, value);
        } else {
            const QString &value = preferences.*k.textMember;
            if (stored.toString() != value)
                settings.setValue(k.name, value);
        }
    }
    settings.endGroup();
    qCDebug(lcApp) << "preferences.textTranslateMode:" << preferences.textTranslateMode;
    emit signalPreferencesChange(preferences);
}

QString PreferencesUtils::userHabitFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
           + "/user_habit_ini";
}

QMap<int, UserHabit> PreferencesUtils::getUserHabitList()
{
    QMap<int, UserHabit> habits;
    QSettings settings(userHabitFilePath(), QSettings::IniFormat);
    settings.beginGroup(kHabitWebsiteGroup);
    for (const QString &key : settings.childKeys()) {
        UserHabit habit;
        habit.id = key.toInt();
        habit.website = settings.value(key).toString();
        habits.insert(habit.id, habit);
    }
    settings.endGroup();
    settings.beginGroup(kHabitSearchGroup);
    for (const QString &key : settings.childKeys()) {
        const int id = key.toInt();
        UserHabit &habit = habits[id];
        habit.id = id;
        habit.searchUrl = settings.value(key).toString();
    }
    settings.endGroup();
    if (!habits.contains(kWebSearchCategory)) {
        UserHabit search;
        search.id = kWebSearchCategory;
        search.website = QStringLiteral("https://www.baidu.com/");
        search.searchUrl = QStringLiteral("https://www.baidu.com/s?ie=UTF-8&wd=*");
        habits.insert(search.id, search);
    }
    return habits;
}

void PreferencesUtils::addUserHabit(UserHabit habit)
{
    qCDebug(lcApp) << "addUserHabit";
    ensureFolder(userHabitFilePath());
    QSettings settings(userHabitFilePath(), QSettings::IniFormat);
    const QString key = QString::number(habit.id);
    settings.beginGroup(kHabitWebsiteGroup);
    settings.setValue(key, habit.website);
    settings.endGroup();
    settings.beginGroup(kHabitSearchGroup);
    settings.setValue(key, habit.searchUrl);
    settings.endGroup();
}

QMap<int, UserHabit> PreferencesUtils::updateUserHabit(int id, QString website, QString searchUrl)
{
    qCDebug(lcApp) << "updateUserHabit";
    UserHabit habit;
    habit.id = id;
    habit.website = website;
    habit.searchUrl = searchUrl;
    addUserHabit(habit);
    return getUserHabitList();
}
