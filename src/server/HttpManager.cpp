#include "HttpManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"
#include "app/TextUtils.h"

#include "app/ServiceConfig.h"
#include "speech/BaiduTranslate.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>

namespace {
const QString kBase = QStringLiteral("/DravikVelmoraV2Mac/");

// Query values are encoded so that "&", "#" or "%" in them cannot change the request.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The answer handler of a call: parse into a fresh record and hand both on,
// whether or not the parser accepted the answer.
template <typename Record, typename Callback>
HttpRequest::HandleFunc parsed(Callback callback, bool (*parse)(const QByteArray &, Record *))
{
    return [callback, parse](const QByteArray &body) {
        Record record;
        const bool ok = parse(body, &record);
        if (callback)
            callback(ok, record);
    };
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}
} // namespace

std::atomic<HttpManager *> HttpManager::instance{nullptr};

HttpManager *HttpManager::getInstance()
{
    return lazySingleton(instance, [] { return new HttpManager(); });
}

HttpManager::HttpManager()
{
    qCDebug(lcServer) << "new HttpManager";
    mTimeout = 5000;
    mHttpRequest = HttpRequest::getInstance();
}

void HttpManager::setTimeout(int milliseconds)
{
    mTimeout = milliseconds;
}

void HttpManager::cancelDownload()
{
    if (mAppDownload)
        mAppDownload->abort();
}

void HttpManager::setDownloadLimits(qint64 appBytes, qint64 imageBytes)
{
    mMaxAppBytes = appBytes;
    mMaxImageBytes = imageBytes;
}

QString HttpManager::serverAddress(const QString &path)
{
    if (!ServiceConfig::getInstance().require("Server", {ServiceConfig::ServerUrl}))
        return QString();
    return ServiceConfig::getInstance().serverUrl() + kBase + path;
}

void HttpManager::failUnconfigured(const QString &what, const ErrorFunc &onError)
{
    if (!onError)
        return;
    // From the event loop, as a failed request would report it.
    QTimer::singleShot(0, [what, onError]() { onError(what, QNetworkReply::HostNotFoundError); });
}

void HttpManager::get(const QString &path, HttpRequest::HandleFunc handle, TimeoutFunc onTimeout,
                      ErrorFunc onError)
{
    const QString address = serverAddress(path);
    if (address.isEmpty())
        return failUnconfigured(kBase + path, onError);
    mHttpRequest->get(address, std::move(handle), mTimeout, std::move(onTimeout), std::move(onError));
}

void HttpManager::post(const QString &path, const QByteArray &body, HttpRequest::HandleFunc handle,
                       TimeoutFunc onTimeout, ErrorFunc onError)
{
    const QString address = serverAddress(path);
    if (address.isEmpty())
        return failUnconfigured(kBase + path, onError);
    mHttpRequest->post(address, body, std::move(handle), mTimeout, std::move(onTimeout), std::move(onError));
}

QNetworkReply *HttpManager::download(const QString &path, const QString &filePath, qint64 maxBytes,
                                     HttpRequest::DownloadProgressFunc onProgress,
                                     HttpRequest::DownloadResultFunc onResult, ErrorFunc onError)
{
    const QString address = serverAddress(path);
    if (address.isEmpty()) {
        failUnconfigured(kBase + path, onError);
        return nullptr;
    }
    return mHttpRequest->downloadFile(address, filePath, maxBytes, std::move(onProgress), std::move(onResult),
                                      std::move(onError));
}

void HttpManager::registerDevice(Device device, RegisterDeviceCallback callback, TimeoutFunc onTimeout,
                                 ErrorFunc onError)
{
    post("device/register", JsonUtils::toJson(device), parsed(callback, &JsonUtils::getDevice),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::heartbeat(DeviceRecord record, HeartbeatCallback callback, TimeoutFunc onTimeout,
                            ErrorFunc onError)
{
    post("heartbeat/heartbeat", JsonUtils::toJson(record), parsed(callback, &JsonUtils::getDeviceRecord),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::getAppVersion(AppVersionCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    get("version/appVersion", parsed(callback, &JsonUtils::getVersionInfo),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::getDeviceInfoList(DeviceInfoListCallback callback, TimeoutFunc onTimeout,
                                    ErrorFunc onError)
{
    get("deviceInfo/query", parsed(callback, &JsonUtils::getDeviceInfoList),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::getDirectUIList(DirectUIListCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    get("directui/queryAll", parsed(callback, &JsonUtils::getDirectUIList),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::getDeviceOpenTime(DeviceOpenTimeCallback callback, TimeoutFunc onTimeout,
                                    ErrorFunc onError)
{
    get("deviceOpenTime/query", parsed(callback, &JsonUtils::getDeviceOpenTime),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::getIpAddress(IpAddressCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    get("server/ipAddress", [callback](const QByteArray &body) {
        if (callback)
            callback(true, QString::fromUtf8(body).remove('\n'));
    }, std::move(onTimeout), std::move(onError));
}

void HttpManager::getIpInfo(QString ip, IpInfoCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    const QString path = "/service/getIpInfo.php?ip=" + encoded(ip);
    if (!ServiceConfig::getInstance().require("Geolocation", {ServiceConfig::GeoUrl}))
        return failUnconfigured(path, onError);
    const QString base = withoutTrailingSlash(ServiceConfig::getInstance().value(ServiceConfig::GeoUrl));
    mHttpRequest->get(base + path, parsed(callback, &JsonUtils::getIpInfo), mTimeout,
                      std::move(onTimeout), std::move(onError));
}

void HttpManager::uploadIpInfo(IpInfo info, IpInfoCallback callback, TimeoutFunc onTimeout,
                               ErrorFunc onError)
{
    post("ipinfo/upload", JsonUtils::toJson(info), parsed(callback, &JsonUtils::getIpInfo),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::uploadTranslation(int ipId, const QString &text, const BaiduTranslateMessage &message)
{
    TextRecord record;
    record.ip = ipId;
    record.from = message.from;
    record.to = message.to;
    record.src = text;
    record.dst = joinedDst(message);
    record.type = 1;
    uploadRecoed(record, [](bool) {}, [](QString) {}, [](QString, QNetworkReply::NetworkError) {});
}

void HttpManager::baiduTranslate(int ipId, QString from, QString to, QString text,
                                 BaiduTranslateCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    const QString address = BaiduTranslate::getInstance()->buildUrl(from, to, text);
    if (address.isEmpty())
        return failUnconfigured(BaiduTranslate::Path, onError);
    getTranslation(address, [this, callback, ipId, text](const QByteArray &body) {
        BaiduTranslateMessage message;
        const bool ok = JsonUtils::getBaiduTranslateResult(body, &message) && !message.isError;
        if (!ok)
            qCDebug(lcServer) << "baiduTranslate: refused answer, error code" << TextUtils::logExcerpt(message.error_code);
        if (callback)
            callback(ok, message);
        if (ok)
            uploadTranslation(ipId, text, message);
    }, std::move(onTimeout), std::move(onError));
}

void HttpManager::getTranslation(const QString &address, HttpRequest::HandleFunc handle, TimeoutFunc onTimeout,
                                 ErrorFunc onError)
{
    // The address carries the text and the signature: callers get it without its query.
    TimeoutFunc timeoutWithoutQuery;
    if (onTimeout)
        timeoutWithoutQuery = [onTimeout](QString url) { onTimeout(HttpRequest::loggable(url)); };
    ErrorFunc errorWithoutQuery;
    if (onError) {
        errorWithoutQuery = [onError](QString url, QNetworkReply::NetworkError error) {
            onError(HttpRequest::loggable(url), error);
        };
    }
    mHttpRequest->get(address, std::move(handle), mTimeout, timeoutWithoutQuery, errorWithoutQuery);
}

bool HttpManager::syncBaiduTranslate(int ipId, QString from, QString to, QString text,
                                     BaiduTranslateMessage *message)
{
    const QString address = BaiduTranslate::getInstance()->buildUrl(from, to, text);
    if (address.isEmpty())
        return false;
    QByteArray body;
    if (!mHttpRequest->syncGet(address, &body))
        return false;
    if (!JsonUtils::getBaiduTranslateResult(body, message) || message->isError) {
        qCDebug(lcServer) << "syncBaiduTranslate: refused answer, error code"
                          << TextUtils::logExcerpt(message->error_code);
        return false;
    }
    uploadTranslation(ipId, text, *message);
    return true;
}

void HttpManager::uploadRecoed(TextRecord record, FeedbackCallback callback, TimeoutFunc onTimeout,
                               ErrorFunc onError)
{
    post("textrecord/upload", JsonUtils::toJson(record), [callback](const QByteArray &body) {
        const HttpResult result = JsonUtils::parseBaseMsg(body);
        if (callback)
            callback(result.code == 1);
    }, std::move(onTimeout), std::move(onError));
}

void HttpManager::analyzeWord(QString content, int serviceCategory, int ip, QString version,
                              AnalyzeWordCallback callback, TimeoutFunc onTimeout, ErrorFunc onError)
{
    QJsonObject object;
    object.insert("content", content);
    object.insert("serviceCategory", serviceCategory);
    object.insert("ip", ip);
    object.insert("version", version);
    post("semanticParsing/semanticParsing", QJsonDocument(object).toJson(),
         parsed(callback, &JsonUtils::parseSemanticParsingResult),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::feedback(QString title, QString content, int timeout, FeedbackCallback callback,
                           TimeoutFunc onTimeout, ErrorFunc onError)
{
    // Each value in its own place, encoded: a "%1" or "&" in the title cannot
    // reach into the content.
    const QString path = "feedback/upload?title=" + encoded(title) + "&content=" + encoded(content);
    const QString address = serverAddress(path);
    if (address.isEmpty())
        return failUnconfigured(kBase + "feedback/upload", onError);
    mHttpRequest->get(address, [callback](const QByteArray &body) {
        // The answer may repeat what the user wrote: only its size.
        qCDebug(lcServer) << "feedback:" << body.size() << "bytes";
        if (callback)
            callback(body.contains(QStringLiteral("反馈成功").toUtf8()));
    }, timeout, std::move(onTimeout), std::move(onError));
}

void HttpManager::getCalendarPhrases(CalendarPhrasesCallback callback, TimeoutFunc onTimeout,
                                     ErrorFunc onError)
{
    get("calendarPhrases/getCalendarPhrases", parsed(callback, &JsonUtils::getCalendarPhrases),
         std::move(onTimeout), std::move(onError));
}

void HttpManager::downloadImage(QString image, QString filePath, HttpRequest::DownloadResultFunc onResult,
                                ErrorFunc onError)
{
    download("deviceInfo/download?image=" + encoded(image), filePath, mMaxImageBytes, nullptr, std::move(onResult),
             std::move(onError));
}

void HttpManager::downloadApp(QString version, QString filePath, HttpRequest::DownloadProgressFunc onProgress,
                              HttpRequest::DownloadResultFunc onResult, ErrorFunc onError)
{
    mAppDownload = download("version/appDownload?version=" + encoded(version), filePath, mMaxAppBytes,
                            std::move(onProgress), std::move(onResult), std::move(onError));
}
