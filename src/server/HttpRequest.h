#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QMutex;
class QUrl;

// The process-wide HTTP transport: asynchronous GET and POST with a time-out,
// file downloads with progress, and blocking GET and POST (at most 5000 ms).
// Asynchronous requests and downloads run on the calling thread's event loop.
class HttpRequest : public QObject
{
    Q_OBJECT

public:
    using HandleFunc = std::function<void(const QByteArray &body)>;
    using TimeoutFunc = std::function<void(QString url)>;
    using ErrorFunc = std::function<void(QString url, QNetworkReply::NetworkError error)>;
    // total is -1 while the length is not known.
    using DownloadProgressFunc = std::function<void(qint64 total, qint64 received)>;
    using DownloadResultFunc = std::function<void(bool ok, QString filePath)>;

    // How long a blocking call waits for its answer.
    static constexpr int SyncTimeoutMs = 5000;
    // Answers held in memory are read up to this size; a longer one fails the
    // request (UnknownContentError) instead of holding the thread and the memory.
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
    // A download that receives no byte for this long fails (TimeoutError).
    static constexpr int kDownloadStallMs = 30000;
    // What a download's reply may hold unread at a time; the body goes to the
    // file as it comes.
    static constexpr qint64 kDownloadReadBufferBytes = 1024 * 1024;

    static HttpRequest *getInstance();

    void get(const QString &url, HandleFunc handle, int timeout, TimeoutFunc onTimeout,
             ErrorFunc onError);
    void post(const QString &url, const QByteArray &body, HandleFunc handle, int timeout,
              TimeoutFunc onTimeout, ErrorFunc onError);
    // Writes into a temporary file beside filePath and puts it under its real
    // name only when the whole body has arrived. A body announced or found
    // longer than maxBytes, or longer than announced, is refused
    // (UnknownContentError) and nothing is kept. Returns the running reply, to
    // abort this download alone, or nullptr when it was refused at once.
    QNetworkReply *downloadFile(const QString &url, const QString &filePath, qint64 maxBytes,
                                DownloadProgressFunc onProgress, DownloadResultFunc onResult, ErrorFunc onError);

    bool syncGet(const QString &url, QByteArray *out);
    bool syncPost(const QString &url, const QByteArray &params, QByteArray *out);

    // Tests wait less than kDownloadStallMs for a stalled download.
    void setDownloadStallInterval(int ms) { mDownloadStallMs = ms; }

    // The address as it may appear in a log: without its query (which can hold
    // user text, signatures or tokens) and without user info.
    static QString loggable(const QUrl &url);
    static QString loggable(const QString &url);

private:
    HttpRequest();

    // Parses an address as typed by a user; false for anything but http(s).
    static bool parseUrl(const QString &text, QUrl *url);
    // Reports an address that cannot be sent through the error callback, from
    // the event loop so the caller never sees its callback inside its own call.
    static void rejectLater(const QString &url, const ErrorFunc &onError);
    void sendAsync(const QString &url, const QByteArray *body, HandleFunc handle, int timeout,
                   TimeoutFunc onTimeout, ErrorFunc onError);
    bool sendSync(const QUrl &url, const QByteArray *params, QByteArray *out);
    // Aborts the reply once its answer is known to exceed kMaxAnswerBytes; the
    // flag then tells its end from other failures.
    static void limitAnswer(QNetworkReply *reply, const std::shared_ptr<bool> &tooLarge);

    QNetworkAccessManager mManager;
    QNetworkRequest mRequest;
    int mDownloadStallMs = kDownloadStallMs;

    // Read without the lock by any thread (the speech worker uses the blocking GET).
    static std::atomic<HttpRequest *> instance;
};
