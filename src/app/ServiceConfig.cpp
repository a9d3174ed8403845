#include "ServiceConfig.h"
#include "app/Logging.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char *const kAllKeys[] = {
    ServiceConfig::ServerUrl, ServiceConfig::RelayControlPort, ServiceConfig::IflyUrl,
    ServiceConfig::IflyAppId, ServiceConfig::IflyApiKey, ServiceConfig::IflyApiSecret,
    ServiceConfig::TranslateUrl, ServiceConfig::TranslateAppId, ServiceConfig::TranslateSecret,
    ServiceConfig::TtsTokenUrl, ServiceConfig::TtsClipUrl, ServiceConfig::TtsApiKey,
    ServiceConfig::TtsSecretKey, ServiceConfig::WebsiteUrl, ServiceConfig::GeoUrl,
    ServiceConfig::DeviceAuthTable, ServiceConfig::DeviceAuthModulus, ServiceConfig::AsrHost,
    ServiceConfig::SearchHost,
    ServiceConfig::GroupHost, ServiceConfig::GroupKey,
};

// The file holds secrets: say so when others may read it, naming the file only.
void warnIfReadableByOthers(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return;
    qCWarning(lcApp).noquote() << "ServiceConfig:" << path
                               << "holds secrets and is readable by other users; make it readable by its owner only"
                                  " (chmod 600)";
}

bool parseWord(QString text, quint32 *out)
{
    text = text.trimmed();
    bool ok = false;
    const qulonglong v = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                                     : text.toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    *out = quint32(v);
    return true;
}
} // namespace

ServiceConfig &ServiceConfig::getInstance()
{
    // Function-local static: created once, thread-safe, lives until exit.
    static ServiceConfig instance;
    return instance;
}

ServiceConfig::ServiceConfig()
{
    reload();
}

QString ServiceConfig::filePath()
{
    const QString custom = qEnvironmentVariable("VELMORA_SERVICE_CONFIG");
    if (!custom.isEmpty())
        return custom;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/service.ini";
}

QString ServiceConfig::envName(const QString &key)
{
    return "VELMORA_" + key.toUpper();
}

void ServiceConfig::reload()
{
    QHash<QString, QString> values;
    warnIfReadableByOthers(filePath());
    QSettings file(filePath(), QSettings::IniFormat);
    for (const char *key : kAllKeys) {
        QVariant v = file.value(key);
        // A comma-separated value comes back from QSettings as a list.
        QString text = v.type() == QVariant::StringList ? v.toStringList().join(',') : v.toString();
        const QByteArray env = qgetenv(envName(key).toUtf8().constData());
        if (!env.isEmpty())
            text = QString::fromUtf8(env);
        if (!text.trimmed().isEmpty())
            values.insert(key, text.trimmed());
    }
    QMutexLocker lock(&mMutex);
    mValues = values;
    mWarned.clear();
}

QString ServiceConfig::value(const QString &key) const
{
    QMutexLocker lock(&mMutex);
    return mValues.value(key);
}

bool ServiceConfig::isConfigured(const QString &key) const
{
    return !value(key).isEmpty();
}

bool ServiceConfig::require(const QString &service, const QStringList &keys) const
{
    QStringList missing;
    for (const QString &key : keys) {
        if (!isConfigured(key))
            missing << key;
    }
    if (missing.isEmpty())
        return true;
    QMutexLocker lock(&mMutex);
    if (!mWarned.contains(service)) {
        mWarned.insert(service);
        qCWarning(lcApp).noquote() << service << "is not configured; missing" << missing.join(", ")
                                   << "in" << filePath();
    }
    return false;
}

void ServiceConfig::setValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&mMutex);
    if (value.isEmpty())
        mValues.remove(key);
    else
        mValues.insert(key, value);
    mWarned.clear();
}

QString ServiceConfig::serverUrl() const
{
    QString url = value(ServerUrl);
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

quint16 ServiceConfig::relayControlPort() const
{
    bool ok = false;
    const uint port = value(RelayControlPort).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(9721);
}

bool ServiceConfig::deviceAuth(QVector<quint32> *table, quint32 *modulus) const
{
    const QStringList words = value(DeviceAuthTable).split(',', Qt::SkipEmptyParts);
    if (words.size() != 16)
        return false;
    QVector<quint32> parsed(16);
    for (int i = 0; i < 16; ++i) {
        if (!parseWord(words.at(i), &parsed[i]))
            return false;
    }
    quint32 mod = 0;
    if (!parseWord(value(DeviceAuthModulus), &mod) || mod == 0)
        return false;
    *table = parsed;
    *modulus = mod;
    return true;
}
