#pragma once

#include <atomic>

#include <QObject>
#include <QString>

// Builds the signed request address of the general translation service. The
// address, application id and secret come from ServiceConfig; the secret only
// enters the signature and is never sent or logged.
class BaiduTranslate : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *Path = "/api/trans/vip/translate";

    static BaiduTranslate *getInstance();

    // The complete GET address for translating q from one language to another;
    // draws a new salt. Empty (and logged once) when the service is not configured.
    QString buildUrl(QString from, QString to, QString q);

    // UTF-8 bytes percent-encoded; only letters, digits and "-._~" stay.
    static QString UrlEncode(QString text);
    // Lower-case hexadecimal MD5 of the UTF-8 bytes.
    static QString MD5Encode(QString text);

private:
    // True when address, application id and secret are configured; otherwise
    // logs once that the service is not configured.
    static bool isConfigured();

    BaiduTranslate() = default;

    static std::atomic<BaiduTranslate *> instance;
};
