#include "dialogs/PointerWatch.h"

#include "platform/CursorSource.h"

#include <QTimer>
#include <QWidget>

PointerWatch::PointerWatch(QWidget *window, int limit, QObject *parent)
    : QObject(parent)
    , mWindow(window)
    , mLimit(limit)
    , mTimer(new QTimer(this))
{
    mTimer->setInterval(IntervalMs);
    connect(mTimer, &QTimer::timeout, this, &PointerWatch::onTick);
}

void PointerWatch::start()
{
    mTimer->start();
}

void PointerWatch::restart()
{
    mOutsideCount = 0;
    mTimer->start();
}

void PointerWatch::stop()
{
    mTimer->stop();
}

bool PointerWatch::isActive() const
{
    return mTimer->isActive();
}

void PointerWatch::setInterval(int ms)
{
    mTimer->setInterval(ms);
}

void PointerWatch::onTick()
{
    if (mWindow->geometry().contains(CursorSource::pos()))
        mOutsideCount = 0;
    else
        ++mOutsideCount;
    if (mOutsideCount >= mLimit) {
        mOutsideCount = 0;
        mTimer->stop();
        emit signalPointerAway();
    }
}
