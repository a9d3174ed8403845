#pragma once

#include <atomic>

#include "HttpRequest.h"
#include "JsonUtils.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

// The client of the maker's HTTP server, of the translation service and of
// the geolocation service: one method per call. Every call but
// syncBaiduTranslate returns at once and reports on the calling thread.
class HttpManager
{
public:
    using RegisterDeviceCallback = std::function<void(bool ok, Device device)>;
    using HeartbeatCallback = std::function<void(bool ok, DeviceRecord record)>;
    using AppVersionCallback = std::function<void(bool ok, VersionInfo info)>;
    using DeviceInfoListCallback = std::function<void(bool ok, QList<DeviceInfo> list)>;
    using DirectUIListCallback = std::function<void(bool ok, QList<DirectUI> list)>;
    using DeviceOpenTimeCallback = std::function<void(bool ok, DeviceOpenTime openTime)>;
    using IpAddressCallback = std::function<void(bool ok, QString ip)>;
    using IpInfoCallback = std::function<void(bool ok, IpInfo info)>;
    using BaiduTranslateCallback = std::function<void(bool ok, BaiduTranslateMessage message)>;
    using AnalyzeWordCallback = std::function<void(bool ok, SemanticParsingResult result)>;
    using CalendarPhrasesCallback = std::function<void(bool ok, CalendarPhrases phrases)>;
    using FeedbackCallback = std::function<void(bool ok)>;

    using TimeoutFunc = HttpRequest::TimeoutFunc;
    using ErrorFunc = HttpRequest::ErrorFunc;

    // The largest installer and device picture a download accepts.
    static constexpr qint64 kMaxAppDownloadBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kMaxImageDownloadBytes = 16LL * 1024 * 1024;

    static HttpManager *getInstance();

    void setTimeout(int milliseconds);
    // Aborts the running installer download (and nothing else).
    void cancelDownload();
    // Tests lower the caps instead of sending hundreds of megabytes.
    void setDownloadLimits(qint64 appBytes, qint64 imageBytes);

    void registerDevice(Device device, RegisterDeviceCallback callback, TimeoutFunc onTimeout,
                        ErrorFunc onError);
    void heartbeat(DeviceRecord record, HeartbeatCallback callback, TimeoutFunc onTimeout,
                   ErrorFunc onError);
    void getAppVersion(AppVersionCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void getDeviceInfoList(DeviceInfoListCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void getDirectUIList(DirectUIListCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void getDeviceOpenTime(DeviceOpenTimeCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void getIpAddress(IpAddressCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void getIpInfo(QString ip, IpInfoCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void uploadIpInfo(IpInfo info, IpInfoCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    // An answer of the service that carries its error code counts as a failure
    // and uploads nothing; a usable one is uploaded as a type-1 text record.
    // The time-out and error callbacks get the address without its query.
    void baiduTranslate(int ipId, QString from, QString to, QString text,
                        BaiduTranslateCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    bool syncBaiduTranslate(int ipId, QString from, QString to, QString text,
                            BaiduTranslateMessage *message);
    // A GET of a signed translation address (BaiduTranslate::buildUrl) whose
    // answer the caller reads itself, with the time-out of every call. The
    // time-out and error callbacks get the address without its query.
    void getTranslation(const QString &address, HttpRequest::HandleFunc handle, TimeoutFunc onTimeout,
                        ErrorFunc onError);
    void uploadRecoed(TextRecord record, FeedbackCallback callback, TimeoutFunc onTimeout,
                      ErrorFunc onError);
    void analyzeWord(QString content, int serviceCategory, int ip, QString version,
                     AnalyzeWordCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void feedback(QString title, QString content, int timeout, FeedbackCallback callback,
                  TimeoutFunc onTimeout, ErrorFunc onError);
    void getCalendarPhrases(CalendarPhrasesCallback callback, TimeoutFunc onTimeout, ErrorFunc onError);
    void downloadImage(QString image, QString filePath, HttpRequest::DownloadResultFunc onResult,
                       ErrorFunc onError);
    void downloadApp(QString version, QString filePath, HttpRequest::DownloadProgressFunc onProgress,
                     HttpRequest::DownloadResultFunc onResult, ErrorFunc onError);

    // The maker's server address of a path, or empty (logged once) when the
    // server is not configured.
    static QString serverAddress(const QString &path);

private:
    HttpManager();

    // Fails a call whose service is not configured through its error callback.
    static void failUnconfigured(const QString &what, const ErrorFunc &onError);
    void get(const QString &path, HttpRequest::HandleFunc handle, TimeoutFunc onTimeout, ErrorFunc onError);
    void post(const QString &path, const QByteArray &body, HttpRequest::HandleFunc handle,
              TimeoutFunc onTimeout, ErrorFunc onError);
    QNetworkReply *download(const QString &path, const QString &filePath, qint64 maxBytes,
                            HttpRequest::DownloadProgressFunc onProgress, HttpRequest::DownloadResultFunc onResult,
                            ErrorFunc onError);
    void uploadTranslation(int ipId, const QString &text, const BaiduTranslateMessage &message);

    HttpRequest *mHttpRequest = nullptr;
    int mTimeout = 5000;
    qint64 mMaxAppBytes = kMaxAppDownloadBytes;
    qint64 mMaxImageBytes = kMaxImageDownloadBytes;
    QPointer<QNetworkReply> mAppDownload;

    static std::atomic<HttpManager *> instance;
};
