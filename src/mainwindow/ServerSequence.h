#pragma once

#include "app/UserPreferences.h"
#include "mainwindow/PresenterIntervals.h"
#include "server/DeviceInfo.h"
#include "server/DeviceOpenTime.h"
#include "server/DeviceRecord.h"
#include "server/DirectUI.h"
#include "server/HttpRequest.h"
#include "server/IpInfo.h"
#include "server/VersionInfo.h"

#include <QList>
#include <QObject>
#include <QString>

struct Device;
class HttpManager;
class MainWindowView;
class QTimer;

// The maker's server as the main presenter uses it: the start-up request
// sequence (version, device models, device-open delay, then, once the device is
// ready, its registration and the application list), retried later and later
// while the server fails or gives answers a step cannot use; the user's and
// the periodic version checks; the device model's pictures; and the smaller
// calls (heartbeat, address, daily phrase). One tick of the sequence timer
// sends at most one step.
class ServerSequence : public QObject
{
    Q_OBJECT
public:
    // `device` is the registration record: the supervision fills it, the
    // registration sends it and gives it the server's id. `preferences` is the
    // presenter's settings record.
    ServerSequence(MainWindowView *view, UserPreferences *preferences, Device *device,
                   const PresenterIntervals &intervals, QObject *parent);

    // The cache file of a device picture: the data folder and the Base64 text of
    // the name's last path component, "/" written as "_". Empty when that
    // component is no plain file name (empty, "." or "..", control characters)
    // or its file name would be too long for the folder's file system.
    static QString imageCachePath(const QString &imageName);

signals:
    void signalAppVersion(VersionInfo vi);
    // The user's version check failed or timed out.
    void signalAppVersionFailed();
    void signalLocalIpId(int id);
    void signalDirectUIsToInput(QList<DirectUI> directUIs);
    void signalDeviceInfoList(QList<DeviceInfo> list);
    void signalDeviceOpenTime(DeviceOpenTime openTime);
    // No delay came from the server (no network, none configured, a failure).
    void signalDeviceOpenTimeUnanswered();

public slots:
    // Network up: the sequence goes on; down: the registration is due again.
    void setNetworkAvailable(bool available);
    // The registration and the application list wait for this.
    void onDeviceReady();
    void setVersionCheckEnabled(bool enable);

    void onTimerHttpController();
    void getAppVersion();
    void getDeviceList();
    void getDeviceOpenTime();
    void registerDevice();
    void getDirectUIList();
    void checkNewestAppVersion();
    void onCheckVersion();
    void recvUpdataSignalNoUpdata();
    // The three pictures of a device model: cached, else downloaded.
    void showDevicePictures(const DeviceInfo &model);
    void checkHomeImage(const QString &image);
    void checkExplainImage(const QString &image);
    void checkNavImage(const QString &image);
    void downloadHomeImage(QString image, QString path);
    void downloadExplainImage(QString image, QString path);
    void downloadNavImage(QString image, QString path);
    void onHttpTimeout(QString url);
    void onHttpError(QString url, QNetworkReply::NetworkError error);
    void onTimerHeartbeat();
    void getIpAddress();
    void getIpInfo();
    void uploadIpInfo();
    void getCalendarPhrases();

private:
    // Progress of one step of the sequence.
    struct RequestState {
        bool requested = false;
        bool answered = false;
    };
    struct HttpStatus {
        RequestState appVersion;
        RequestState deviceList;
        RequestState deviceOpenTime;
        RequestState ipAddress;
        RequestState ipInfo;
        RequestState uploadIpInfo;
        RequestState registerDevice;
        RequestState calendarPhrases;
        RequestState directUIList;
    };
    using Step = RequestState HttpStatus::*;
    // Who asked for the newest version.
    enum class VersionCheck { Sequence, User, Periodic };

    // Asks ServiceConfig, which logs a missing address once.
    bool serverConfigured() const;
    // The sequence's next tick at its usual interval, unless a later retry is due already.
    void continueServerSequence();
    // The next tick after a failure: later each time.
    void retryServerLater();
    // A good answer of the server: retries are no longer put off.
    void onServerAnswered();
    // A step's answer; false (and the step sent again later) when it failed.
    bool recordStepAnswer(Step step, bool ok);
    // A step failed: no server, a time-out, an HTTP error status, or an answer
    // it cannot use (a server in trouble answers at once, again and again).
    // It is sent again later each time. No step: a call outside the sequence
    // failed, and the first unanswered start-up step is sent again.
    void onStepUnanswered(Step step);
    // appVersion, deviceList or deviceOpenTime; nullptr once all three are answered.
    Step firstUnansweredStartStep() const;
    // The time-out and error callbacks of a step, or (nullptr) the shared ones
    // of the calls outside the sequence: logged, and the step is sent again.
    HttpRequest::TimeoutFunc stepTimeout(Step step);
    HttpRequest::ErrorFunc stepError(Step step);
    void requestVersion(VersionCheck check);
    // False when the answer counts as a failure.
    bool onVersionAnswer(VersionCheck check, bool ok, const VersionInfo &info);
    void showVersionAnswer(const VersionInfo &info);
    using ImageSetter = void (MainWindowView::*)(QString);
    using ImageDownload = void (ServerSequence::*)(QString, QString);
    // False (logged) when the name cannot name a cache file.
    bool showImage(const QString &image, ImageSetter show, ImageDownload download);
    void downloadImage(const QString &image, const QString &path, ImageSetter show);

    MainWindowView *mView = nullptr;
    UserPreferences *mUserPreferences = nullptr;
    Device *mDevice = nullptr;
    PresenterIntervals mIntervals;
    HttpManager *mHttpManager = nullptr;
    HttpRequest::TimeoutFunc mHttpTimeoutFunc;
    HttpRequest::ErrorFunc mHttpErrorFunc;
    HttpStatus mHttpStatus;
    QTimer *mHttpControllerTimer = nullptr;
    QTimer *mCheckVersionTimer = nullptr;
    QList<DirectUI> mDirectUIList;
    QString mIpAddress;
    IpInfo mIpInfo;
    DeviceRecord mDeviceRecord;
    bool mIsInternet = true;
    bool mIsDeviceReady = false;
    // A device-open delay request is on its way.
    bool mIsOpenDelayAsked = false;
    // The delay before the next request while the server fails; 0 while it answers.
    int mServerRetryMs = 0;
};
