#include "Config.h"

#include "app/ServiceConfig.h"

#include <QMap>
#include <QVariant>

Config::Config()
    : cuid("73796n14m9"),
      taskId(0),
      format("pcm"),
      appid(0),
      requestId("abc"),
      sampleRate(16000),
      truncSize(320)
{
    ServiceConfig &config = ServiceConfig::getInstance();
    // The host is configuration; without it the address has no host and the
    // missing key is logged once.
    QString host;
    if (config.require("Baidu speech recognition", {ServiceConfig::AsrHost}))
        host = config.value(ServiceConfig::AsrHost);
    url = "http://" + host + "/open/asr";
}

void Config::setCuid(const QString &value) { cuid = value; }
void Config::setFormat(const QString &value) { format = value; }
void Config::setApikey(const QString &value) { apikey = value; }
void Config::setSecretkey(const QString &value) { secretkey = value; }
void Config::setRequestId(const QString &value) { requestId = value; }
void Config::setTaskId(int value) { taskId = value; }
void Config::setAppid(int value) { appid = value; }

int Config::getTruncDataSize() const
{
    return truncSize;
}

QString Config::encode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        const uchar b = uchar(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                           || b == '-' || b == '.' || b == '_' || b == '~';
        if (plain) {
            out += QChar(b);
        } else {
            out += '%';
            out += QChar(hex[b >> 4]);
            out += QChar(hex[b & 0x0F]);
        }
    }
    return out;
}

QString Config::getUrl() const
{
    return url + "?id=" + encode(requestId);
}

QString Config::toParamJson() const
{
    // Ordered by key; texts quoted, integers in decimal, nothing escaped.
    QMap<QString, QVariant> entries;
    entries.insert("appid", appid);
    entries.insert("apikey", apikey);
    entries.insert("secretkey", secretkey);
    entries.insert("format", format);
    entries.insert("task_id", taskId);
    entries.insert("sample_rate", sampleRate);
    entries.insert("cuid", cuid);

    QString json = "{";
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        json += '"' + it.key() + "\":";
        if (it.value().type() == QVariant::Int)
            json += QString::number(it.value().toInt());
        else
            json += '"' + it.value().toString() + '"';
        json += ',';
    }
    json.chop(1);
    json += '}';
    return json;
}
