#pragma once

#include <QMutex>
#include <QNetworkProxyFactory>
#include <QStringList>

// Counts the HTTP requests this process starts, also those to a server that is
// down (where no server can count them): Qt asks the application's proxy
// factory once for every request, and this one answers "no proxy" and notes the
// address's path. Installed for its lifetime.
// Qt asks no factory for a loopback host: point the code under test at
// anyAddressUrl(port), which on Linux reaches the same loopback server.
class RequestCounter : public QNetworkProxyFactory
{
public:
    RequestCounter();
    ~RequestCounter() override;

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

    // "http://0.0.0.0:<port>"
    static QString anyAddressUrl(quint16 port) { return QStringLiteral("http://0.0.0.0:%1").arg(port); }

    // The paths asked for so far, oldest first; only those starting with prefix.
    QStringList paths(const QString &prefix = QString()) const;
    int count(const QString &prefix = QString()) const { return paths(prefix).size(); }
    void clear();

private:
    mutable QMutex mMutex;
    QStringList mPaths;
};
