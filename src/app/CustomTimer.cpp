#include "app/CustomTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>

namespace {

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<CustomTimer *> &registry()
{
    static QSet<CustomTimer *> timers;
    return timers;
}

// Hooks stopAll to the quit of the current application object, once per object.
void watchApplicationQuit()
{
    static QPointer<QCoreApplication> watched;
    QMutexLocker lock(&registryMutex());
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &CustomTimer::stopAll,
                     Qt::DirectConnection);
    // Also covers an application object destroyed without running its event loop.
    qAddPostRoutine(&CustomTimer::stopAll);
}

} // namespace

CustomTimer::CustomTimer(int interval, std::function<void()> function)
    : QThread(nullptr)
    , mInterval(interval)
    , mFunction(std::move(function))
{
    QMutexLocker lock(&registryMutex());
    registry().insert(this);
}

CustomTimer::~CustomTimer()
{
    {
        QMutexLocker lock(&registryMutex());
        registry().remove(this);
    }
    stopAndWait();
}

void CustomTimer::start()
{
    watchApplicationQuit();
    mRunning = true;
    QThread::start(QThread::InheritPriority);
}

void CustomTimer::stop()
{
    {
        QMutexLocker lock(&mPauseMutex);
        mRunning = false;
        mPauseWake.wakeAll();
    }
    quit();
}

void CustomTimer::stopAndWait()
{
    stop();
    if (QThread::currentThread() != this)
        wait();
}

void CustomTimer::setSingleShot(bool singleShot)
{
    mSingleShot = singleShot;
}

bool CustomTimer::isActive()
{
    return isRunning();
}

void CustomTimer::stopAll()
{
    QMutexLocker lock(&registryMutex());
    // Ask all first so they wind down together, then wait for each.
    for (CustomTimer *timer : qAsConst(registry()))
        timer->stop();
    for (CustomTimer *timer : qAsConst(registry()))
        timer->stopAndWait();
}

void CustomTimer::run()
{
    if (mSingleShot) {
        mFunction();
        stop();
        return;
    }
    while (mRunning) {
        mFunction();
        QMutexLocker lock(&mPauseMutex);
        if (!mRunning)
            break;
        const QDeadlineTimer pause(qMax(0, mInterval));
        while (mRunning && !pause.hasExpired())
            mPauseWake.wait(&mPauseMutex, pause);
    }
}
