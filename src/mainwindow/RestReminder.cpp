#include "mainwindow/RestReminder.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/PreferencesUtils.h"
#include "device/HookManager.h"
#include "mainwindow/MainWindowView.h"

#include <QDebug>
#include <QTimer>

RestReminder::RestReminder(MainWindowView *view, UserPreferences *preferences, const PresenterIntervals &intervals,
                           QObject *parent)
    : QObject(parent)
    , mView(view)
    , mUserPreferences(preferences)
{
    mRestedTimer = makeNamedTimer(this, "mRestedTimer", intervals.restedMs, true);
    connect(mRestedTimer, &QTimer::timeout, this, [this] {
        if (mUserPreferences->restRemind == 0)
            return;
        qCDebug(lcMainWindow) << "休息好了..";
        mWorkTimer->stop();
    });
    mWorkTimer = makeNamedTimer(this, "mWorkTimer", mUserPreferences->workTime, true);
    connect(mWorkTimer, &QTimer::timeout, this, [this] {
        if (mUserPreferences->restRemind == 0)
            return;
        mView->showRestDialog();
        mWorkTimer->stop();
        mRestedTimer->stop();
    });

    HookManager *hook = HookManager::getInstance();
    connect(hook, &HookManager::signalMouseEvent, this, [this](int, int) { onRestActivity(); });
    connect(hook, &HookManager::signalKeyboardEvent, this, [this](int, int) { onRestActivity(); });
}

void RestReminder::storePreferences()
{
    PreferencesUtils::getInstance()->setUserPreferences(*mUserPreferences);
}

void RestReminder::setWorkTime(int ms)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::setWorkTime:" << ms;
    mUserPreferences->workTime = ms;
    qCDebug(lcMainWindow) << "=====set work time: " << mUserPreferences->workTime;
    mWorkTimer->setInterval(mUserPreferences->workTime);
    mWorkTimer->stop();
    mRestedTimer->stop();
    storePreferences();
}

void RestReminder::setRestEnable(bool enable)
{
    if (enable) {
        mUserPreferences->restRemind = 1;
    } else {
        mWorkTimer->stop();
        mRestedTimer->stop();
        mUserPreferences->restRemind = 0;
    }
    storePreferences();
}

void RestReminder::onRestActivity()
{
    if (mUserPreferences->restRemind == 0)
        return;
    mRestedTimer->start();
    if (!mWorkTimer->isActive()) {
        mWorkTimer->start();
        qCDebug(lcMainWindow) << "启动 WorkTimer";
    }
}
