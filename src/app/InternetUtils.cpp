#include "app/InternetUtils.h"

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

InternetUtils *InternetUtils::getInstance()
{
    static QAtomicPointer<InternetUtils> instance;
    static QMutex mutex;
    if (!instance.loadAcquire()) {
        QMutexLocker lock(&mutex);
        if (!instance.loadAcquire())
            instance.storeRelease(new InternetUtils());
    }
    return instance.loadAcquire();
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
