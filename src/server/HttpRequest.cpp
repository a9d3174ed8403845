#include "HttpRequest.h"
#include "app/Logging.h"
#include "app/Singleton.h"
#include "app/TextUtils.h"
#include "app/WebAddress.h"

#include <QDebug>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

std::atomic<HttpRequest *> HttpRequest::instance{nullptr};

HttpRequest *HttpRequest::getInstance()
{
    return lazySingleton(instance, [] { return new HttpRequest(); });
}

HttpRequest::HttpRequest()
    : mRequest(QUrl())
{
    mRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
}

QString HttpRequest::loggable(const QUrl &url)
{
    return loggableAddress(url);
}

QString HttpRequest::loggable(const QString &url)
{
    // A bare path (what a call to a service without an address reports) stays a
    // path instead of reading as a file address.
    if (url.startsWith(QLatin1Char('/')))
        return loggable(QUrl(url));
    return loggable(QUrl::fromUserInput(url));
}

bool HttpRequest::parseUrl(const QString &text, QUrl *url)
{
    *url = QUrl::fromUserInput(text);
    const QString scheme = url->scheme();
    // A relative path (an unconfigured base address) would otherwise become a
    // local file address.
    return url->isValid() && !url->host().isEmpty() && (scheme == "http" || scheme == "https");
}

void HttpRequest::rejectLater(const QString &url, const ErrorFunc &onError)
{
    qCWarning(lcServer) << "HttpRequest: not an http address:" << TextUtils::logExcerpt(loggable(url));
    if (!onError)
        return;
    QTimer::singleShot(0, [url, onError]() { onError(url, QNetworkReply::ProtocolUnknownError); });
}

void HttpRequest::limitAnswer(QNetworkReply *reply, const std::shared_ptr<bool> &tooLarge)
{
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (*tooLarge || (received <= kMaxAnswerBytes && total <= kMaxAnswerBytes))
            return;
        *tooLarge = true;
        qCWarning(lcServer).noquote() << "HttpRequest: answer longer than" << kMaxAnswerBytes << "bytes from"
                                      << loggable(reply->url());
        reply->abort();
    });
}

void HttpRequest::get(const QString &url, HandleFunc handle, int timeout, TimeoutFunc onTimeout,
                      ErrorFunc onError)
{
    sendAsync(url, nullptr, std::move(handle), timeout, std::move(onTimeout), std::move(onError));
}

void HttpRequest::post(const QString &url, const QByteArray &body, HandleFunc handle, int timeout,
                       TimeoutFunc onTimeout, ErrorFunc onError)
{
    sendAsync(url, &body, std::move(handle), timeout, std::move(onTimeout), std::move(onError));
}

void HttpRequest::sendAsync(const QString &urlText, const QByteArray *body, HandleFunc handle,
                            int timeout, TimeoutFunc onTimeout, ErrorFunc onError)
{
    QUrl url;
    if (!parseUrl(urlText, &url)) {
        rejectLater(urlText, onError);
        return;
    }
    const bool isGet = body == nullptr;

    // One manager per request; it releases itself once its reply has ended.
    auto *manager = new QNetworkAccessManager();
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    timer->setInterval(timeout);

    mRequest.setUrl(url);
    QNetworkReply *reply = isGet ? manager->get(mRequest) : manager->post(mRequest, *body);
    auto tooLarge = std::make_shared<bool>(false);

    connect(timer, &QTimer::timeout, timer, [timer, reply, onTimeout]() {
        timer->stop();
        timer->deleteLater();
        if (onTimeout)
            onTimeout(reply->url().toString());
        // Ends the reply with OperationCanceledError; the finished handler
        // below runs inside abort() and reports it.
        reply->abort();
        reply->deleteLater();
    });
    connect(reply, &QNetworkReply::finished, reply, [timer, reply, isGet, handle, onError, tooLarge]() {
        timer->stop();
        timer->deleteLater();
        if (*tooLarge || reply->error() != QNetworkReply::NoError) {
            const QNetworkReply::NetworkError error = *tooLarge ? QNetworkReply::UnknownContentError : reply->error();
            qCDebug(lcServer).noquote() << "url:" << loggable(reply->url()) << " request error" << error;
            if (onError)
                onError(reply->url().toString(), error);
        } else {
            const QByteArray data = reply->readAll();
            // The body can hold the user's text (translations), so only its size.
            if (isGet)
                qCDebug(lcServer).noquote() << "response:" << data.size() << "bytes from" << loggable(reply->url());
            if (handle)
                handle(data);
        }
        reply->deleteLater();
    });
    limitAnswer(reply, tooLarge);
    connect(manager, &QNetworkAccessManager::finished, manager, &QObject::deleteLater);
    timer->start();
}

QNetworkReply *HttpRequest::downloadFile(const QString &urlText, const QString &filePath, qint64 maxBytes,
                                         DownloadProgressFunc onProgress, DownloadResultFunc onResult,
                                         ErrorFunc onError)
{
    qCDebug(lcServer).noquote() << "downloadFile  url:" << loggable(urlText);
    QUrl url;
    if (!parseUrl(urlText, &url)) {
        rejectLater(urlText, onError);
        return nullptr;
    }

    // The body goes to a temporary file that takes the real name only on
    // success, so a broken or cancelled download never leaves a partial file
    // under the name that is later opened.
    auto *file = new QSaveFile(filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        qCWarning(lcServer).noquote() << "downloadFile: cannot write" << TextUtils::logExcerpt(filePath)
                                      << file->errorString();
        delete file;
        if (onError) {
            const QString address = url.toString();
            QTimer::singleShot(0, [address, onError]() {
                onError(address, QNetworkReply::UnknownContentError);
            });
        }
        return nullptr;
    }

    mRequest.setUrl(url);
    QNetworkReply *reply = mManager.get(mRequest);
    reply->setReadBufferSize(kDownloadReadBufferBytes);

    struct Progress {
        qint64 received = 0;
        bool stalled = false;
        bool refused = false;
    };
    auto progress = std::make_shared<Progress>();

    // A peer that stops sending would otherwise keep the download open for good.
    auto *stallTimer = new QTimer(reply);
    stallTimer->setSingleShot(true);
    stallTimer->setInterval(mDownloadStallMs);
    connect(stallTimer, &QTimer::timeout, reply, [reply, progress, stallTimer]() {
        qCWarning(lcServer).noquote() << "downloadFile: no data for" << stallTimer->interval() << "ms from"
                                      << loggable(reply->url());
        progress->stalled = true;
        reply->abort();
    });
    stallTimer->start();

    // The length the server announced; -1 when it announced none. A compressed
    // body's announced length is that of the compressed bytes, which Qt unpacks.
    auto announced = [reply]() -> qint64 {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    };
    auto refuse = [reply, progress, maxBytes](qint64 size) {
        progress->refused = true;
        qCWarning(lcServer).noquote() << "downloadFile: refused" << size << "bytes, more than the" << maxBytes
                                      << "allowed, from" << loggable(reply->url());
        reply->abort();
    };
    // Takes what has arrived into the file; false once the download is refused.
    auto take = [reply, file, progress, maxBytes, announced, refuse]() {
        if (progress->refused)
            return false;
        const qint64 length = announced();
        if (length > maxBytes) {
            refuse(length);
            return false;
        }
        const QByteArray data = reply->readAll();
        progress->received += data.size();
        const bool compressed = !reply->rawHeader("Content-Encoding").isEmpty();
        if (progress->received > maxBytes || (!compressed && length >= 0 && progress->received > length)) {
            refuse(progress->received);
            return false;
        }
        file->write(data);
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [announced, maxBytes, refuse, progress]() {
        const qint64 length = announced();
        if (!progress->refused && length > maxBytes)
            refuse(length);
    });
    connect(reply, &QNetworkReply::readyRead, file, [stallTimer, take]() {
        stallTimer->start();
        take();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [onProgress, progress, maxBytes](qint64 received, qint64 total) {
        if (onProgress && !progress->refused && total <= maxBytes)
            onProgress(total, received);
    });
    connect(reply, &QNetworkReply::finished, this, [file, reply, filePath, onResult, onError, progress, stallTimer, take]() {
        stallTimer->stop();
        QNetworkReply::NetworkError error = progress->stalled ? QNetworkReply::TimeoutError : reply->error();
        if (error == QNetworkReply::NoError && take()) {
            if (!file->commit()) {
                qCWarning(lcServer).noquote() << "downloadFile: cannot store" << TextUtils::logExcerpt(filePath)
                                              << file->errorString();
                error = QNetworkReply::UnknownContentError;
            }
        } else {
            if (progress->refused)
                error = QNetworkReply::UnknownContentError;
            file->cancelWriting();
        }
        // Deleting an uncommitted file removes the temporary one.
        delete file;
        if (error != QNetworkReply::NoError) {
            qCDebug(lcServer).noquote() << "downloadFile error" << error << loggable(reply->url());
            if (onError)
                onError(reply->url().toString(), error);
        } else if (onResult) {
            onResult(true, filePath);
        }
        reply->deleteLater();
    });
    return reply;
}

bool HttpRequest::syncGet(const QString &urlText, QByteArray *out)
{
    QUrl url = QUrl::fromUserInput(urlText);
    qCDebug(lcServer).noquote() << "HttpRequest::syncGet  url: " << loggable(url);
    if (!parseUrl(urlText, &url))
        return false;
    return sendSync(url, nullptr, out);
}

bool HttpRequest::syncPost(const QString &urlText, const QByteArray &params, QByteArray *out)
{
    QUrl url = QUrl::fromUserInput(urlText);
    // The parameters of a form can hold credentials: only their size.
    qCDebug(lcServer).noquote() << "HttpRequest::syncPost  url: " << loggable(url) << ", params:" << params.size()
                                << "bytes";
    if (!parseUrl(urlText, &url))
        return false;
    return sendSync(url, &params, out);
}

bool HttpRequest::sendSync(const QUrl &url, const QByteArray *params, QByteArray *out)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    QNetworkReply *reply = nullptr;
    if (params) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, *params);
    } else {
        reply = manager.get(request);
    }
    qCDebug(lcServer) << "reply->error:" << reply->error();
    auto tooLarge = std::make_shared<bool>(false);
    limitAnswer(reply, tooLarge);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(SyncTimeoutMs);
    // The reply may have failed already (e.g. refused at once).
    if (!reply->isFinished())
        loop.exec();

    if (!reply->isFinished() && !timer.isActive()) {
        qCDebug(lcServer) << "HttpRequest: no answer within" << SyncTimeoutMs << "ms";
        reply->abort();
        delete reply;
        return false;
    }
    timer.stop();
    if (*tooLarge || reply->error() != QNetworkReply::NoError) {
        qCDebug(lcServer) << "error:" << reply->error();
        delete reply;
        return false;
    }
    const QByteArray data = reply->readAll();
    qCDebug(lcServer) << "data.length:" << data.size();
    if (out)
        out->append(data);
    delete reply;
    if (!params)
        qCDebug(lcServer) << "HttpRequest::syncGet  END " << data.size();
    return true;
}
