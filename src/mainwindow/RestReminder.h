#pragma once

#include "app/UserPreferences.h"
#include "mainwindow/PresenterIntervals.h"

#include <QObject>

class MainWindowView;
class QTimer;

// Tells the user to take a break: mouse and keyboard activity without a pause
// of 15 minutes for the chosen work time shows the rest reminder popup. The
// input hook reports the activity.
class RestReminder : public QObject
{
    Q_OBJECT
public:
    // `preferences` is the presenter's settings record (restRemind, workTime).
    RestReminder(MainWindowView *view, UserPreferences *preferences, const PresenterIntervals &intervals,
                 QObject *parent);

public slots:
    void setWorkTime(int ms);
    void setRestEnable(bool enable);

private:
    void onRestActivity();
    void storePreferences();

    MainWindowView *mView = nullptr;
    UserPreferences *mUserPreferences = nullptr;
    // The pause that counts as rest.
    QTimer *mRestedTimer = nullptr;
    // The length of a work period.
    QTimer *mWorkTimer = nullptr;
};
