#include "http/RequestCounter.h"

#include <QMutexLocker>
#include <QUrl>

namespace {
// Qt takes ownership of the installed factory; the counter stays the test's.
class Forwarder : public QNetworkProxyFactory
{
public:
    explicit Forwarder(RequestCounter *counter)
        : mCounter(counter)
    {
    }
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return mCounter->queryProxy(query); }

private:
    RequestCounter *mCounter;
};
} // namespace

RequestCounter::RequestCounter()
{
    QNetworkProxyFactory::setApplicationProxyFactory(new Forwarder(this));
}

RequestCounter::~RequestCounter()
{
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

QList<QNetworkProxy> RequestCounter::queryProxy(const QNetworkProxyQuery &query)
{
    if (query.queryType() == QNetworkProxyQuery::UrlRequest) {
        QMutexLocker lock(&mMutex);
        mPaths << query.url().path();
    }
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}

QStringList RequestCounter::paths(const QString &prefix) const
{
    QMutexLocker lock(&mMutex);
    QStringList out;
    for (const QString &path : mPaths) {
        if (path.startsWith(prefix))
            out << path;
    }
    return out;
}

void RequestCounter::clear()
{
    QMutexLocker lock(&mMutex);
    mPaths.clear();
}
