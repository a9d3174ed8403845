#pragma once

#include "app/UserHabit.h"
#include "app/UserPreferences.h"

#include <QMap>
#include <QObject>
#include <QString>

// Process-wide store of the user's settings ("preferences.ini") and habits
// ("user_habit_ini"), both in the application data folder. Every call opens its file
// anew; the store keeps no state of its own.
class PreferencesUtils : public QObject
{
    Q_OBJECT
public:
    static PreferencesUtils *getInstance();

    UserPreferences getUserPreferences();
    // Writes the keys whose stored value differs from the record, then broadcasts the
    // record; listeners run before the file is flushed.
    void setUserPreferences(UserPreferences preferences);

    // Habits by service category; category 18 (web search) is always present.
    QMap<int, UserHabit> getUserHabitList();
    void addUserHabit(UserHabit habit);
    QMap<int, UserHabit> updateUserHabit(int id, QString website, QString searchUrl);

    static QString preferencesFilePath();
    static QString userHabitFilePath();

signals:
    void signalPreferencesChange(UserPreferences preferences);

private:
    PreferencesUtils();
};
