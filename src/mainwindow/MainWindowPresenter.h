#pragma once

#include "app/CommandWord.h"
#include "app/UserPreferences.h"
#include "server/Device.h"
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

#include <atomic>

class CustomTimer;
struct HidDevice;
class DeviceManager;
class HttpManager;
class InternetUtils;
class MainWindowView;
class QTimer;

// What the supervision knows of the device it looks after; zeroed whenever the
// device is lost or its receiver removed.
struct DeviceStatus {
    struct DpiLevel {
        int level = 0;    // DPI level 0 to 2, or a CPI value
        bool isGet = false;
        int setLevel = 0; // wanted: below 3 a level, else a CPI value
    };
    struct Switch {
        bool module = false; // the mouse has the function (not used for lowbatReport)
        bool isGet = false;
        bool status = false;
        bool setStatus = false;
    };

    bool isOpenAttempted = false;
    bool isOpened = false;
    bool isAuthAnswered = false;
    bool isGetDongleFlashID = false;
    bool isGetRemoteFlashID = false;
    bool active = false;
    bool isGetModule = false; // answered and matched to a device model
    bool isGetActive = false;
    bool isCpiFunction = false;
    bool isDelayOpenStarted = false;
    int syncCount = 0;
    int dpiLevelValueCount = 0;
    bool isGetDpiLevelValue = false;
    int bestCpiValue = 0;
    DpiLevel dpiLevel;
    Switch lowbatReport;
    Switch shake;
    Switch lamplight;
    Switch soundEffect;
    int keyType = 0;
};

// The program's controller behind the main window: opens and looks after the
// mouse, keeps its settings in step, turns battery reports into pages, keeps the
// device status list, runs the server request sequence, applies preferences,
// edits command words and keeps the rest reminder. Talks to the window only
// through MainWindowView; everything runs on the GUI thread (the supervision
// timer's thread only posts the step there).
class MainWindowPresenter : public QObject
{
    Q_OBJECT
public:
    // Every interval of the presenter, in one place; tests shorten them before
    // building a presenter.
    struct Intervals {
        int supervisionMs = 600;
        int settingsSyncMs = 600;
        int serverSequenceMs = 100;
        int serverTimeoutMs = 8000;
        // Retries while no server answers: from serverSequenceMs, doubling up to this.
        int serverRetryMaxMs = 300000;
        int versionCheckMs = 1200000;
        int lowbatRemindMs = 1500000;
        int minLowbatRemindMs = 600000;
        int chargeUpTrayMs = 100;
        int restedMs = 900000;
        int warningHintMs = 1000;
        int lowbatBlinkMs = 500;
        int pairingCheckMs = 1000;
        int autoRunRecheckMs = 500;
    };
    static Intervals intervals();
    static void setIntervals(const Intervals &intervals);

    // Ticks without a device after which the no-device status is set again.
    static constexpr int kNoDeviceTicks = 200;

    // Runs initDatas at once; the view's form must be built before.
    explicit MainWindowPresenter(MainWindowView *view);
    // The program never destroys its presenter; tests do, and this stops the
    // supervision thread first.
    ~MainWindowPresenter() override;

    // A copy of the device status list (tests and diagnostics).
    QList<int> errorStatusList() const { return mErrorStatusList; }

signals:
    void signalAppVersion(VersionInfo vi);
    // The user's version check (checkNewestAppVersion) failed or timed out.
    void signalAppVersionFailed();
    void signalLocalIpId(int id);
    void signalGetDeviceInfo(DeviceInfo info);
    void signalLoadUserCommandWord(QList<CommandWord> word);
    void signalDirectUIsToInput(QList<DirectUI> directUIs);
    void signalStartHeartbeat();
    void signalStartDeviceDelayOpen();
    void signalShowBLEGuidanceDialog();
    void signalHideBLEGuidanceDialog();
    void signalStartCheckDeviceConnectionTimer();
    // A device opened and passed authentication: the pairing guide closes
    // unless the user is registering a mouse.
    void signalDeviceAuthenticated();

public slots:
    void onInternetStateChange(bool state);

    // Device supervision.
    void onTimerDeviceController();
    void onTimerDeviceMessage();
    void openDevice();
    void getDeviceOpenTime();
    void onUSBChange(int vid, int pid, bool enable);
    void deviceIn(int vid, int pid);
    void deviceOut(int vid, int pid);
    void deviceInsert(bool state);
    QList<DeviceInfo> getDeviceInfoList();
    DeviceInfo getCurrentDeviceInfo();
    void clearDeviceInfo();

    // Device answers.
    void onDeviceAuthResult(bool success);
    void onDeviceDongleFlashID(QString id);
    void onDeviceRemoteFlashID(QString id);
    void onDeviceMouseActive(bool active);
    void onDeviceModule(int lamplightModule, int shakeModule, int soundEffectModule, int keyType,
                        QString customerCode, int mouseWriedType);
    void onDeviceDpi(int level);
    void onChangeMouseDpiKey(int level);
    void onDeviceDpiLevelValue(int v1, int v2, int v3);
    void onDeviceCpi(int value);
    void onDeviceLowbatReport(bool enable);
    void onDeviceShake(bool enable);
    void onDeviceLamplight(int enable);
    void onDeviceSoundEffect(bool enable);
    void onDeviceAudioVolume(int volume);

    // Battery.
    void onDeviceLowbat();
    void onDeviceMinLowbat();
    void onMouseShutdown();
    void onDevicePowerPlusIn(bool enable);
    void onDeviceBatteryValue(int value);
    void recvLowbatSignalNoLongerRemind();
    void recvMinLowbatSignalNoLongerRemind();
    void onGetPlugIn();
    void onChrgeUpSysTrayAnimation();

    // Device status list.
    void addErrorStatus(int status);
    void removeErrorStatus(int status);

    // Server request sequence.
    void onTimerHttpController();
    void getAppVersion();
    void getDeviceList();
    void registerDevice();
    void getDirectUIList();
    void checkNewestAppVersion();
    void onCheckVersion();
    void recvUpdataSignalNoUpdata();
    void checkHomeImage();
    void checkExplainImage();
    void checkNavImage();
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
    bool isExplainIsEmpty();
    bool isPaddleWords();

    // Preferences and settings.
    void onPreferencesChange(UserPreferences references);
    void onComboChangeDictationLanguage(int index);
    void onComboChangeTranslateTarLanguage(int index);
    void onComboChangeTextTranslateLanguage(int index);
    void onComboChangeTranslateSrcLanguage(int index);
    void onCheckVoiceTranslateMode(bool enable);
    void onCheckTextTranslateMode(bool enable);
    void onCheckCalendarPhrasesOnOff(bool enable);
    void onCheckUpdateHintOnOff(bool enable);
    void onCheckAutoRunOnOff(bool enable);
    void onRadioSelectDpi0(bool checked);
    void onRadioSelectDpi1(bool checked);
    void onRadioSelectDpi2(bool checked);
    void onRadioSelectDpi3(bool checked);
    void onCheckLowbatReport(bool checked);
    void onCheckShake(bool checked);
    void onCheckLamplight(bool checked);
    void onCheckSoundEffect(bool checked);
    void onPreferenceSettingCheckBoxClick(bool checked);
    void onPreferenceSettingRadioButtonClickSend(bool checked);
    void onPreferenceSettingRadioButtonAutoSend(bool checked);
    void onPreferenceSettingCheckBoxEnterKeySend(bool checked);
    void onPreferenceSettingCheckBoxSpaceKeySend(bool checked);
    void onPreferenceSettingCheckBoxDelAllSign(bool checked);
    void hide();
    bool isAppAutoRun();
    void recvMenuSignalIntoMainView(int index);
    void recvMenuSignalIntoHelpView();
    void onUpdateWords();
    void onIntoMainWindow();
    void onKeyEvent(int key, int status);

    // Command words.
    void loadUserCommand();
    QList<CommandWord> getCommandWords();
    void getCurrentEditCommandId(int index);
    void setShortcutList(QList<int> keys);
    int onAddCommandButtonSumbit();
    int onEditCommandButtonSumbit();
    void onButtonDeleteCommand();
    void showDesktopFile();
    void showDesktopFolder();
    void showApplicationsFile();
    void showDocumentFile();
    QString buildShortcut(QList<int> keys);
    int getWinKey(int qtKey);

    // Rest reminder.
    void setWorkTime(int ms);
    void setRestEnable(bool enable);

public:
    // The cache file of a device picture: the data folder and the Base64 text of
    // the name's last path component, "/" written as "_".
    static QString imageCachePath(const QString &imageName);

private:
    // Progress of one step of the server request sequence.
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
    struct DeviceState {
        bool insert = false;       // a receiver counts as plugged in
        bool insertChange = false; // a plug or removal not yet acted on
    };
    using Step = RequestState HttpStatus::*;

    void initDatas();
    // Called on the supervision thread: hands one step to the GUI thread unless
    // one is still waiting there. Never waits for the GUI thread.
    void postSupervisionStep();
    void storePreferences();
    // One switch of the preferences, stored.
    void storeSetting(int UserPreferences::*field, bool on);
    void onDeviceOpenTimeAnswer(bool ok, const DeviceOpenTime &openTime);
    // The delay when the server gives none: the stored preference.
    void useStoredOpenDelay();
    bool openReceiverBySavedIds(const QList<HidDevice> &devices);
    bool openReceiverByModels(const QList<HidDevice> &devices);
    // Opens the first enumerated interface with these ids and marks the receiver open.
    bool openReceiver(const QList<HidDevice> &devices, int vid, int pid);
    void checkRadioOfLevel(int level);
    // The user's resolution: a DPI level below 3, else a CPI value; stored, and sent by the sync.
    void selectResolution(int levelOrCpi);
    // Vibration (0), lamplight (1) and sound effect (2).
    DeviceStatus::Switch &switchOf(int function);
    // Asks the mouse for a switch it has not answered, or sets one that differs
    // from the wanted state; false when nothing needed sending.
    bool requestSwitch(int function);
    void rearmFirstStartStep(bool noServer);
    // Asks ServiceConfig, which logs a missing address once.
    bool serverConfigured() const;
    // The sequence's next tick at its usual interval, unless a later retry is due already.
    void continueServerSequence();
    // The next tick after a failure for want of a server: later each time.
    void retryServerLater();
    // A step's answer; false (and the step sent again) when it failed.
    bool recordStepAnswer(Step step, bool ok);
    // A step's request failed or timed out.
    void onStepUnanswered(Step step, bool noServer);
    // Connection refused, host not found, time-out and the like.
    static bool isNoServer(QNetworkReply::NetworkError error);
    // The time-out and error callbacks of a step: logged as the shared ones,
    // and that step is sent again.
    HttpRequest::TimeoutFunc stepTimeout(Step step);
    HttpRequest::ErrorFunc stepError(Step step);
    using ViewCheck = void (MainWindowView::*)(bool);
    // A switch's answer: the mouse's state, and on the first answer the wanted state and the view.
    void recordSwitchAnswer(DeviceStatus::Switch &sw, bool status, ViewCheck onOff, ViewCheck statusIcon);
    using ImageSetter = void (MainWindowView::*)(QString);
    using ImageDownload = void (MainWindowPresenter::*)(QString, QString);
    // The cached picture, else a download that shows it once written.
    void showImage(const QString &image, ImageSetter show, ImageDownload download);
    void downloadImage(const QString &image, const QString &path, ImageSetter show);
    void warnCommand(bool editPage, const QString &text);
    int submitCommand(bool editPage);
    void pickPath(bool folder, const QString &startFolder, const QString &filter);
    void setAddOrEditContent(const QString &path);
    void showVersionAnswer(const VersionInfo &info);
    void stopTimer(QTimer *timer);
    // The supervision and the settings sync run only while they have something
    // to ask or to set; answers and the user's changes wake them.
    void wakeSupervision();
    void pauseSupervisionIfWatched();
    bool settingsUnconfirmed();
    void wakeSettingsSync();
    void onDeviceWork();
    void stopLowbatGuardsAndBlink();
    void onRestActivity();

    MainWindowView *mView = nullptr;
    Intervals mIntervals;
    HttpManager *mHttpManager = nullptr;
    HttpRequest::TimeoutFunc mHttpTimeoutFunc;
    HttpRequest::ErrorFunc mHttpErrorFunc;
    DeviceManager *mDeviceManager = nullptr;
    InternetUtils *mInternetUtils = nullptr;
    UserPreferences mUserPreferences;
    QList<DeviceInfo> mDeviceInfoList;
    DeviceInfo mCurDevInf;
    QList<DirectUI> mDirectUIList;
    DeviceOpenTime mDeviceOpenTime;
    DeviceStatus mDeviceStatus;
    HttpStatus mHttpStatus;
    CustomTimer *mDeviceControllerTimer = nullptr;
    QTimer *mDeviceMessageTimer = nullptr;
    QTimer *mHttpControllerTimer = nullptr;
    QTimer *mCheckVersionTimer = nullptr;
    QString mIpAddress;
    IpInfo mIpInfo;
    QList<CommandWord> mCommandWords;
    bool mIsLowbatNoLongerRemind = false;
    bool mIsMinLowbatNoLongerRemind = false;
    QTimer *mLowbatRemindTimer = nullptr;
    QTimer *mMinLowbatRemindTimer = nullptr;
    QTimer *mDelayOpenDeviceTimer = nullptr;
    bool mIsInternet = false;
    bool mIsDeviceReady = false;
    DeviceRecord mDeviceRecord;
    Device mDevice;
    bool mIsPowerPlugIn = false;
    bool mIsLowbat = false;
    bool mIsMinLowbat = false;
    bool mIsShutdown = false;
    QTimer *mChargeUpTrayTimer = nullptr;
    int mChargeUpTrayFrame = 0;
    QList<int> mErrorStatusList;
    DeviceState mDeviceState;
    int mRiseBaseValue = 0;
    bool mIsRiseCheck = false;
    int mChargeRefValue = 0;
    int mChargeSampleCount = 0;
    QTimer *mRestedTimer = nullptr;
    QTimer *mWorkTimer = nullptr;
    QTimer *mCheckDeviceConnectionTimer = nullptr;
    bool mIsBLEGuidanceShown = false;
    int mNoDeviceCount = 0;
    bool isShowPowerHint = false;
    CommandWord mEditCommandWord;
    QList<int> mShortcutList;
    QTimer *mWarningHintTimer = nullptr;
    QTimer *mLowbatBlinkTimer = nullptr;
    bool mIsLowbatBlinkOn = false;
    bool mIsBLETried = false;

    // After a removal no attempt is made until a receiver of the current device
    // or of a server model is plugged in again.
    bool mIsWaitingForPlug = false;
    // The edit page's field captured a combination since the page opened.
    bool mIsEditShortcutCaptured = false;
    bool mIsQuitting = false;
    // The open device is the Bluetooth LE mouse, not a receiver.
    bool mIsBLEOpened = false;
    // A device-open delay request is on its way.
    bool mIsOpenDelayAsked = false;
    // The delay before the next request while no server answers; 0 while it does.
    int mServerRetryMs = 0;
    // A Bluetooth LE open was asked for and its connect-state report has not come.
    bool mIsBLEAttemptPending = false;
    // Whether the last attempt found server models: "device info is empty" is
    // logged when that changes to none, not on every attempt.
    bool mSawModels = true;
    // A supervision step is posted to the GUI thread and has not run yet.
    std::atomic_bool mStepQueued{false};
};
