#include "mainwindow/MainWindowPresenter.h"
#include "app/NamedTimer.h"

#include "app/Constants.h"
#include "app/CustomTimer.h"
#include "app/DBManager.h"
#include "app/InternetUtils.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "device/AudioRecorder.h"
#include "device/DeviceManager.h"
#include "device/HidDevice.h"
#include "device/HookManager.h"
#include "device/RecordManager.h"
#include "dialogs/BLEConnectedDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/USBChangeMessageDialog.h"
#include "dialogs/UpdatePresenter.h"
#include "mainwindow/FilePicker.h"
#include "mainwindow/MainWindowView.h"
#include "platform/AppAutoRunUtils.h"
#include "platform/WinUtils.h"
#include "server/HttpManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableWidgetItem>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

MainWindowPresenter::Intervals sIntervals;

// The four dictation languages are the first rows of speech_languages.
constexpr int kDictationLanguageCount = 4;

const QString kZeroFlashId = QStringLiteral("0000000000000000");

// Wraps a callback that must not run once its presenter is gone: server
// answers and time-outs may arrive after a test has destroyed it.
template <typename F>
auto whileAlive(QObject *owner, F function)
{
    QPointer<QObject> alive(owner);
    return [alive, function](auto &&...args) {
        if (alive)
            function(std::forward<decltype(args)>(args)...);
    };
}

// A vendor or product id as the server writes it: hexadecimal text; 0 when it is not a number.
int hexId(const QString &text)
{
    return text.toInt(nullptr, 16);
}

// The rest-time combo index of the settings, or -1 when the combo keeps its index.
int restTimeIndex(const UserPreferences &p)
{
    if (p.restRemind == 0)
        return 4;
    const int workTimes[] = {10800000, 9000000, 7200000, 3600000};
    for (int i = 0; i < 4; ++i) {
        if (p.workTime == workTimes[i])
            return i;
    }
    return -1;
}

} // namespace

MainWindowPresenter::Intervals MainWindowPresenter::intervals()
{
    return sIntervals;
}

void MainWindowPresenter::setIntervals(const Intervals &intervals)
{
    sIntervals = intervals;
}

MainWindowPresenter::MainWindowPresenter(MainWindowView *view)
    : QObject(nullptr)
    , mView(view)
{
    initDatas();
}

MainWindowPresenter::~MainWindowPresenter()
{
    if (mDeviceControllerTimer)
        mDeviceControllerTimer->stopAndWait();
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindowPresenter::initDatas()
{
    mIntervals = intervals();
    const Intervals &iv = mIntervals;

    mIsBLETried = false;
    mIsBLEGuidanceShown = false;
    mNoDeviceCount = 0;
    mDeviceOpenTime.id = -1;
    mIsDeviceReady = false;
    mIpAddress = QString();
    mDeviceRecord.appVersion = APP_VERSION;
    mIpInfo.id = 8;
    mIsLowbatNoLongerRemind = false;
    mIsMinLowbatNoLongerRemind = false;
    mIsPowerPlugIn = mIsLowbat = mIsMinLowbat = mIsShutdown = false;
    mIsRiseCheck = false;
    mChargeUpTrayFrame = 0;
    mDeviceStatus = DeviceStatus();
    mHttpStatus = HttpStatus();
    // Set before the first supervision step, which reads it.
    mIsInternet = true;

    mInternetUtils = InternetUtils::getInstance();
    connect(mInternetUtils, &InternetUtils::signalInternetStateChange, this,
            &MainWindowPresenter::onInternetStateChange);

    PreferencesUtils *preferences = PreferencesUtils::getInstance();
    connect(preferences, &PreferencesUtils::signalPreferencesChange, this,
            &MainWindowPresenter::onPreferencesChange);
    onPreferencesChange(preferences->getUserPreferences());
    qCDebug(lcMainWindow) << "MainWindowPresenter->getUserPreferences";

    mDeviceManager = DeviceManager::getInstance();
    connect(mDeviceManager, &DeviceManager::signalBLEDeviceConnectState, this, [this](bool connected, QString uuid) {
        qCDebug(lcMainWindow) << "DeviceManager::signalBLEDeviceConnectState";
        mIsBLEAttemptPending = false;
        if (!connected && !mIsBLETried) {
            // Marked as shown, so the pairing check does not show it again a second
            // later and throw the user back to its first page.
            mIsBLEGuidanceShown = true;
            emit signalShowBLEGuidanceDialog();
        }
        if (connected) {
            qCDebug(lcMainWindow) << "ble connected! uuid:" << uuid;
            emit signalHideBLEGuidanceDialog();
            BLEConnectedDialog::getInstance(nullptr)->showHint();
            mUserPreferences.saveDeviceUuid = uuid;
            storePreferences();
            mDeviceStatus.isOpened = true;
            mIsBLEOpened = true;
            // A Bluetooth LE connection ends a wait for a receiver as well.
            mIsWaitingForPlug = false;
            mView->setDeviceTypeIcon(1);
        }
        mIsBLETried = true;
        wakeSupervision();
    });
    connect(mDeviceManager, &DeviceManager::signalAuthResult, this, &MainWindowPresenter::onDeviceAuthResult);
    connect(mDeviceManager, &DeviceManager::signalDongleFlashID, this, &MainWindowPresenter::onDeviceDongleFlashID);
    connect(mDeviceManager, &DeviceManager::signalRemoteFlashID, this, &MainWindowPresenter::onDeviceRemoteFlashID);
    connect(mDeviceManager, &DeviceManager::signalMouseActive, this, &MainWindowPresenter::onDeviceMouseActive);
    connect(mDeviceManager, &DeviceManager::signalModule, this, &MainWindowPresenter::onDeviceModule);
    connect(mDeviceManager, &DeviceManager::signalDpi, this, &MainWindowPresenter::onDeviceDpi);
    connect(mDeviceManager, &DeviceManager::signalChangeMouseDpiKey, this, &MainWindowPresenter::onChangeMouseDpiKey);
    connect(mDeviceManager, &DeviceManager::signalDpiLevelValue, this, &MainWindowPresenter::onDeviceDpiLevelValue);
    connect(mDeviceManager, &DeviceManager::signalCpi, this, &MainWindowPresenter::onDeviceCpi);
    connect(mDeviceManager, &DeviceManager::signalLamplight, this, &MainWindowPresenter::onDeviceLamplight);
    connect(mDeviceManager, &DeviceManager::signalLowbatReport, this, &MainWindowPresenter::onDeviceLowbatReport);
    connect(mDeviceManager, &DeviceManager::signalLowbat, this, &MainWindowPresenter::onDeviceLowbat);
    connect(mDeviceManager, &DeviceManager::signalMinLowbat, this, &MainWindowPresenter::onDeviceMinLowbat);
    connect(mDeviceManager, &DeviceManager::signalDevicePowerPlugIn, this, &MainWindowPresenter::onDevicePowerPlusIn);
    connect(mDeviceManager, &DeviceManager::signalShake, this, &MainWindowPresenter::onDeviceShake);
    connect(mDeviceManager, &DeviceManager::signalSoundEffect, this, &MainWindowPresenter::onDeviceSoundEffect);
    connect(mDeviceManager, &DeviceManager::signalMouseShutdown, this, &MainWindowPresenter::onMouseShutdown);
    connect(mDeviceManager, &DeviceManager::signalBatteryValue, this, &MainWindowPresenter::onDeviceBatteryValue);
    connect(mDeviceManager, &DeviceManager::signalUSBChange, this, &MainWindowPresenter::onUSBChange);

    connect(AudioRecorder::getInstance(), &AudioRecorder::openStatus, this, [this](int res) {
        if (res == 0)
            addErrorStatus(2);
        else
            removeErrorStatus(2);
    });

    mHttpTimeoutFunc = whileAlive(this, [this](QString url) { onHttpTimeout(url); });
    mHttpErrorFunc = whileAlive(this, [this](QString url, QNetworkReply::NetworkError error) { onHttpError(url, error); });

    mHttpManager = HttpManager::getInstance();
    mHttpManager->setTimeout(iv.serverTimeoutMs);

    mDeviceControllerTimer = new CustomTimer(iv.supervisionMs, [this] { postSupervisionStep(); });
    // A child, so tests find it by name; the destructor stops it before it goes.
    mDeviceControllerTimer->setParent(this);
    mDeviceControllerTimer->setObjectName(QStringLiteral("mDeviceControllerTimer"));
    mDeviceControllerTimer->start();
    // CustomTimer stops every timer at quit; nothing may start this one again after that.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { mIsQuitting = true; });

    // Timers have the presenter as parent so that a presenter a test destroys
    // takes them along; the program's one presenter lives until the end.
    mDeviceMessageTimer = makeNamedTimer(this, "mDeviceMessageTimer", iv.settingsSyncMs, false);
    connect(mDeviceMessageTimer, &QTimer::timeout, this, &MainWindowPresenter::onTimerDeviceMessage);

    mHttpControllerTimer = makeNamedTimer(this, "mHttpControllerTimer", iv.serverSequenceMs, true);
    connect(mHttpControllerTimer, &QTimer::timeout, this, &MainWindowPresenter::onTimerHttpController);

    mCheckVersionTimer = makeNamedTimer(this, "mCheckVersionTimer", iv.versionCheckMs, false);
    connect(mCheckVersionTimer, &QTimer::timeout, this, &MainWindowPresenter::onCheckVersion);

    connect(AppAutoRunUtils::getInstance(), &AppAutoRunUtils::signalChangeAutoRun, this,
            [this](bool) { mView->setCheckAutoRunOnOffChecked(AppAutoRunUtils::getInstance()->isAppAutoRun()); });

    if (mUserPreferences.checkUpdate != 0)
        mCheckVersionTimer->start();

    // Only whether it runs matters: openDevice waits while it does.
    mDelayOpenDeviceTimer = makeNamedTimer(this, "mDelayOpenDeviceTimer", 0, true);
    connect(this, &MainWindowPresenter::signalStartDeviceDelayOpen, mDelayOpenDeviceTimer,
            QOverload<>::of(&QTimer::start));

    mLowbatRemindTimer = makeNamedTimer(this, "mLowbatRemindTimer", iv.lowbatRemindMs, true);
    mMinLowbatRemindTimer = makeNamedTimer(this, "mMinLowbatRemindTimer", iv.minLowbatRemindMs, true);

    mChargeUpTrayTimer = makeNamedTimer(this, "mChargeUpTrayTimer", iv.chargeUpTrayMs, false);
    connect(mChargeUpTrayTimer, &QTimer::timeout, this, &MainWindowPresenter::onChrgeUpSysTrayAnimation);

    mRestedTimer = makeNamedTimer(this, "mRestedTimer", iv.restedMs, true);
    connect(mRestedTimer, &QTimer::timeout, this, [this] {
        if (mUserPreferences.restRemind == 0)
            return;
        qCDebug(lcMainWindow) << "休息好了..";
        mWorkTimer->stop();
    });
    mWorkTimer = makeNamedTimer(this, "mWorkTimer", mUserPreferences.workTime, true);
    connect(mWorkTimer, &QTimer::timeout, this, [this] {
        if (mUserPreferences.restRemind == 0)
            return;
        mView->showRestDialog();
        mWorkTimer->stop();
        mRestedTimer->stop();
    });

    HookManager *hook = HookManager::getInstance();
    hook->startHook();
    connect(hook, &HookManager::signalMouseEvent, this, [this](int, int) { onRestActivity(); });
    connect(hook, &HookManager::signalKeyboardEvent, this, [this](int, int) { onRestActivity(); });

    mDeviceStatus.isCpiFunction = false;
    mView->setVipFunction(false);
    isShowPowerHint = false;
    connect(hook, &HookManager::signalShowTrayPowerValue, this, [this] {
        qCDebug(lcMainWindow) << "=======isShowPowerHint: " << isShowPowerHint;
        isShowPowerHint = !isShowPowerHint;
    });

    mWarningHintTimer = makeNamedTimer(this, "mWarningHintTimer", iv.warningHintMs, true);
    connect(mWarningHintTimer, &QTimer::timeout, this, [this] { mView->closeWarningHint(); });

    mIsLowbatBlinkOn = false;
    mLowbatBlinkTimer = makeNamedTimer(this, "mLowbatBlinkTimer", iv.lowbatBlinkMs, false);
    connect(mLowbatBlinkTimer, &QTimer::timeout, this, [this] {
        mIsLowbatBlinkOn = !mIsLowbatBlinkOn;
        mView->setChargeUpTrayAnimationImage(mIsLowbatBlinkOn ? 3 : 0);
    });

    mIsInternet = true;
    mHttpControllerTimer->start();

    // The pairing guide is made when it is first shown: its pictures take a
    // good part of the start-up, and a receiver user never sees it. Until then
    // there is no guide to close.
    connect(this, &MainWindowPresenter::signalShowBLEGuidanceDialog, this,
            [] { BLEConnentionGuidanceDialog::getInstance(nullptr)->showGuidance(); });
    connect(this, &MainWindowPresenter::signalHideBLEGuidanceDialog, this, [] {
        if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
            guide->close();
    });
    connect(this, &MainWindowPresenter::signalDeviceAuthenticated, this, [] {
        if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
            guide->closeUnlessRegistering();
    });

    mCheckDeviceConnectionTimer = makeNamedTimer(this, "mCheckDeviceConnectionTimer", iv.pairingCheckMs, false);
    connect(mCheckDeviceConnectionTimer, &QTimer::timeout, this, [this] {
        if (mView->isShow() && !mDeviceManager->state() && mIsBLETried && !mIsBLEGuidanceShown) {
            mIsBLEGuidanceShown = true;
            emit signalShowBLEGuidanceDialog();
        }
    });
    connect(this, &MainWindowPresenter::signalStartCheckDeviceConnectionTimer, mCheckDeviceConnectionTimer,
            QOverload<>::of(&QTimer::start));
}

void MainWindowPresenter::onInternetStateChange(bool state)
{
    qCDebug(lcMainWindow) << "onInternetStateChange:" << state;
    if (state) {
        continueServerSequence();
        qCDebug(lcMainWindow) << "1362";
        mIsInternet = true;
        removeErrorStatus(3);
    } else {
        qCDebug(lcMainWindow) << "无网络...";
        mIsInternet = false;
        mHttpStatus.registerDevice = RequestState();
        addErrorStatus(3);
    }
}

void MainWindowPresenter::storePreferences()
{
    PreferencesUtils::getInstance()->setUserPreferences(mUserPreferences);
}

void MainWindowPresenter::storeSetting(int UserPreferences::*field, bool on)
{
    mUserPreferences.*field = on ? 1 : 0;
    storePreferences();
}

void MainWindowPresenter::stopTimer(QTimer *timer)
{
    if (timer->isActive())
        timer->stop();
}

// ---------------------------------------------------------------------------
// Device supervision

// The step's body runs on the GUI thread, where every other user of the
// supervision state runs, so nothing is shared between threads. The timer's
// thread never waits for the GUI thread: at quit CustomTimer waits for it from there.
void MainWindowPresenter::postSupervisionStep()
{
    if (mStepQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mStepQueued = false;
            onTimerDeviceController();
        },
        Qt::QueuedConnection);
}

void MainWindowPresenter::onTimerDeviceController()
{
    DeviceStatus &s = mDeviceStatus;
    if (!s.isOpenAttempted) {
        openDevice();
        return;
    }
    if (!s.isOpened) {
        ++mNoDeviceCount;
        if (mNoDeviceCount > kNoDeviceTicks)
            addErrorStatus(1);
        return;
    }
    if (!mDeviceManager->state()) {
        mDeviceStatus = DeviceStatus();
        addErrorStatus(1);
        return;
    }
    if (!s.isAuthAnswered) {
        qCDebug(lcMainWindow) << "mDeviceStatus.state: " << true;
        mDeviceManager->deviceAuth();
        return;
    }
    if (!s.isGetActive) {
        mDeviceManager->getActive();
        return;
    }
    if (!s.active) {
        // Its next active notice wakes the supervision.
        pauseSupervisionIfWatched();
        return;
    }

    if (!s.isGetModule)
        mDeviceManager->getModule();
    if (!s.isGetDongleFlashID) {
        mDeviceManager->getDongleFlashID();
        return;
    }
    if (!s.isGetRemoteFlashID) {
        mDeviceManager->getRemoteFlashID();
        return;
    }
    if (!s.isGetDpiLevelValue && s.dpiLevelValueCount < 5) {
        mDeviceManager->getDPILevelValue();
        ++s.dpiLevelValueCount;
        return;
    }
    if (!s.dpiLevel.isGet) {
        if (mUserPreferences.dpiValue < 3 || !s.isGetDpiLevelValue)
            mDeviceManager->getDpi();
        else
            mDeviceManager->getCpi();
        return;
    }
    if (!s.lowbatReport.isGet) {
        mDeviceManager->getLowbatReport();
        return;
    }
    if (s.lowbatReport.status != s.lowbatReport.setStatus) {
        mDeviceManager->setLowbatReport(s.lowbatReport.setStatus);
        return;
    }
    for (int function = 0; function < 3; ++function) {
        if (requestSwitch(function))
            return;
    }
    if (!mIsDeviceReady) {
        mIsDeviceReady = true;
        // The registration and the application list wait for the device.
        continueServerSequence();
        wakeSettingsSync();
    }
    if (s.isGetModule)
        pauseSupervisionIfWatched();
}

void MainWindowPresenter::pauseSupervisionIfWatched()
{
    // A receiver's removal is reported by the device link; a Bluetooth LE link
    // that drops is only seen by asking, so that one keeps being asked.
    if (!mIsBLEOpened)
        mDeviceControllerTimer->stopAndWait();
}

void MainWindowPresenter::wakeSupervision()
{
    if (mDeviceControllerTimer && !mIsQuitting && !mDeviceControllerTimer->isActive())
        mDeviceControllerTimer->start();
}

bool MainWindowPresenter::settingsUnconfirmed()
{
    const DeviceStatus &s = mDeviceStatus;
    if (!s.isAuthAnswered || !mDeviceManager->state())
        return false;
    if (!s.isGetModule || !s.isGetActive)
        return true;
    if (!mIsDeviceReady || !s.active)
        return false;
    auto differs = [](const DeviceStatus::Switch &sw) { return !sw.isGet || sw.status != sw.setStatus; };
    if ((!s.isGetDpiLevelValue && s.dpiLevelValueCount < 5) || !s.dpiLevel.isGet
        || s.dpiLevel.level != s.dpiLevel.setLevel || differs(s.lowbatReport))
        return true;
    for (const DeviceStatus::Switch *sw : {&s.shake, &s.lamplight, &s.soundEffect}) {
        if (sw->module && differs(*sw))
            return true;
    }
    return false;
}

void MainWindowPresenter::wakeSettingsSync()
{
    if (!mDeviceMessageTimer->isActive() && settingsUnconfirmed())
        mDeviceMessageTimer->start();
}

void MainWindowPresenter::onDeviceWork()
{
    wakeSupervision();
    wakeSettingsSync();
}

DeviceStatus::Switch &MainWindowPresenter::switchOf(int function)
{
    switch (function) {
    case 0:
        return mDeviceStatus.shake;
    case 1:
        return mDeviceStatus.lamplight;
    default:
        return mDeviceStatus.soundEffect;
    }
}

bool MainWindowPresenter::requestSwitch(int function)
{
    static void (DeviceManager::*const gets[])() = {&DeviceManager::getShake, &DeviceManager::getLamplight,
                                                    &DeviceManager::getSoundEffect};
    static void (DeviceManager::*const sets[])(bool) = {&DeviceManager::setShake, &DeviceManager::setLamplight,
                                                        &DeviceManager::setSoundEffect};
    const DeviceStatus::Switch &sw = switchOf(function);
    if (!sw.module)
        return false;
    if (!sw.isGet) {
        (mDeviceManager->*gets[function])();
        return true;
    }
    if (sw.status != sw.setStatus) {
        (mDeviceManager->*sets[function])(sw.setStatus);
        return true;
    }
    return false;
}

void MainWindowPresenter::openDevice()
{
    if (mDeviceOpenTime.id == -1) {
        getDeviceOpenTime();
        return;
    }
    if (!mDeviceStatus.isDelayOpenStarted) {
        emit signalStartDeviceDelayOpen();
        mDeviceStatus.isDelayOpenStarted = true;
        return;
    }
    if (mIsWaitingForPlug) {
        // The plug wakes the supervision.
        pauseSupervisionIfWatched();
        return;
    }
    if (mDelayOpenDeviceTimer->isActive())
        return;
    if (mDeviceManager->state()) {
        mDeviceStatus.isOpenAttempted = true;
        return;
    }

    const QList<HidDevice> devices = mDeviceManager->enumerateHidDevice();
    if (openReceiverBySavedIds(devices))
        return;
    const bool haveModels = !mDeviceInfoList.isEmpty();
    if (haveModels != mSawModels) {
        mSawModels = haveModels;
        if (!haveModels)
            qCDebug(lcMainWindow) << "device info is empty";
    }
    if (haveModels && openReceiverByModels(devices))
        return;

    // Restarting it on every attempt would keep it from ever running out.
    if (!mCheckDeviceConnectionTimer->isActive())
        emit signalStartCheckDeviceConnectionTimer();
    if (mUserPreferences.saveDeviceUuid.isEmpty()) {
        mIsBLETried = true;
    } else if (!mIsBLEAttemptPending) {
        qCDebug(lcMainWindow) << "mUserPreferences.saveDeviceUuid:" << mUserPreferences.saveDeviceUuid;
        mIsBLEAttemptPending = true;
        mDeviceManager->openBLEDevice(mUserPreferences.saveDeviceUuid);
    }
    if (!mErrorStatusList.contains(1))
        addErrorStatus(1);
    // Without the server's models the attempt is not over: the saved ids and the
    // saved Bluetooth mouse are tried again on the next ticks, until the list arrives.
    if (haveModels)
        mDeviceStatus.isOpenAttempted = true;
}

bool MainWindowPresenter::openReceiverBySavedIds(const QList<HidDevice> &devices)
{
    const int vid = mUserPreferences.saveVid;
    const int pid = mUserPreferences.savePid;
    if (vid < 1 || vid > 65535 || pid < 1 || pid > 65535)
        return false;
    if (!openReceiver(devices, vid, pid))
        return false;
    qCDebug(lcMainWindow) << "open device success!";
    mCurDevInf.vid = QString::number(vid, 16);
    mCurDevInf.pid = QString::number(pid, 16);
    mCurDevInf.customerCode = mUserPreferences.saveCustomerCode;
    mCurDevInf.customerName = mUserPreferences.saveCustomerName;
    mCurDevInf.homeImage = mUserPreferences.saveHomeImage;
    mCurDevInf.explainImage = mUserPreferences.saveExplainImage;
    mCurDevInf.navImage = mUserPreferences.saveNavImage;
    return true;
}

bool MainWindowPresenter::openReceiverByModels(const QList<HidDevice> &devices)
{
    for (const DeviceInfo &model : qAsConst(mDeviceInfoList)) {
        if (model.enable == 0)
            continue;
        if (openReceiver(devices, hexId(model.vid), hexId(model.pid))) {
            mCurDevInf = model;
            return true;
        }
    }
    return false;
}

bool MainWindowPresenter::openReceiver(const QList<HidDevice> &devices, int vid, int pid)
{
    for (const HidDevice &device : devices) {
        if (device.vid != vid || device.pid != pid || !mDeviceManager->openHidDevice(vid, pid))
            continue;
        mDeviceStatus.isOpened = true;
        mIsBLEOpened = false;
        mNoDeviceCount = 0;
        mDeviceState.insert = true;
        removeErrorStatus(1);
        mView->setDeviceTypeIcon(0);
        return true;
    }
    return false;
}

void MainWindowPresenter::getDeviceOpenTime()
{
    qCDebug(lcMainWindow) << "getDeviceOpenTime";
    if (!mIsInternet || !serverConfigured()) {
        useStoredOpenDelay();
        return;
    }
    // One request at a time: the supervision asks on every tick until the delay is known.
    if (mIsOpenDelayAsked)
        return;
    mIsOpenDelayAsked = true;
    // Without an answer the device would never open: a failed request takes
    // the stored delay until an answer comes.
    auto fallBack = [this] {
        mIsOpenDelayAsked = false;
        if (mDeviceOpenTime.id == -1)
            useStoredOpenDelay();
    };
    const HttpRequest::TimeoutFunc onTimeout = stepTimeout(&HttpStatus::deviceOpenTime);
    const HttpRequest::ErrorFunc onError = stepError(&HttpStatus::deviceOpenTime);
    mHttpManager->getDeviceOpenTime(
        whileAlive(this, [this](bool ok, DeviceOpenTime openTime) { onDeviceOpenTimeAnswer(ok, openTime); }),
        whileAlive(this, [onTimeout, fallBack](QString url) {
            onTimeout(url);
            fallBack();
        }),
        whileAlive(this, [onError, fallBack](QString url, QNetworkReply::NetworkError error) {
            onError(url, error);
            fallBack();
        }));
}

void MainWindowPresenter::useStoredOpenDelay()
{
    mDeviceOpenTime.id = 1;
    mDeviceOpenTime.time = mUserPreferences.delayOpenDeviceTime;
    mDelayOpenDeviceTimer->setInterval(mDeviceOpenTime.time);
}

void MainWindowPresenter::onDeviceOpenTimeAnswer(bool ok, const DeviceOpenTime &openTime)
{
    mIsOpenDelayAsked = false;
    if (!recordStepAnswer(&HttpStatus::deviceOpenTime, ok)) {
        if (mDeviceOpenTime.id == -1)
            useStoredOpenDelay();
        return;
    }
    mDeviceOpenTime = openTime;
    mUserPreferences.delayOpenDeviceTime = openTime.time;
    mDelayOpenDeviceTimer->setInterval(openTime.time);
}

void MainWindowPresenter::onTimerDeviceMessage()
{
    DeviceStatus &s = mDeviceStatus;
    if (!mDeviceManager->state()) {
        mDeviceMessageTimer->stop();
        return;
    }
    if (!s.isGetModule) {
        mDeviceManager->getModule();
        return;
    }
    if (!s.isGetActive) {
        mDeviceManager->getActive();
        return;
    }
    if (!mIsDeviceReady) {
        // The supervision wakes it once the device is ready.
        mDeviceMessageTimer->stop();
        return;
    }

    if (s.active) {
        int phase = s.syncCount % 5;
        if (phase == 0) {
            if (!s.isGetDpiLevelValue && s.dpiLevelValueCount < 5) {
                mDeviceManager->getDPILevelValue();
                ++s.dpiLevelValueCount;
                return;
            }
            if (!s.dpiLevel.isGet) {
                if (mUserPreferences.dpiValue >= 3) {
                    if (s.isGetDpiLevelValue)
                        mDeviceManager->getCpi();
                    else
                        mDeviceManager->getDpi();
                    return;
                }
                mDeviceManager->getDpi();
            } else if (s.dpiLevel.level != s.dpiLevel.setLevel) {
                if (s.dpiLevel.setLevel < 3)
                    mDeviceManager->setDpi(s.dpiLevel.setLevel);
                else
                    mDeviceManager->setCpi(s.dpiLevel.setLevel);
            }
        } else if (phase == 1) {
            if (!s.lowbatReport.isGet)
                mDeviceManager->getLowbatReport();
            else if (s.lowbatReport.status != s.lowbatReport.setStatus)
                mDeviceManager->setLowbatReport(s.lowbatReport.setStatus);
        } else {
            // A phase whose function the mouse lacks passes the tick on to the next phase.
            for (; phase <= 4; ++phase) {
                if (switchOf(phase - 2).module) {
                    requestSwitch(phase - 2);
                    break;
                }
            }
        }
    }
    ++s.syncCount;
    // Every setting confirmed: it sleeps until one is changed or reported otherwise.
    if (!settingsUnconfirmed())
        mDeviceMessageTimer->stop();
}

void MainWindowPresenter::onUSBChange(int vid, int pid, bool enable)
{
    qCDebug(lcMainWindow) << "onUSBChange:" << vid << pid << enable;
    if (enable)
        deviceIn(vid, pid);
    else
        deviceOut(vid, pid);
}

void MainWindowPresenter::deviceIn(int vid, int pid)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::deviceIn(int vid, int pid)";
    if (hexId(mCurDevInf.vid) == vid && hexId(mCurDevInf.pid) == pid) {
        deviceInsert(true);
        return;
    }
    for (const DeviceInfo &model : qAsConst(mDeviceInfoList)) {
        if (hexId(model.vid) == vid && hexId(model.pid) == pid) {
            qCDebug(lcMainWindow) << "====device in: " << TextUtils::logExcerpt(model.vid);
            qCDebug(lcMainWindow) << "====:: " << mUserPreferences.saveVid;
            deviceInsert(true);
            return;
        }
    }
}

void MainWindowPresenter::deviceOut(int vid, int pid)
{
    qCDebug(lcMainWindow) << "mCurDevInf.vid: " << TextUtils::logExcerpt(mCurDevInf.vid);
    qCDebug(lcMainWindow) << "mCurDevInf.pid: " << TextUtils::logExcerpt(mCurDevInf.pid);
    if (hexId(mCurDevInf.vid) == vid && hexId(mCurDevInf.pid) == pid)
        deviceInsert(false);
}

void MainWindowPresenter::deviceInsert(bool state)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::deviceInsert(bool state)";
    mNoDeviceCount = 0;
    wakeSupervision();
    if (state) {
        qCDebug(lcMainWindow) << "设备插入";
        if (!mDeviceState.insert) {
            mDeviceState.insert = true;
            mDeviceState.insertChange = true;
        }
        if (mDeviceState.insert && mDeviceState.insertChange) {
            qCDebug(lcMainWindow) << "=====device insert";
            (new USBChangeMessageDialog())->showMessage(true);
            mDeviceState.insertChange = false;
            mDelayOpenDeviceTimer->stop();
            mDelayOpenDeviceTimer->setSingleShot(true);
            mDelayOpenDeviceTimer->start();
            mDeviceStatus.isDelayOpenStarted = true;
            mIsWaitingForPlug = false;
            // A receiver plugged in while no device is open gets an attempt of its
            // own, one delay later; a failed attempt is otherwise never repeated.
            if (!mDeviceStatus.isOpened)
                mDeviceStatus.isOpenAttempted = false;
        }
        return;
    }

    qCDebug(lcMainWindow) << "设备拔出";
    if (mDeviceState.insert) {
        mDeviceState.insertChange = true;
        mDeviceState.insert = false;
    }
    qCDebug(lcMainWindow) << "mDeviceState.insertChange" << mDeviceState.insertChange;
    qCDebug(lcMainWindow) << "mDeviceState.insert" << mDeviceState.insert;
    if (mDeviceState.insertChange && !mDeviceState.insert) {
        qCDebug(lcMainWindow) << "拔出当前设备";
        (new USBChangeMessageDialog())->showMessage(false);
        mDeviceState.insertChange = false;
        addErrorStatus(1);
        mDeviceManager->close();
        mDeviceMessageTimer->stop();
        mDeviceStatus = DeviceStatus();
        mView->setVipFunction(false);
        mView->setExplain(false);
        // The next attempt waits for a plug of this or a server model's receiver.
        mDelayOpenDeviceTimer->stop();
        mIsWaitingForPlug = true;
        mDeviceStatus.isDelayOpenStarted = true;
        RecordManager::getInstance()->destroyRecorder();
    }
}

QList<DeviceInfo> MainWindowPresenter::getDeviceInfoList()
{
    return mDeviceInfoList;
}

DeviceInfo MainWindowPresenter::getCurrentDeviceInfo()
{
    return mCurDevInf;
}

void MainWindowPresenter::clearDeviceInfo()
{
    qCDebug(lcMainWindow) << "clearDeviceInfo";
    mCurDevInf = DeviceInfo();
    mView->setDeviceName(QString());
}

// ---------------------------------------------------------------------------
// Device answers

void MainWindowPresenter::onDeviceAuthResult(bool success)
{
    qCDebug(lcMainWindow) << "onDeviceAuthResult:" << success;
    mDeviceStatus.isAuthAnswered = true;
    if (mIsInternet)
        removeErrorStatus(0);
    mDeviceMessageTimer->start();
    wakeSupervision();
    if (success)
        emit signalDeviceAuthenticated();
}

void MainWindowPresenter::onDeviceDongleFlashID(QString id)
{
    qCDebug(lcMainWindow) << "onDeviceDongleFlashID";
    mDeviceStatus.isGetDongleFlashID = true;
    mDevice.dongleFlashID = id;
    qCDebug(lcMainWindow) << "dongleFlashID:" << mDeviceStatus.isGetDongleFlashID;
}

void MainWindowPresenter::onDeviceRemoteFlashID(QString id)
{
    qCDebug(lcMainWindow) << "onDeviceRemoteFlashID";
    mDeviceStatus.isGetRemoteFlashID = true;
    mDevice.remoteFlashID = id;
    qCDebug(lcMainWindow) << "remoteFlashID:" << mDeviceStatus.isGetRemoteFlashID;
}

void MainWindowPresenter::onDeviceMouseActive(bool active)
{
    qCDebug(lcMainWindow) << "onDeviceMouseActive:" << active;
    mDeviceStatus.isGetActive = true;
    mDeviceStatus.active = active;
    onDeviceWork();
}

void MainWindowPresenter::onDeviceModule(int lamplightModule, int shakeModule, int soundEffectModule, int keyType,
                                         QString customerCode, int mouseWriedType)
{
    Q_UNUSED(mouseWriedType)
    qCDebug(lcMainWindow) << "onDeviceModule lamplight:" << lamplightModule;
    qCDebug(lcMainWindow) << "onDeviceModule shake:" << shakeModule;
    qCDebug(lcMainWindow) << "onDeviceModule soundEffect:" << soundEffectModule;
    qCDebug(lcMainWindow) << "onDeviceModule keyType:" << keyType;
    qCDebug(lcMainWindow) << "onDeviceModule customerCode:" << TextUtils::logExcerpt(customerCode);

    // An unmatched mouse answers on every tick: the preferences are stored and
    // broadcast only when its key type changes.
    if (mUserPreferences.keyType != keyType) {
        mUserPreferences.keyType = keyType;
        storePreferences();
    }

    DeviceStatus &s = mDeviceStatus;
    s.keyType = keyType;
    s.lamplight.module = lamplightModule != 0;
    s.shake.module = shakeModule != 0;
    s.soundEffect.module = soundEffectModule != 0;

    mView->showLamplightModule(lamplightModule);
    mView->setCheckLightingEffectOnOffEnabled(lamplightModule != 0);
    mView->setCheckLightingEffectStatusChecked(lamplightModule != 0);
    mView->setCheckShakeOnOffEnabled(shakeModule != 0);
    mView->setCheckShakeStatusChecked(shakeModule != 0);
    mView->setCheckSoundEffectOnOffEnabled(soundEffectModule != 0);
    mView->setCheckSoundEffectStatusChecked(soundEffectModule != 0);
    mView->setSignalClickModeEnable(keyType == 0);

    mDeviceManager->setLowbatReport(true);
    mView->setExplain(true);

    qCDebug(lcMainWindow) << "mCurDevInf.vid: " << TextUtils::logExcerpt(mCurDevInf.vid);
    qCDebug(lcMainWindow) << "mCurDevInf.pid: " << TextUtils::logExcerpt(mCurDevInf.pid);
    qCDebug(lcMainWindow) << "mCurDevInf.customerCode: " << TextUtils::logExcerpt(mCurDevInf.customerCode);

    if (mIsInternet) {
        qCDebug(lcMainWindow) << "############################mIsInternet";
        const DeviceInfo *match = nullptr;
        for (const DeviceInfo &model : qAsConst(mDeviceInfoList)) {
            if (model.customerCode == customerCode) {
                match = &model;
                break;
            }
        }
        if (!match) {
            qCDebug(lcMainWindow) << "打开设备后无法匹配客户编码????";
            onDeviceWork();
            return;
        }
        // The match has the answer's customer code.
        mCurDevInf = *match;
        mUserPreferences.useIFlySpeech = mCurDevInf.isIFlySpeech != 0;
    } else {
        qCDebug(lcMainWindow) << "############################!mIsInternet";
    }
    // The model in use is remembered, so the next start opens its receiver by the saved ids.
    mUserPreferences.savePid = hexId(mCurDevInf.pid);
    mUserPreferences.saveVid = hexId(mCurDevInf.vid);
    mUserPreferences.saveCustomerCode = mCurDevInf.customerCode;
    mUserPreferences.saveCustomerName = mCurDevInf.customerName;
    mUserPreferences.saveHomeImage = mCurDevInf.homeImage;
    mUserPreferences.saveExplainImage = mCurDevInf.explainImage;
    mUserPreferences.saveNavImage = mCurDevInf.navImage;
    mDevice.customerCode = mCurDevInf.customerCode;
    qCDebug(lcMainWindow) << "mUserPreferences.savePid: " << mUserPreferences.savePid;
    qCDebug(lcMainWindow) << "mUserPreferences.saveVid: " << mUserPreferences.saveVid;
    qCDebug(lcMainWindow) << "mUserPreferences.saveCustomerCode: " << TextUtils::logExcerpt(mUserPreferences.saveCustomerCode);
    storePreferences();
    emit signalGetDeviceInfo(mCurDevInf);
    s.isGetModule = true;
    checkHomeImage();
    checkExplainImage();
    checkNavImage();
    mView->setExplain(true);
    onDeviceWork();
}

void MainWindowPresenter::checkRadioOfLevel(int level)
{
    switch (level) {
    case 0:
        mView->setDeviceRadioLevel1Checked(true);
        break;
    case 1:
        mView->setDeviceRadioLevel2Checked(true);
        break;
    case 2:
        mView->setDeviceRadioLevel0Checked(true);
        break;
    default:
        break;
    }
}

void MainWindowPresenter::onDeviceDpiLevelValue(int v1, int v2, int v3)
{
    qCDebug(lcMainWindow) << "Dpi value: v1:" << v1 << "v2: " << v2 << "v3: " << v3;
    DeviceStatus &s = mDeviceStatus;
    s.isGetDpiLevelValue = true;
    const float mean = (v1 / 1000.0f + v2 / 1200.0f + v3 / 1600.0f) / 3.0f;
    const int width = WinUtils::getInstance()->getScreen().width();
    mView->setCpiValue(int(width / 1.2));
    s.bestCpiValue = int(width / 1.2 * double(mean));
    qCDebug(lcMainWindow) << "====bestCpiValue: " << s.bestCpiValue;
    s.isCpiFunction = true;
    mView->setVipFunction(true);
    onDeviceWork();
}

void MainWindowPresenter::onDeviceDpi(int level)
{
    qCDebug(lcMainWindow) << "onDeviceDpi:" << level;
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = level;
    if (!dpi.isGet) {
        dpi.isGet = true;
        dpi.setLevel = mUserPreferences.dpiValue < 3 ? mUserPreferences.dpiValue : 0;
        qCDebug(lcMainWindow) << "mDeviceStatus.dpiLevel.level000: " << level;
        checkRadioOfLevel(level);
    } else if (level == dpi.setLevel) {
        checkRadioOfLevel(level);
    }
    onDeviceWork();
}

void MainWindowPresenter::onChangeMouseDpiKey(int level)
{
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = level;
    dpi.setLevel = level;
    dpi.isGet = true;
    qCDebug(lcMainWindow) << "onChangeMouseDpiKey: " << level;
    checkRadioOfLevel(level);
    mUserPreferences.dpiValue = level;
    storePreferences();
    onDeviceWork();
}

void MainWindowPresenter::onDeviceCpi(int value)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::onDeviceCpi:" << value;
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = value;
    if (!dpi.isGet) {
        dpi.isGet = true;
        dpi.setLevel = mDeviceStatus.bestCpiValue;
        mView->setDeviceRadioLevel3Checked(true);
    } else if (value == dpi.setLevel) {
        mView->setDeviceRadioLevel3Checked(true);
        mUserPreferences.dpiValue = value;
        storePreferences();
    }
    onDeviceWork();
}

void MainWindowPresenter::onDeviceLowbatReport(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceLowbatReport enable:" << enable;
    qCDebug(lcMainWindow) << "mDeviceStatus.lowbatReport.status: " << enable;
    recordSwitchAnswer(mDeviceStatus.lowbatReport, enable, &MainWindowView::setCheckLowbatOnOffChecked,
                       &MainWindowView::setCheckLowbatStatusChecked);
}

void MainWindowPresenter::onDeviceShake(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceShake enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.shake, enable, &MainWindowView::setCheckShakeOnOffChecked,
                       &MainWindowView::setCheckShakeStatusChecked);
}

void MainWindowPresenter::onDeviceLamplight(int enable)
{
    qCDebug(lcMainWindow) << "onDeviceLamplight enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.lamplight, enable != 0, &MainWindowView::setCheckLightingEffectOnOffChecked,
                       &MainWindowView::setCheckLightingEffectStatusChecked);
}

void MainWindowPresenter::onDeviceSoundEffect(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceSoundEffect enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.soundEffect, enable, &MainWindowView::setCheckSoundEffectOnOffChecked,
                       &MainWindowView::setCheckSoundEffectStatusChecked);
}

void MainWindowPresenter::recordSwitchAnswer(DeviceStatus::Switch &sw, bool status, ViewCheck onOff, ViewCheck statusIcon)
{
    sw.status = status;
    // The first answer since the device opened is also what the user wants, until they change it.
    if (!sw.isGet) {
        sw.setStatus = status;
        sw.isGet = true;
        (mView->*onOff)(status);
        (mView->*statusIcon)(status);
    }
    // An answer that differs from the wanted state is sent again.
    onDeviceWork();
}

void MainWindowPresenter::onDeviceAudioVolume(int volume)
{
    qCDebug(lcMainWindow) << "setAudioVolume: " << volume;
    if (volume == 32)
        return;
    for (int i = 0; i < 10; ++i)
        mDeviceManager->setAudioVolume(32);
}

// ---------------------------------------------------------------------------
// Battery

void MainWindowPresenter::stopLowbatGuardsAndBlink()
{
    stopTimer(mLowbatRemindTimer);
    stopTimer(mMinLowbatRemindTimer);
    stopTimer(mLowbatBlinkTimer);
}

void MainWindowPresenter::onDeviceLowbat()
{
    mIsLowbat = true;
    if (mIsShutdown || mIsMinLowbat || mIsPowerPlugIn || mIsLowbatNoLongerRemind)
        return;
    mIsMinLowbatNoLongerRemind = false;
    if (mLowbatRemindTimer->isActive())
        return;
    stopTimer(mMinLowbatRemindTimer);
    mView->showLowbatView(0);
    mLowbatRemindTimer->start();
    mView->setDeviceEnable(false);
    addErrorStatus(4);
    stopTimer(mLowbatBlinkTimer);
}

void MainWindowPresenter::onDeviceMinLowbat()
{
    mIsMinLowbat = true;
    if (mIsShutdown || mIsPowerPlugIn || mIsMinLowbatNoLongerRemind)
        return;
    mIsLowbatNoLongerRemind = false;
    if (mMinLowbatRemindTimer->isActive())
        return;
    stopTimer(mLowbatRemindTimer);
    mView->showLowbatView(1);
    mMinLowbatRemindTimer->start();
    mView->setDeviceEnable(false);
    removeErrorStatus(4);
    addErrorStatus(5);
    if (!mLowbatBlinkTimer->isActive())
        mLowbatBlinkTimer->start();
}

void MainWindowPresenter::onMouseShutdown()
{
    if (mIsShutdown)
        return;
    mIsShutdown = true;
    mIsLowbatNoLongerRemind = false;
    mIsMinLowbatNoLongerRemind = false;
    stopTimer(mLowbatRemindTimer);
    stopTimer(mMinLowbatRemindTimer);
    removeErrorStatus(4);
    removeErrorStatus(5);
    mView->showLowbatView(2);
}

void MainWindowPresenter::onDevicePowerPlusIn(bool enable)
{
    mIsPowerPlugIn = enable;
    if (!enable || !(mIsLowbat || mIsMinLowbat))
        return;
    mIsLowbat = mIsMinLowbat = mIsShutdown = false;
    mView->showLowbatView(3);
    mView->setDeviceEnable(true);
    removeErrorStatus(4);
    removeErrorStatus(5);
    addErrorStatus(6);
    stopTimer(mLowbatBlinkTimer);
}

void MainWindowPresenter::onDeviceBatteryValue(int value)
{
    if (isShowPowerHint) {
        mView->setVelmoraMessage(QStringLiteral("电量:%1; 音量:%2\nRID:%3\nDID:%4")
                                     .arg(value)
                                     .arg(mView->getCurVolume())
                                     .arg(mDevice.remoteFlashID, mDevice.dongleFlashID));
    }
    if (value > 3600) {
        mIsShutdown = mIsLowbat = mIsMinLowbat = mIsPowerPlugIn = false;
        removeErrorStatus(4);
        removeErrorStatus(5);
        addErrorStatus(mIsInternet ? 0 : 3);
        stopLowbatGuardsAndBlink();
        return;
    }
    if (value <= 3150) {
        if (value > 3000 && mIsShutdown) {
            mIsMinLowbat = false;
            mIsShutdown = false;
        }
    } else {
        if (mIsMinLowbat) {
            mIsMinLowbat = false;
            mIsLowbat = false;
        }
        mIsShutdown = false;
    }
    if ((mIsLowbat || mIsMinLowbat) && !mIsRiseCheck) {
        mIsRiseCheck = true;
        mRiseBaseValue = value;
    }
    if (mIsRiseCheck && value >= mRiseBaseValue + 200) {
        mIsRiseCheck = false;
        mChargeRefValue = value;
        mChargeSampleCount = 0;
        mIsLowbat = mIsMinLowbat = mIsShutdown = false;
        mIsPowerPlugIn = true;
        removeErrorStatus(4);
        removeErrorStatus(5);
        addErrorStatus(mIsInternet ? 0 : 3);
        stopTimer(mLowbatRemindTimer);
        stopTimer(mMinLowbatRemindTimer);
    }
    if (mIsPowerPlugIn) {
        ++mChargeSampleCount;
        if (mChargeSampleCount >= 6) {
            if (value < mChargeRefValue)
                mIsPowerPlugIn = false;
            else
                mChargeRefValue = value;
            mChargeSampleCount = 0;
        }
    }
}

void MainWindowPresenter::recvLowbatSignalNoLongerRemind()
{
    mIsLowbatNoLongerRemind = true;
}

void MainWindowPresenter::recvMinLowbatSignalNoLongerRemind()
{
    mIsMinLowbatNoLongerRemind = true;
}

void MainWindowPresenter::onGetPlugIn()
{
    mDeviceManager->getDevicePowerPlugIn();
}

void MainWindowPresenter::onChrgeUpSysTrayAnimation()
{
    ++mChargeUpTrayFrame;
    mView->setChargeUpTrayAnimationImage(mChargeUpTrayFrame);
    if (mChargeUpTrayFrame > 23)
        mChargeUpTrayFrame = 0;
}

// ---------------------------------------------------------------------------
// Device status list

void MainWindowPresenter::addErrorStatus(int status)
{
    if (!mErrorStatusList.contains(status))
        mErrorStatusList.append(status);
    if (!mErrorStatusList.isEmpty())
        mView->updateSystemTray(mErrorStatusList.last());
}

void MainWindowPresenter::removeErrorStatus(int status)
{
    mErrorStatusList.removeAll(status);
    mView->updateSystemTray(mErrorStatusList.isEmpty() ? 0 : mErrorStatusList.last());
}

// ---------------------------------------------------------------------------
// Server request sequence

void MainWindowPresenter::onTimerHttpController()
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

bool MainWindowPresenter::serverConfigured() const
{
    return ServiceConfig::getInstance().require(QStringLiteral("Server"), {ServiceConfig::ServerUrl});
}

void MainWindowPresenter::continueServerSequence()
{
    // A retry already due later stays where it is.
    if (!mHttpControllerTimer->isActive())
        mHttpControllerTimer->start(mIntervals.serverSequenceMs);
}

void MainWindowPresenter::retryServerLater()
{
    mServerRetryMs = mServerRetryMs == 0 ? mIntervals.serverSequenceMs
                                         : qMin(2 * mServerRetryMs, mIntervals.serverRetryMaxMs);
    qCDebug(lcMainWindow) << "no answer from the server; next request in" << mServerRetryMs << "ms";
    mHttpControllerTimer->start(mServerRetryMs);
}

bool MainWindowPresenter::recordStepAnswer(Step step, bool ok)
{
    // The server answered: retries go back to the usual cadence.
    mServerRetryMs = 0;
    RequestState &state = mHttpStatus.*step;
    if (ok)
        state.answered = true;
    else
        state.requested = false;
    continueServerSequence();
    return ok;
}

bool MainWindowPresenter::isNoServer(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        // OperationCanceledError follows a time-out of ours, which counted already.
        return false;
    }
}

void MainWindowPresenter::onStepUnanswered(Step step, bool noServer)
{
    RequestState &state = mHttpStatus.*step;
    if (state.answered)
        return;
    // Other errors of the registration and the application list are not retried.
    const bool startStep =
        step == &HttpStatus::appVersion || step == &HttpStatus::deviceList || step == &HttpStatus::deviceOpenTime;
    if (!noServer && !startStep)
        return;
    state.requested = false;
    if (noServer)
        retryServerLater();
    else
        continueServerSequence();
}

HttpRequest::TimeoutFunc MainWindowPresenter::stepTimeout(Step step)
{
    return whileAlive(this, [this, step](QString url) {
        qCDebug(lcMainWindow) << "MainWindow::onHttpTimeout:" << HttpRequest::loggable(url);
        onStepUnanswered(step, true);
    });
}

HttpRequest::ErrorFunc MainWindowPresenter::stepError(Step step)
{
    return whileAlive(this, [this, step](QString url, QNetworkReply::NetworkError error) {
        qCDebug(lcMainWindow) << "MainWindow::onHttpError: url:" << HttpRequest::loggable(url) << ", error:" << error;
        onStepUnanswered(step, isNoServer(error));
    });
}

void MainWindowPresenter::showVersionAnswer(const VersionInfo &info)
{
    mView->setDiscoverNewestVersionInfo(UpdatePresenter::versionNotes(info));
    mView->setUpdateView(1);
}

void MainWindowPresenter::getAppVersion()
{
    mHttpManager->getAppVersion(whileAlive(this, [this](bool ok, VersionInfo info) {
                                    if (!recordStepAnswer(&HttpStatus::appVersion, ok))
                                        return;
                                    emit signalAppVersion(info);
                                    if (mUserPreferences.checkUpdate != 0 && !TextUtils::equals(info.version, APP_VERSION))
                                        showVersionAnswer(info);
                                }),
                                stepTimeout(&HttpStatus::appVersion), stepError(&HttpStatus::appVersion));
}

void MainWindowPresenter::getDeviceList()
{
    mHttpManager->getDeviceInfoList(whileAlive(this, [this](bool ok, QList<DeviceInfo> list) {
                                        if (recordStepAnswer(&HttpStatus::deviceList, ok))
                                            mDeviceInfoList = list;
                                    }),
                                    stepTimeout(&HttpStatus::deviceList), stepError(&HttpStatus::deviceList));
}

void MainWindowPresenter::registerDevice()
{
    if (mDevice.remoteFlashID == kZeroFlashId) {
        mHttpStatus.registerDevice.answered = true;
        return;
    }
    mHttpManager->registerDevice(mDevice, whileAlive(this, [this](bool ok, Device device) {
                                     if (!recordStepAnswer(&HttpStatus::registerDevice, ok)) {
                                         qCDebug(lcMainWindow) << "登录失败...";
                                         return;
                                     }
                                     qCDebug(lcMainWindow) << "登录成功..." << TextUtils::logExcerpt(device.dongleFlashID) << TextUtils::logExcerpt(device.remoteFlashID);
                                     mDevice.id = device.id;
                                     mDeviceRecord.device = device.id;
                                     mDeviceRecord.dongleFlashID = mDevice.dongleFlashID;
                                     mDeviceRecord.remoteFlashID = mDevice.remoteFlashID;
                                     mDeviceRecord.ip = mIpInfo.id;
                                     mDeviceRecord.systemVersion = QSysInfo::prettyProductName() + QLatin1Char('(')
                                                                   + QSysInfo::kernelVersion() + QLatin1Char(')');
                                 }),
                                 stepTimeout(&HttpStatus::registerDevice), stepError(&HttpStatus::registerDevice));
}

void MainWindowPresenter::getDirectUIList()
{
    mHttpManager->getDirectUIList(whileAlive(this, [this](bool ok, QList<DirectUI> list) {
                                      if (!recordStepAnswer(&HttpStatus::directUIList, ok))
                                          return;
                                      mDirectUIList = list;
                                      emit signalDirectUIsToInput(list);
                                  }),
                                  stepTimeout(&HttpStatus::directUIList), stepError(&HttpStatus::directUIList));
}

void MainWindowPresenter::checkNewestAppVersion()
{
    // The update dialog waits for this answer: a failure is reported once, by
    // whichever callback brings it (a time-out is followed by its error).
    auto reported = std::make_shared<bool>(false);
    auto failed = [this, reported] {
        if (!*reported) {
            *reported = true;
            emit signalAppVersionFailed();
        }
    };
    mHttpManager->getAppVersion(whileAlive(this, [this, failed](bool ok, VersionInfo info) {
                                    if (!recordStepAnswer(&HttpStatus::appVersion, ok)) {
                                        failed();
                                        return;
                                    }
                                    qCDebug(lcMainWindow) << "MainWindowPresenter::checkNewestAppVersion() newset version:"
                                                          << TextUtils::logExcerpt(info.version);
                                    emit signalAppVersion(info);
                                    if (mUserPreferences.checkUpdate == 0)
                                        return;
                                    if (!TextUtils::equals(info.version, APP_VERSION))
                                        showVersionAnswer(info);
                                    else
                                        mView->setUpdateView(0);
                                }),
                                whileAlive(this, [this, failed](QString url) {
                                    onHttpTimeout(url);
                                    failed();
                                }),
                                whileAlive(this, [this, failed](QString url, QNetworkReply::NetworkError error) {
                                    onHttpError(url, error);
                                    failed();
                                }));
}

void MainWindowPresenter::onCheckVersion()
{
    qCDebug(lcMainWindow) << "onCheckVersion";
    mHttpManager->getAppVersion(whileAlive(this, [this](bool ok, VersionInfo info) {
                                    if (!ok)
                                        return;
                                    qCDebug(lcMainWindow) << "MainWindowPresenter::onCheckVersion() newset version:"
                                                          << TextUtils::logExcerpt(info.version);
                                    if (TextUtils::isEmpty(info.version) || TextUtils::equals(info.version, APP_VERSION))
                                        return;
                                    showVersionAnswer(info);
                                }),
                                mHttpTimeoutFunc, mHttpErrorFunc);
}

void MainWindowPresenter::recvUpdataSignalNoUpdata()
{
    mCheckVersionTimer->stop();
}

QString MainWindowPresenter::imageCachePath(const QString &imageName)
{
    // A Base64 "/" would name a subfolder; "_" keeps every picture in the folder.
    QString name = TextUtils::base64Encode(QFileInfo(imageName).fileName());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + name;
}

void MainWindowPresenter::checkHomeImage()
{
    const QString name = mCurDevInf.homeImage;
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkHomeImage():" << TextUtils::logExcerpt(name);
    if (name.isEmpty())
        mView->setDefaultHomeImage();
    else
        showImage(name, &MainWindowView::setHomeImage, &MainWindowPresenter::downloadHomeImage);
}

void MainWindowPresenter::checkExplainImage()
{
    const QString name = mCurDevInf.explainImage;
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkExplainImage():" << TextUtils::logExcerpt(name);
    if (!name.isEmpty())
        showImage(name, &MainWindowView::setExplainImage, &MainWindowPresenter::downloadExplainImage);
}

void MainWindowPresenter::checkNavImage()
{
    const QString name = mCurDevInf.navImage;
    qCDebug(lcMainWindow) << "MainWindowPresenter::checkNavImage():" << TextUtils::logExcerpt(name);
    if (!name.isEmpty())
        showImage(name, &MainWindowView::setNavImage, &MainWindowPresenter::downloadNavImage);
}

void MainWindowPresenter::showImage(const QString &image, ImageSetter show, ImageDownload download)
{
    const QString path = imageCachePath(image);
    if (QFile::exists(path))
        (mView->*show)(path);
    else
        (this->*download)(image, path);
}

void MainWindowPresenter::downloadImage(const QString &image, const QString &path, ImageSetter show)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    mHttpManager->downloadImage(image, path, whileAlive(this, [this, show](bool ok, QString filePath) {
                                    if (ok)
                                        (mView->*show)(filePath);
                                }),
                                mHttpErrorFunc);
}

void MainWindowPresenter::downloadHomeImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setHomeImage);
}

void MainWindowPresenter::downloadExplainImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setExplainImage);
}

void MainWindowPresenter::downloadNavImage(QString image, QString path)
{
    downloadImage(image, path, &MainWindowView::setNavImage);
}

void MainWindowPresenter::onHttpTimeout(QString url)
{
    qCDebug(lcMainWindow) << "MainWindow::onHttpTimeout:" << HttpRequest::loggable(url);
    rearmFirstStartStep(true);
}

void MainWindowPresenter::onHttpError(QString url, QNetworkReply::NetworkError error)
{
    qCDebug(lcMainWindow) << "MainWindow::onHttpError: url:" << HttpRequest::loggable(url) << ", error:" << error;
    rearmFirstStartStep(isNoServer(error));
}

void MainWindowPresenter::rearmFirstStartStep(bool noServer)
{
    // A call outside the sequence (version checks, pictures) failed: the first
    // unanswered start-up step is sent again.
    for (Step step : {&HttpStatus::appVersion, &HttpStatus::deviceList, &HttpStatus::deviceOpenTime}) {
        if (!(mHttpStatus.*step).answered) {
            onStepUnanswered(step, noServer);
            return;
        }
    }
}

void MainWindowPresenter::onTimerHeartbeat()
{
    if (!mIsInternet)
        return;
    mHttpManager->heartbeat(mDeviceRecord, [](bool, DeviceRecord) {}, mHttpTimeoutFunc,
                            [](QString, QNetworkReply::NetworkError) {});
}

void MainWindowPresenter::getIpAddress()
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

void MainWindowPresenter::getIpInfo()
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

void MainWindowPresenter::uploadIpInfo()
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
                                   mUserPreferences.saveIpAddress = 1;
                               }),
                               mHttpTimeoutFunc, mHttpErrorFunc);
}

void MainWindowPresenter::getCalendarPhrases()
{
    mHttpManager->getCalendarPhrases(whileAlive(this, [this](bool ok, CalendarPhrases phrases) {
                                         if (!ok) {
                                             mHttpStatus.calendarPhrases.requested = false;
                                             return;
                                         }
                                         if (mUserPreferences.calendarPhrases != 0)
                                             mView->showCalendarPhrases(phrases);
                                         mHttpStatus.calendarPhrases.answered = true;
                                     }),
                                     mHttpTimeoutFunc, mHttpErrorFunc);
}

bool MainWindowPresenter::isExplainIsEmpty()
{
    return mCurDevInf.explainImage.isEmpty();
}

bool MainWindowPresenter::isPaddleWords()
{
    return mUserPreferences.textTranslateMode != 0;
}

// ---------------------------------------------------------------------------
// Preferences and settings

void MainWindowPresenter::onPreferencesChange(UserPreferences references)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::onPreferencesChange";
    mUserPreferences = references;
    const UserPreferences p = references;

    mView->setComboDictationLanguageCurrentIndex(p.recognitionLanguage);
    mView->setComboVoiceTranslateSrcLanguageCurrentIndex(p.voiceTranslateSourceLanguage);
    mView->setComboVoiceTranslateTarLanguageCurrentIndex(p.voiceTranslateTargetLanguage);
    mView->setComboTextTranslateLanguageCurrentIndex(p.textTranslateLanguage);

    mView->setCheckCalendarPhrasesOnOffChecked(p.calendarPhrases != 0);
    mView->setCheckUpdateHintOnOffChecked(p.checkUpdate != 0);
    mView->setCheckTextTranslateOnOffChecked(p.textTranslateMode != 0);
    mView->setCheckVoiceTranslateOnOffChecked(p.voiceTranslateMode != 0);

    const int restIndex = restTimeIndex(p);
    if (restIndex >= 0)
        mView->setComboRestTime(restIndex);

    mView->setPreferenceSettingCheckBoxClick(p.isClickMode != 0);
    mView->setPreferenceSettingRadioButtonAutoSend(p.isAutoSendMode != 0);
    mView->setPreferenceSettingRadioButtonClickSend(p.isAutoSendMode == 0);
    mView->setPreferenceSettingCheckBoxEnterKeySend(p.isEnterSend != 0);
    mView->setPreferenceSettingCheckBoxSpaceKeySend(p.isSpaceSend != 0);
    mView->setPreferenceSettingCheckBoxDelAllSign(p.isDelAllSign != 0);
}

void MainWindowPresenter::onComboChangeDictationLanguage(int index)
{
    if (index < 0 || index >= kDictationLanguageCount)
        return;
    UserPreferences &p = mUserPreferences;
    p.recognitionLanguage = index;
    const QString target = translateLanguageAt(p.voiceTranslateTargetLanguage,
                                               PreferenceDefaults::voiceTranslateTargetLanguage).shortName;
    if (speechLanguageAt(index).textShortName == target) {
        // The dictated text is already in the target language: the target follows the dictation.
        const int targets[kDictationLanguageCount] = {0, 2, 0, 4};
        p.voiceTranslateTargetLanguage = targets[index];
    } else {
        p.lastVoiceTranslateSourceLanguage = index;
        p.lastVoiceTranslateTargetLanguage = p.voiceTranslateTargetLanguage;
    }
    p.voiceTranslateSourceLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onComboChangeTranslateTarLanguage(int index)
{
    if (index < 0 || index >= kTranslateLanguageCount)
        return;
    UserPreferences &p = mUserPreferences;
    p.voiceTranslateTargetLanguage = index;
    if (speechLanguageAt(p.recognitionLanguage).textShortName != translate_languages[index].shortName) {
        p.lastVoiceTranslateSourceLanguage = p.recognitionLanguage;
        p.lastVoiceTranslateTargetLanguage = index;
    }
    storePreferences();
}

void MainWindowPresenter::onComboChangeTextTranslateLanguage(int index)
{
    if (index < 0 || index >= kTranslateLanguageCount)
        return;
    mUserPreferences.textTranslateLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onComboChangeTranslateSrcLanguage(int index)
{
    if (index < 0 || index >= kDictationLanguageCount)
        return;
    mUserPreferences.recognitionLanguage = index;
    mUserPreferences.voiceTranslateSourceLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onCheckVoiceTranslateMode(bool enable)
{
    storeSetting(&UserPreferences::voiceTranslateMode, enable);
}

void MainWindowPresenter::onCheckTextTranslateMode(bool enable)
{
    storeSetting(&UserPreferences::textTranslateMode, enable);
}

void MainWindowPresenter::onCheckCalendarPhrasesOnOff(bool enable)
{
    storeSetting(&UserPreferences::calendarPhrases, enable);
}

void MainWindowPresenter::onCheckUpdateHintOnOff(bool enable)
{
    qCDebug(lcMainWindow) << "onCheckUpdateHintOnOff:" << enable;
    mUserPreferences.checkUpdate = enable;
    storePreferences();
    if (enable)
        mCheckVersionTimer->start();
    else
        stopTimer(mCheckVersionTimer);
}

void MainWindowPresenter::onCheckAutoRunOnOff(bool enable)
{
    if (!AppAutoRunUtils::getInstance()->setAppAutoRun(enable)) {
        // Puts the switch back to the real state.
        QTimer::singleShot(intervals().autoRunRecheckMs, this, [this] {
            mView->setCheckAutoRunOnOffChecked(AppAutoRunUtils::getInstance()->isAppAutoRun());
        });
    }
    mUserPreferences.checkAppAutoRun = enable;
    storePreferences();
}

void MainWindowPresenter::onRadioSelectDpi0(bool checked)
{
    if (checked) {
        selectResolution(0);
        qCDebug(lcMainWindow) << "+++onRadioSelectDpi0: " << mDeviceStatus.dpiLevel.setLevel;
    }
}

void MainWindowPresenter::onRadioSelectDpi1(bool checked)
{
    if (checked)
        selectResolution(1);
}

void MainWindowPresenter::onRadioSelectDpi2(bool checked)
{
    if (checked) {
        selectResolution(2);
        qCDebug(lcMainWindow) << "+++onRadioSelectDpi2: " << mDeviceStatus.dpiLevel.setLevel;
    }
}

void MainWindowPresenter::onRadioSelectDpi3(bool checked)
{
    if (checked)
        selectResolution(mDeviceStatus.bestCpiValue);
}

void MainWindowPresenter::selectResolution(int levelOrCpi)
{
    mDeviceStatus.dpiLevel.setLevel = levelOrCpi;
    mUserPreferences.dpiValue = levelOrCpi;
    storePreferences();
    onDeviceWork();
}

void MainWindowPresenter::onCheckLowbatReport(bool checked)
{
    mDeviceStatus.lowbatReport.setStatus = checked;
    mDeviceManager->setLowbatReport(checked);
    mView->setCheckLowbatStatusChecked(checked);
    onDeviceWork();
}

void MainWindowPresenter::onCheckShake(bool checked)
{
    mDeviceStatus.shake.setStatus = checked;
    mView->setCheckShakeStatusChecked(checked);
    onDeviceWork();
}

void MainWindowPresenter::onCheckLamplight(bool checked)
{
    mDeviceStatus.lamplight.setStatus = checked;
    mView->setCheckLightingEffectStatusChecked(checked);
    onDeviceWork();
}

void MainWindowPresenter::onCheckSoundEffect(bool checked)
{
    mDeviceStatus.soundEffect.setStatus = checked;
    mView->setCheckSoundEffectStatusChecked(checked);
    onDeviceWork();
}

void MainWindowPresenter::onPreferenceSettingCheckBoxClick(bool checked)
{
    storeSetting(&UserPreferences::isClickMode, checked);
}

void MainWindowPresenter::onPreferenceSettingRadioButtonClickSend(bool checked)
{
    if (!checked || mUserPreferences.isAutoSendMode == 0)
        return;
    mUserPreferences.isAutoSendMode = 0;
    storePreferences();
}

void MainWindowPresenter::onPreferenceSettingRadioButtonAutoSend(bool checked)
{
    if (!checked || mUserPreferences.isAutoSendMode != 0)
        return;
    mUserPreferences.isAutoSendMode = 1;
    storePreferences();
}

void MainWindowPresenter::onPreferenceSettingCheckBoxEnterKeySend(bool checked)
{
    storeSetting(&UserPreferences::isEnterSend, checked);
}

void MainWindowPresenter::onPreferenceSettingCheckBoxSpaceKeySend(bool checked)
{
    storeSetting(&UserPreferences::isSpaceSend, checked);
}

void MainWindowPresenter::onPreferenceSettingCheckBoxDelAllSign(bool checked)
{
    storeSetting(&UserPreferences::isDelAllSign, checked);
}

void MainWindowPresenter::hide()
{
    mIsBLEGuidanceShown = false;
}

bool MainWindowPresenter::isAppAutoRun()
{
    return AppAutoRunUtils::getInstance()->isAppAutoRun();
}

void MainWindowPresenter::recvMenuSignalIntoMainView(int index)
{
    mView->recvMenuSiganl(index);
    mView->toShow();
    mView->activateWindow();
}

void MainWindowPresenter::recvMenuSignalIntoHelpView()
{
}

void MainWindowPresenter::onUpdateWords()
{
}

void MainWindowPresenter::onIntoMainWindow()
{
    mView->toShow();
}

void MainWindowPresenter::onKeyEvent(int key, int status)
{
    mView->onKeyEvent(key, status);
}

// ---------------------------------------------------------------------------
// Command words

void MainWindowPresenter::loadUserCommand()
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::loadUserCommand";
    mCommandWords.clear();
    mView->clearCustomTableContents();
    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        return;
    }
    const bool queried = db->queryCommandWordList(&mCommandWords);
    if (!queried)
        qCDebug(lcMainWindow) << "queryCommandWordList failed!";
    db->close();
    qCDebug(lcMainWindow) << "db loaded...";
    // An empty list is handed on too, so the voice input forgets a deleted last word;
    // a failed query hands nothing.
    if (queried)
        emit signalLoadUserCommandWord(mCommandWords);
    if (mCommandWords.isEmpty())
        return;
    mView->setCustomTableRowCount(qMax(mCommandWords.size(), mView->getCustomTableRowCounts()));
    for (int i = 0; i < mCommandWords.size(); ++i) {
        const CommandWord &word = mCommandWords.at(i);
        mView->setQTableWidgetItemIcon(i, word);
        qCDebug(lcMainWindow) << "cw.keyword: " << word.keyword.size() << "cw.target: " << word.target.size();
    }
}

QList<CommandWord> MainWindowPresenter::getCommandWords()
{
    return mCommandWords;
}

void MainWindowPresenter::getCurrentEditCommandId(int index)
{
    if (index < 0 || index >= mCommandWords.size())
        return;
    mEditCommandWord = mCommandWords.at(index);
    mIsEditShortcutCaptured = false;
}

void MainWindowPresenter::setShortcutList(QList<int> keys)
{
    mShortcutList = keys;
    if (!keys.isEmpty())
        mIsEditShortcutCaptured = true;
}

void MainWindowPresenter::warnCommand(bool editPage, const QString &text)
{
    if (editPage)
        mView->setEditCommandWarningText(text);
    else
        mView->setAddCommandWarningText(text);
    mWarningHintTimer->stop();
    mWarningHintTimer->start();
}

int MainWindowPresenter::submitCommand(bool editPage)
{
    const int typeIndex = editPage ? mView->getEditCommmandCurrentType() : mView->getAddCommmandCurrentType();
    QString keyword = editPage ? mView->getEditCommandCurrentCommand() : mView->getAddCommandCurrentCommand();
    for (const char *mark : {"。", ".", "？", "?", ",", "，", "!", "！"})
        keyword.remove(QString::fromUtf8(mark));
    mEditCommandWord.keyword = keyword;
    if (keyword.size() < 2) {
        warnCommand(editPage, QStringLiteral("* 命令词长度必须要大于一个字！！！"));
        return -1;
    }
    mEditCommandWord.target = editPage ? mView->getEditCommandCurrentContent() : mView->getAddCommandCurrentContent();
    if (TextUtils::isEmpty(mEditCommandWord.target)) {
        warnCommand(editPage, QStringLiteral("* 内容不能为空！！！"));
        return -1;
    }
    mEditCommandWord.type = (typeIndex >= 0 && typeIndex <= 2) ? typeIndex : 3;
    // An edited shortcut keeps its own codes unless its field captured new ones.
    if (mEditCommandWord.type == 3 && (!editPage || mIsEditShortcutCaptured))
        mEditCommandWord.pro = buildShortcut(mShortcutList);

    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        warnCommand(editPage, editPage ? QStringLiteral("* 编辑失败1！！！") : QStringLiteral("* 打开数据失败！！！"));
        return -1;
    }
    const CommandWord word = mEditCommandWord;
    bool stored;
    if (editPage) {
        stored = db->updateCommandWord(word);
        qCDebug(lcMainWindow) << "cw.keyword1: " << word.keyword.size() << "cw.target1: " << word.target.size();
    } else {
        stored = db->addCommandWord(word);
    }
    if (stored) {
        db->close();
        qCDebug(lcMainWindow) << (editPage ? "edit command save success" : "Add Command success");
        return 0;
    }
    qCDebug(lcMainWindow) << (editPage ? "queryCommandWordList failed!" : "addCommandWord failed!");
    warnCommand(editPage, editPage ? QStringLiteral("* 编辑失败2！！！") : QStringLiteral("* 添加数据失败！！！"));
    db->close();
    return -1;
}

int MainWindowPresenter::onAddCommandButtonSumbit()
{
    return submitCommand(false);
}

int MainWindowPresenter::onEditCommandButtonSumbit()
{
    return submitCommand(true);
}

void MainWindowPresenter::onButtonDeleteCommand()
{
    qCDebug(lcMainWindow) << "onDeleteUserCommand";
    const QList<QTableWidgetItem *> items = mView->selectedCustomTableItems();
    qCDebug(lcMainWindow) << "delete select config :" << items.size();
    if (items.isEmpty())
        return;
    // Each selected row that holds a word, once, whichever of its cells are selected.
    QList<int> rows;
    for (const QTableWidgetItem *item : items) {
        const int row = item ? item->row() : -1;
        if (row >= 0 && row < mCommandWords.size() && !rows.contains(row))
            rows.append(row);
    }
    if (!mView->execDelPopupView())
        return;
    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        return;
    }
    for (int row : qAsConst(rows)) {
        qCDebug(lcMainWindow) << "row:" << row;
        db->deleteCommandWord(mCommandWords.at(row).id);
    }
    db->close();
    loadUserCommand();
}

void MainWindowPresenter::setAddOrEditContent(const QString &path)
{
    const int page = mView->getCurrentStackedWidgetIndex();
    if (page == 4)
        mView->setAddCommandContent(path);
    else if (page == 5)
        mView->setEditCommandContent(path);
}

void MainWindowPresenter::pickPath(bool folder, const QString &startFolder, const QString &filter)
{
    const QString path = folder ? FilePicker::existingDirectory(QStringLiteral("选择文件夹"), startFolder)
                                : FilePicker::openFile(QStringLiteral("选择文件"), startFolder, filter);
    if (!path.isEmpty())
        setAddOrEditContent(path);
}

void MainWindowPresenter::showDesktopFile()
{
    pickPath(false, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("*.*"));
}

void MainWindowPresenter::showDesktopFolder()
{
    pickPath(true, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QString());
}

void MainWindowPresenter::showApplicationsFile()
{
    pickPath(false, QStringLiteral("/Applications/"), QStringLiteral("*.app*"));
}

void MainWindowPresenter::showDocumentFile()
{
    pickPath(false, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QStringLiteral("*.*"));
}

QString MainWindowPresenter::buildShortcut(QList<int> keys)
{
    QString codes;
    for (int key : qAsConst(keys)) {
        if (!codes.isEmpty())
            codes += QStringLiteral("#,#");
        codes += QString::number(getWinKey(key));
    }
    qCDebug(lcMainWindow) << "buildShortcut:" << keys.size() << "keys";
    return codes;
}

int MainWindowPresenter::getWinKey(int qtKey)
{
    return macKeyCodeForQtKey(qtKey);
}

// ---------------------------------------------------------------------------
// Rest reminder

void MainWindowPresenter::setWorkTime(int ms)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::setWorkTime:" << ms;
    mUserPreferences.workTime = ms;
    qCDebug(lcMainWindow) << "=====set work time: " << mUserPreferences.workTime;
    mWorkTimer->setInterval(mUserPreferences.workTime);
    mWorkTimer->stop();
    mRestedTimer->stop();
    storePreferences();
}

void MainWindowPresenter::setRestEnable(bool enable)
{
    if (enable) {
        mUserPreferences.restRemind = 1;
    } else {
        mWorkTimer->stop();
        mRestedTimer->stop();
        mUserPreferences.restRemind = 0;
    }
    storePreferences();
}

void MainWindowPresenter::onRestActivity()
{
    if (mUserPreferences.restRemind == 0)
        return;
    mRestedTimer->start();
    if (!mWorkTimer->isActive()) {
        mWorkTimer->start();
        qCDebug(lcMainWindow) << "启动 WorkTimer";
    }
}
