#include "platform/SleepNotification.h"
#include "app/Logging.h"

#include <QDebug>

namespace {
const char *const kService = "org.freedesktop.login1";
const char *const kPath = "/org/freedesktop/login1";
const char *const kInterface = "org.freedesktop.login1.Manager";
const char *const kSignal = "PrepareForSleep";
} // namespace

SleepNotification::SleepNotification()
    : mBus(QDBusConnection::systemBus())
{
    listen();
}

SleepNotification::SleepNotification(const QDBusConnection &bus)
    : mBus(bus)
{
    listen();
}

SleepNotification::~SleepNotification()
{
    if (mListening)
        mBus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
}

void SleepNotification::listen()
{
    if (!mBus.isConnected()) {
        qCDebug(lcPlatform) << "SleepNotification: no system bus, sleep and wake are not reported";
        return;
    }
    mListening = mBus.connect(kService, kPath, kInterface, kSignal, this, SLOT(onPrepareForSleep(bool)));
    if (!mListening)
        qCDebug(lcPlatform) << "SleepNotification: cannot subscribe to PrepareForSleep";
}

bool SleepNotification::isListening() const
{
    return mListening;
}

void SleepNotification::onPrepareForSleep(bool start)
{
    if (start)
        sleep();
    else
        wake();
}

void SleepNotification::sleep()
{
    qCDebug(lcPlatform) << "休眠";
    emit signalSleepApp();
}

void SleepNotification::wake()
{
    qCDebug(lcPlatform) << "唤醒";
    emit signalWakeApp();
}
