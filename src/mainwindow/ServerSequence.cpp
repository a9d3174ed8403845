#include "mainwindow/ServerSequence.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "dialogs/UpdatePresenter.h"
#include "mainwindow/MainWindowView.h"
#include "server/Device.h"
#include "server/HttpManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

const QString kZeroFlashId = QStringLiteral("0000000000000000");

// The longest file name the file system of a folder (or of its nearest
// existing parent) takes: 255 on most, 143 under eCryptfs.
long longestFileName(QString folder)
{
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    const long longest = pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : NAME_MAX;
}

// Wraps a callback that must not run once its owner is gone: server answers
// and time-outs may arrive after a test has destroyed the presenter.
template <typename F>
auto whileAlive(QObject *owner, F function)
{
    QPointer<QObject> alive(owner);
    return [alive, function](auto &&...args) {
        if (alive)
            function(std::forward<decltype(args)>(args)...);
    };
}

} // namespace

ServerSequence::ServerSequence(MainWindowView *view, UserPreferences *preferences, Device *device,
                               const PresenterIntervals &intervals, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mUserPreferences(preferences)
    , mDevice(device)
    , mIntervals(intervals)
{
    mDeviceRecord.appVersion = APP_VERSION;
    mIpInfo.id = 8;

    mHttpTimeoutFunc = stepTimeout(nullptr);
    mHttpErrorFunc = stepError(nullptr);

    mHttpManager = HttpManager::getInstance();
    mHttpManager->setTimeout(intervals.serverTimeoutMs);

    mHttpControllerTimer = makeNamedTimer(this, "mHttpControllerTimer", intervals.serverSequenceMs, true);
    connect(mHttpControllerTimer, &QTimer::timeout, this, &ServerSequence::onTimerHttpController);

    mCheckVersionTimer = makeNamedTimer(this, "mCheckVersionTimer", intervals.versionCheckMs, false);
    connect(mCheckVersionTimer, &QTimer::timeout, this, &ServerSequence::onCheckVersion);
    if (mUserPreferences->checkUpdate != 0)
        mCheckVersionTimer->start();

    mHttpControllerTimer->start();
}

void ServerSequence::setNetworkAvailable(bool available)
{
    mIsInternet = available;
    if (available) {
        continueServerSequence();
        qCDebug(lcMainWindow) << "1362";
    } else {
        mHttpStatus.registerDevice = RequestState();
    }
}

void ServerSequence::onDeviceReady()
{
    mIsDeviceReady = true;
    continueServerSequence();
}

void ServerSequence::setVersionCheckEnabled(bool enable)
{
    if (enable)
        mCheckVersionTimer->start();
    else
        mCheckVersionTimer->stop();
}

void ServerSequence::onTimerHttpController()
{
    // One tick per start: whatever lets the sequence go on (an answer, a failure,
    // the device getting ready, the network coming up) starts the timer again.
    if (!mIsInternet)
        return;
    // Without a configured server no request is made at all (logged once).
    if (!serverConfigured())
        return;
    // Sends a step not yet requested; true while the step holds the sequence.
    auto step = [this](Step s, auto send) {
        RequestState &state = mHttpStatus.*s;
        if (!state.requested) {
            send();
            state.requested = true;
            // Done without a request (nothing to register): on to the next step.
            if (state.answered)
                continueServerSequence();
            return true;
        }
        return !state.answered;
    };
    if (step(&HttpStatus::appVersion, [this] { getAppVersion(); }))
        return;
    if (step(&HttpStatus::deviceList, [this] { getDeviceList(); }))
        return;
    if (step(&HttpStatus::deviceOpenTime, [this] { getDeviceOpenTime(); }))
        return;
    if (!mIsDeviceReady)
        return;
    if (step(&HttpStatus::registerDevice, [this] { registerDevice(); }))
        return;
    step(&HttpStatus::directUIList, [this] { getDirectUIList(); });
}

bool ServerSequence::serverConfigured() const
{
    return ServiceConfig::getInstance().require(QStringLiteral("Server"), {ServiceConfig::ServerUrl});
}

void ServerSequence::continueServerSequence()
{
    // A retry already due later stays where it is.
    if (!mHttpControllerTimer->isActive())
        mHttpControllerTimer->start(mIntervals.serverSequenceMs);
}

void ServerSequence::retryServerLater()
{
    mServerRetryMs = mServerRetryMs == 0 ? mIntervals.serverSequenceMs
                                         : qMin(2 * mServerRetryMs, mIntervals.serverRetryMaxMs);
    qCDebug(lcMainWindow) << "no usable answer from the server; next request in" << mServerRetryMs << "ms";
    mHttpControllerTimer->start(mServerRetryMs);
}

void ServerSequence::onServerAnswered()
{
    // A retry put off while the server was failing comes at the usual pace now.
    if (mServerRetryMs != 0 && mHttpControllerTimer->isActive())
        mHttpControllerTimer->start(mIntervals.serverSequenceMs);
    mServerRetryMs = 0;
}

bool ServerSequence::recordStepAnswer(Step step, bool ok)
{
    if (!ok) {
        onStepUnanswered(step);
        return false;
    }
    onServerAnswered();
    (mHttpStatus.*step).answered = true;
    continueServerSequence();
    return true;
}

void ServerSequence::onStepUnanswered(Step step)
{
    // A call outside the sequence (version checks, pictures) failed: the first
    // unanswered start-up step is sent again.
    if (!step)
        step = firstUnansweredStartStep();
    if (!step)
        return;
    RequestState &state = mHttpStatus.*step;
    if (state.answered)
        return;
    state.requested = false;
    retryServerLater();
}

ServerSequence::Step ServerSequence::firstUnansweredStartStep() const
{
    for (Step step : {&HttpStatus::appVersion, &HttpStatus::deviceList, &HttpStatus::deviceOpenTime}) {
        if (!(mHttpStatus.*step).answered)
            return step;
    }
    return nullptr;
}

HttpRequest::TimeoutFunc ServerSequence::stepTimeout(Step step)
{
    return whileAlive(this, [this, step](QString url) {
        qCDebug(lcMainWindow) << "MainWindow::onHttpTimeout:" << HttpRequest::loggable(url);
        onStepUnanswered(step);
    });
}

HttpRequest::ErrorFunc ServerSequence::stepError(Step step)
{
    return whileAlive(this, [this, step](QString url, QNetworkReply::NetworkError error) {
        qCDebug(lcMainWindow) << "MainWindow::onHttpError: url:" << HttpRequest::loggable(url) << ", error:" << error;
        // It follows a time-out of ours, which counted already.
        if (error != QNetworkReply::OperationCanceledError)
            onStepUnanswered(step);
    });
}

void ServerSequence::onHttpTimeout(QString url)
{
    mHttpTimeoutFunc(url);
}

void ServerSequence::onHttpError(QString url, QNetworkReply::NetworkError error)
{
    mHttpErrorFunc(url, error);
}

// ---------------------------------------------------------------------------
// Versions

void ServerSequence::getAppVersion()
{
    requestVersion(VersionCheck::Sequence);
}

void ServerSequence::checkNewestAppVersion()
{
    requestVersion(VersionCheck::User);
}

void ServerSequence::onCheckVersion()
{
    qCDebug(lcMainWindow) << "onCheckVersion";
    requestVersion(VersionCheck::Periodic);
}

void ServerSequence::recvUpdataSignalNoUpdata()
{
    mCheckVersionTimer->stop();
}

void ServerSequence::requestVersion(VersionCheck check)
{
    HttpRequest::TimeoutFunc onTimeout = mHttpTimeoutFunc;
    HttpRequest::ErrorFunc onError = mHttpErrorFunc;
    // The update dialog waits for the user's answer: a failure is reported once,
    // by whichever callback brings it (a time-out is followed by its error).
    std::function<void()> failed = [] {};
    if (check == VersionCheck::Sequence) {
        onTimeout = stepTimeout(&HttpStatus::appVersion);
        onError = stepError(&HttpStatus::appVersion);
    } else if (check == VersionCheck::User) {
        auto reported = std::make_shared<bool>(false);
        failed = [this, reported] {
            if (!*reported) {
                *reported = true;
                emit signalAppVersionFailed();
            }
        };
        onTimeout = whileAlive(this, [this, failed](QString url) {
            onHttpTimeout(url);
            failed();
        });
        onError = whileAlive(this, [this, failed](QString url, QNetworkReply::NetworkError error) {
            onHttpError(url, error);
            failed();
        });
    }
    mHttpManager->getAppVersion(whileAlive(this,
                                           [this, check, failed](bool ok, VersionInfo info) {
                                               if (!onVersionAnswer(check, ok, info))
                                                   failed();
                                           }),
                                onTimeout, onError);
}

bool ServerSequence::onVersionAnswer(VersionCheck check, bool ok, const VersionInfo &info)
{
    // The periodic check stands outside the sequence and tells only of a newer version.
    const bool periodic = check == VersionCheck::Periodic;
    if (periodic && ok)
        onServerAnswered();
    if (periodic ? !ok : !recordStepAnswer(&HttpStatus::appVersion, ok))
        return false;
    qCDebug(lcMainWindow) << "newest version:" << TextUtils::logExcerpt(info.version);
    if (!periodic) {
        emit signalAppVersion(info);
        if (mUserPreferences->checkUpdate == 0)
            return true;
    } else if (TextUtils::isEmpty(info.version)) {
        return true;
    } else if (!TextUtils::equals(info.version, APP_VERSION)) {
        // The update dialog downloads the version it holds: it must be the one shown.
        emit signalAppVersion(info);
    }
    if (!TextUtils::equals(info.version, APP_VERSION))
        showVersionAnswer(info);
    else if (check == VersionCheck::User)
        mView->setUpdateView(0);
    return true;
}

void ServerSequence::showVersionAnswer(const VersionInfo &info)
{
    mView->setDiscoverNewestVersionInfo(UpdatePresenter::versionNotes(info));
    mView->setUpdateView(1);
}

// ---------------------------------------------------------------------------
// The other steps

void ServerSequence::getDeviceList()
{
    mHttpManager->getDeviceInfoList(whileAlive(this, [this](bool ok, QList<DeviceInfo> list) {
                                        if (recordStepAnswer(&HttpStatus::deviceList, ok))
                                            emit signalDeviceInfoList(list);
                                    }),
                                    stepTimeout(&HttpStatus::deviceList), stepError(&HttpStatus::deviceList));
}

void ServerSequence::getDeviceOpenTime()
{
    qCDebug(lcMainWindow) << "getDeviceOpenTime";
    if (!mIsInternet || !serverConfigured()) {
        emit signalDeviceOpenTimeUnanswered();
        return;
    }
    // One request at a time: the supervision asks on every tick until the delay is known.
    if (mIsOpenDelayAsked)
        return;
    mIsOpenDelayAsked = true;
    // Without an answer the device would never open: a failed request hands
    // over to the stored delay until an answer comes.
    auto fallBack = [this] {
        mIsOpenDelayAsked = false;
        emit signalDeviceOpenTimeUnanswered();
    };
    const HttpRequest::TimeoutFunc onTimeout = stepTimeout(&HttpStatus::deviceOpenTime);
    const HttpRequest::ErrorFunc onError = stepError(&HttpStatus::deviceOpenTime);
    mHttpManager->getDeviceOpenTime(whileAlive(this,
                                               [this](bool ok, DeviceOpenTime openTime) {
                                                   mIsOpenDelayAsked = false;
                                                   if (recordStepAnswer(&HttpStatus::deviceOpenTime, ok))
                                                       emit signalDeviceOpenTime(openTime);
                                                   else
                                                       emit signalDeviceOpenTimeUnanswered();
                                               }),
                                    whileAlive(this,
                                               [onTimeout, fallBack](QString url) {
                                                   onTimeout(url);
                                                   fallBack();
                                               }),
                                    whileAlive(this, [onError, fallBack](QString url, QNetworkReply::NetworkError error) {
                                        onError(url, error);
                                        fallBack();
                                    }));
}

void ServerSequence::registerDevice()
{
    if (mDevice->remoteFlashID == kZeroFlashId) {
        mHttpStatus.registerDevice.answered = true;
        return;
    }
    mHttpManager->registerDevice(*mDevice, whileAlive(this, [this](bool ok, Device device) {
                                     if (!recordStepAnswer(&HttpStatus::registerDevice, ok)) {
                                         qCDebug(lcMainWindow) << "登录失败...";
                                         return;
                                     }
                                     // Two texts of the server: one line's share each.
                                     constexpr int share = TextUtils::kLogExcerptBytes / 2;
                                     qCDebug(lcMainWindow) << "登录成功..." << TextUtils::logExcerpt(device.dongleFlashID, share)
                                                           << TextUtils::logExcerpt(device.remoteFlashID, share);
                                     mDevice->id = device.id;
                                     mDeviceRecord.device = device.id;
                                     mDeviceRecord.dongleFlashID = mDevice->dongleFlashID;
                                     mDeviceRecord.remoteFlashID = mDevice->remoteFlashID;
                                     mDeviceRecord.ip = mIpInfo.id;
                                     mDeviceRecord.systemVersion = QSysInfo::prettyProductName() + QLatin1Char('(')
                                                                   + QSysInfo::kernelVersion() + QLatin1Char(')');
                                 }),
                                 stepTimeout(&HttpStatus::registerDevice), stepError(&HttpStatus::registerDevice));
}

void ServerSequence::getDirectUIList()
{
    mHttpManager->getDirectUIList(whileAlive(this, [this](bool ok, QList<DirectUI> list) {
                                      if (!recordStepAnswer(&HttpStatus::directUIList, ok))
                                          return;
                                      mDirectUIList = list;
                                      emit signalDirectUIsToInput(list);
                                  }),
                                  stepTimeout(&HttpStatus::directUIList), stepError(&HttpStatus::directUIList));
}

// ---------------------------------------------------------------------------
// Pictures

QString ServerSequence::imageCachePath(const QString &imageName)
{
    const QString fileName = QFileInfo(imageName).fileName();
    const bool plain = !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
                       && std::none_of(fileName.cbegin(), fileName.cend(),
                                       [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!plain)
        return QString();
    // A Base64 "/" would name a subfolder; "_" keeps every picture in the folder.
    QString name = TextUtils::base64Encode(fileName);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The download is written beside it first, under the name and ".XXXXXX".
    if (name.size() + 7 > longestFileName(folder))
        return QString();
    return folder + QLatin1Char('/') + name;
}

void ServerSequence::showDevicePictures(const DeviceInfo &model)
{
    checkHomeImage(model.homeImage);
    checkExplainImage(model.explainImage);
    checkNavImage(model.navImage);
}

void ServerSequence::checkHomeImage(const QString &image)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkHomeImage():" << TextUtils::logExcerpt(image);
    // A name that cannot be stored counts as none.
    if (image.isEmpty() || !showImage(image, &MainWindowView::setHomeImage, &ServerSequence::downloadHomeImage))
        mView->setDefaultHomeImage();
}

void ServerSequence::checkExplainImage(const QString &image)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkExplainImage():" << TextUtils::logExcerpt(image);
    if (!image.isEmpty())
        showImage(image, &MainWindowView::setExplainImage, &ServerSequence::downloadExplainImage);
}

void ServerSequence::checkNavImage(const QString &image)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkNavImage():" << TextUtils::logExcerpt(image);
    if (!image.isEmpty())
        showImage(image, &MainWindowView::setNavImage, &ServerSequence::downloadNavImage);
}

bool ServerSequence::showImage(const QString &image, ImageSetter show, ImageDownload download)
{
    const QString path = imageCachePath(image);
    if (path.isEmpty()) {
        qCWarning(lcMainWindow) << "picture name refused, it cannot name a file:" << TextUtils::logExcerpt(image);
        return false;
    }
    if (QFile::exists(path))
        (mView->*show)(path);
    else
        (this->*download)(image, path);
    return true;
}

void ServerSequence::downloadImage(const QString &image, const QString &path, ImageSetter show)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    mHttpManager->downloadImage(image, path, whileAlive(this, [this, show](bool ok, QString filePath) {
                                    if (ok)
                                        (mView->*show)(filePath);
                                }),
                                mHttpErrorFunc);
}

void ServerSequence::downloadHomeImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setHomeImage);
}

void ServerSequence::downloadExplainImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setExplainImage);
}

void ServerSequence::downloadNavImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setNavImage);
}

// ---------------------------------------------------------------------------
// Calls outside the sequence

void ServerSequence::onTimerHeartbeat()
{
    if (!mIsInternet)
        return;
    mHttpManager->heartbeat(mDeviceRecord, [](bool, DeviceRecord) {}, mHttpTimeoutFunc,
                            [](QString, QNetworkReply::NetworkError) {});
}

void ServerSequence::getIpAddress()
{
    qCDebug(lcMainWindow) << "getIpAddress";
    mHttpManager->getIpAddress(whileAlive(this, [this](bool ok, QString ip) {
                                   qCDebug(lcMainWindow) << "getIpAddress:" << ok << ", ip:" << TextUtils::logExcerpt(ip);
                                   if (!ok) {
                                       mIpAddress.clear();
                                       mHttpStatus.ipAddress.requested = false;
                                       return;
                                   }
                                   if (TextUtils::isEmpty(ip))
                                       return;
                                   mIpAddress = ip;
                                   mHttpStatus.ipAddress.answered = true;
                               }),
                               mHttpTimeoutFunc, mHttpErrorFunc);
}

void ServerSequence::getIpInfo()
{
    qCDebug(lcMainWindow) << "getIpInfo";
    mHttpManager->getIpInfo(mIpAddress, whileAlive(this, [this](bool ok, IpInfo info) {
                                qCDebug(lcMainWindow) << "getIpInfo:" << ok;
                                if (!ok) {
                                    mHttpStatus.ipInfo.requested = false;
                                    return;
                                }
                                mHttpStatus.ipInfo.answered = true;
                                mIpInfo = info;
                            }),
                            mHttpTimeoutFunc, mHttpErrorFunc);
}

void ServerSequence::uploadIpInfo()
{
    qCDebug(lcMainWindow) << "uploadIpInfo";
    mHttpManager->uploadIpInfo(mIpInfo, whileAlive(this, [this](bool ok, IpInfo info) {
                                   qCDebug(lcMainWindow) << "uploadIpInfo :" << ok << TextUtils::logExcerpt(info.ip) << info.id;
                                   if (!ok) {
                                       mHttpStatus.uploadIpInfo.requested = false;
                                       return;
                                   }
                                   mIpInfo = info;
                                   qCDebug(lcMainWindow) << "info.id:" << info.id;
                                   mHttpStatus.uploadIpInfo.answered = true;
                                   emit signalLocalIpId(info.id);
                                   mUserPreferences->saveIpAddress = 1;
                               }),
                               mHttpTimeoutFunc, mHttpErrorFunc);
}

void ServerSequence::getCalendarPhrases()
{
    mHttpManager->getCalendarPhrases(whileAlive(this, [this](bool ok, CalendarPhrases phrases) {
                                         if (!ok) {
                                             mHttpStatus.calendarPhrases.requested = false;
                                             return;
                                         }
                                         if (mUserPreferences->calendarPhrases != 0)
                                             mView->showCalendarPhrases(phrases);
                                         mHttpStatus.calendarPhrases.answered = true;
                                     }),
                                     mHttpTimeoutFunc, mHttpErrorFunc);
}
