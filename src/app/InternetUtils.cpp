#include "app/InternetUtils.h"
#include "app/Singleton.h"

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

InternetUtils *InternetUtils::getInstance()
{
    static std::atomic<InternetUtils *> instance{nullptr};
    return lazySingleton(instance, [] { return new InternetUtils(); });
}

InternetUtils::InternetUtils() = default;

InternetUtils::~InternetUtils()
{
    if (mTimer) {
        mTimer->stop();
        mTimer->deleteLater();
    }
}

int InternetUtils::status()
{
    if (mIsChecking)
        return 0;
    return mIsConnected ? 1 : -1;
}
