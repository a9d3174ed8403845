#pragma once

#include "app/UserPreferences.h"

#include <QObject>
#include <QString>

// Process-wide store of the user's settings ("preferences.ini" in the application data
// folder). Every call opens the file anew; the store keeps no state of its own.
class PreferencesUtils : public QObject
{
    Q_OBJECT
public:
    static PreferencesUtils *getInstance();

    UserPreferences getUserPreferences();
    // Writes the keys whose stored value differs from the record, then broadcasts the
    // record; listeners run before the file is flushed.
    void setUserPreferences(UserPreferences preferences);

    static QString preferencesFilePath();

signals:
    void signalPreferencesChange(UserPreferences preferences);

private:
    PreferencesUtils();
};
