#include "BaiduTranslate.h"
#include "app/Singleton.h"

#include "app/ServiceConfig.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

std::atomic<BaiduTranslate *> BaiduTranslate::instance{nullptr};

BaiduTranslate *BaiduTranslate::getInstance()
{
    return lazySingleton(instance, [] { return new BaiduTranslate(); });
}

bool BaiduTranslate::isConfigured()
{
    return ServiceConfig::getInstance().require(
        "Translation", {ServiceConfig::TranslateUrl, ServiceConfig::TranslateAppId,
                        ServiceConfig::TranslateSecret});
}

QString BaiduTranslate::buildUrl(QString from, QString to, QString q)
{
    if (!isConfigured())
        return QString();
    const ServiceConfig &config = ServiceConfig::getInstance();
    QString base = config.value(ServiceConfig::TranslateUrl);
    while (base.endsWith('/'))
        base.chop(1);
    const QString appId = config.value(ServiceConfig::TranslateAppId);
    const QString secret = config.value(ServiceConfig::TranslateSecret);

    // Drawn from a seeded generator: an unseeded rand() gives every start the same salts.
    const QString salt = QString::number(QRandomGenerator::global()->generate());
    const QString sign = MD5Encode(UrlEncode(appId) + q + UrlEncode(salt) + UrlEncode(secret));
    return base + Path + "?q=" + UrlEncode(q) + "&from=" + UrlEncode(from) + "&to=" + UrlEncode(to)
        + "&appid=" + UrlEncode(appId) + "&salt=" + UrlEncode(salt) + "&sign=" + UrlEncode(sign);
}

QString BaiduTranslate::UrlEncode(QString text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString BaiduTranslate::MD5Encode(QString text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
