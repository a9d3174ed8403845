#include "app/PreferencesUtils.h"
#include "app/Logging.h"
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

// One key of "preferences.ini": either an integer or a text member.
struct PreferenceKey
{
    const char *key;
    int UserPreferences::*intMember;
    QString UserPreferences::*textMember;
    int defaultValue; // integers only; every text defaults to empty
};

#define VELMORA_INT_KEY(name) {#name, &UserPreferences::name, nullptr, PreferenceDefaults::name}
#define VELMORA_TEXT_KEY(name) {#name, nullptr, &UserPreferences::name, 0}

const PreferenceKey kKeys[] = {
    VELMORA_INT_KEY(recognitionLanguage),
    VELMORA_INT_KEY(voiceTranslateSourceLanguage),
    VELMORA_INT_KEY(voiceTranslateTargetLanguage),
    VELMORA_INT_KEY(lastVoiceTranslateSourceLanguage),
    VELMORA_INT_KEY(lastVoiceTranslateTargetLanguage),
    VELMORA_INT_KEY(textTranslateLanguage),
    VELMORA_INT_KEY(voiceTranslateMode),
    VELMORA_INT_KEY(textTranslateMode),
    VELMORA_INT_KEY(checkUpdate),
    VELMORA_INT_KEY(checkAppAutoRun),
    VELMORA_INT_KEY(saveIpAddress),
    VELMORA_INT_KEY(savePid),
    VELMORA_INT_KEY(saveVid),
    VELMORA_TEXT_KEY(saveDeviceUuid),
    VELMORA_TEXT_KEY(saveCustomerCode),
    VELMORA_TEXT_KEY(saveCustomerName),
    VELMORA_TEXT_KEY(saveHomeImage),
    VELMORA_TEXT_KEY(saveExplainImage),
    VELMORA_INT_KEY(isClickMode),
    VELMORA_INT_KEY(isAutoSendMode),
    VELMORA_INT_KEY(isEnterSend),
    VELMORA_INT_KEY(isSpaceSend),
    VELMORA_INT_KEY(isDelLastSign),
    VELMORA_INT_KEY(isDelAllSign),
    VELMORA_INT_KEY(calendarPhrases),
    VELMORA_INT_KEY(dpiValue),
    VELMORA_INT_KEY(restRemind),
    VELMORA_INT_KEY(workTime),
    VELMORA_INT_KEY(delayOpenDeviceTime),
    VELMORA_INT_KEY(keyType),
    VELMORA_INT_KEY(textReadingMode),
    VELMORA_INT_KEY(pronPerson),
    VELMORA_TEXT_KEY(dataLog),
};

#undef VELMORA_INT_KEY
#undef VELMORA_TEXT_KEY

const char kGroup[] = "config";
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
    UserPreferences preferences;
    QSettings settings(preferencesFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    for (const PreferenceKey &k : kKeys) {
        if (k.intMember)
            preferences.*k.intMember = settings.value(k.key, k.defaultValue).toInt();
        else
            preferences.*k.textMember = settings.value(k.key, QString()).toString();
    }
    settings.endGroup();
    return preferences;
}

void PreferencesUtils::setUserPreferences(UserPreferences preferences)
{
    qCDebug(lcApp) << "setUserPreferences";
    ensureFolder(preferencesFilePath());
    QSettings settings(preferencesFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    for (const PreferenceKey &k : kKeys) {
        const bool present = settings.contains(k.key);
        const QVariant stored = settings.value(k.key);
        if (k.intMember) {
            const int value = preferences.*k.intMember;
            // An absent key reads back as its default, so a 0 must be written unless
            // the default is 0 too; otherwise the user's change is lost on reload.
            const bool write = present ? stored.toInt() != value
                                       : (value != 0 || k.defaultValue != 0);
            if (write)
                settings.setValue(k.key, value);
        } else {
            const QString &value = preferences.*k.textMember;
            if (stored.toString() != value)
                settings.setValue(k.key, value);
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
