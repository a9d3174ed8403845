#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Addresses and credentials of the outside services. Read once at start from
// "service.ini" in the application data folder (or the file named by
// VELMORA_SERVICE_CONFIG); each key may be overridden by the environment
// variable VELMORA_<KEY IN UPPER CASE>, e.g. server_url -> VELMORA_SERVER_URL.
// Nothing here has a built-in value except the relay control port.
// Values are never logged.
class ServiceConfig
{
public:
    // Keys of service.ini.
    static constexpr const char *ServerUrl = "server_url";               // maker's HTTP server base URL, also the relay host
    static constexpr const char *RelayControlPort = "relay_control_port"; // default 9721
    static constexpr const char *IflyUrl = "ifly_url";                   // web-socket URL, e.g. ws://host/v2/iat
    static constexpr const char *IflyAppId = "ifly_app_id";
    static constexpr const char *IflyApiKey = "ifly_api_key";
    static constexpr const char *IflyApiSecret = "ifly_api_secret";
    static constexpr const char *TranslateUrl = "translate_url";
    static constexpr const char *TranslateAppId = "translate_app_id";
    static constexpr const char *TranslateSecret = "translate_secret";
    static constexpr const char *TtsTokenUrl = "tts_token_url";
    static constexpr const char *TtsClipUrl = "tts_clip_url";
    static constexpr const char *TtsApiKey = "tts_api_key";
    static constexpr const char *TtsSecretKey = "tts_secret_key";
    static constexpr const char *WebsiteUrl = "website_url";             // maker's web site
    static constexpr const char *GroupHost = "group_host";               // host of the user group's invitation page
    static constexpr const char *GroupKey = "group_key";                 // the group's key on that page
    static constexpr const char *GeoUrl = "geo_url";                     // public IP geolocation service
    static constexpr const char *AsrHost = "asr_host";                   // Baidu open speech recognition host
    static constexpr const char *SearchHost = "search_host";             // web search engine host (https, path /s, query wd)
    static constexpr const char *DeviceAuthTable = "device_auth_table";  // 16 words, comma separated (decimal or 0x hex)
    static constexpr const char *DeviceAuthModulus = "device_auth_modulus";

    static ServiceConfig &getInstance();

    // Re-reads the file and the environment; in-memory overrides are dropped.
    void reload();

    // The configured text of a key, or an empty text when it is not set.
    QString value(const QString &key) const;
    bool isConfigured(const QString &key) const;
    // True when every key is set; otherwise logs once per service name
    // "<service> is not configured" and answers false.
    bool require(const QString &service, const QStringList &keys) const;

    // Overrides one key in memory (tests, or a later settings page).
    void setValue(const QString &key, const QString &value);

    QString serverUrl() const;
    quint16 relayControlPort() const;
    // The 16-word table and its modulus; false (and both left untouched) when
    // either is missing or malformed.
    bool deviceAuth(QVector<quint32> *table, quint32 *modulus) const;

    // The file that is read: VELMORA_SERVICE_CONFIG, else <app data>/service.ini.
    static QString filePath();
    // The environment variable that overrides a key.
    static QString envName(const QString &key);

private:
    ServiceConfig();
    ServiceConfig(const ServiceConfig &) = delete;
    ServiceConfig &operator=(const ServiceConfig &) = delete;

    mutable QMutex mMutex;
    QHash<QString, QString> mValues;
    mutable QSet<QString> mWarned;
};
