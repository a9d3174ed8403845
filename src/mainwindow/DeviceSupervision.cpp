#include "mainwindow/DeviceSupervision.h"

#include "app/CustomTimer.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/PreferencesUtils.h"
#include "app/TextUtils.h"
#include "device/DeviceManager.h"
#include "device/HidDevice.h"
#include "device/RecordManager.h"
#include "mainwindow/DeviceStatusList.h"
#include "mainwindow/MainWindowView.h"
#include "platform/WinUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {

// A vendor or product id as the server writes it: hexadecimal text; 0 when it is not a number.
int hexId(const QString &text)
{
    return text.toInt(nullptr, 16);
}

} // namespace

DeviceSupervision::DeviceSupervision(MainWindowView *view, UserPreferences *preferences, DeviceStatusList *status,
                                     const PresenterIntervals &iv, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mUserPreferences(preferences)
    , mStatus(status)
{
    mDeviceOpenTime.id = -1;

    mDeviceManager = DeviceManager::getInstance();
    connect(mDeviceManager, &DeviceManager::signalBLEDeviceConnectState, this, &DeviceSupervision::onBLEConnectState);
    connect(mDeviceManager, &DeviceManager::signalAuthResult, this, &DeviceSupervision::onDeviceAuthResult);
    connect(mDeviceManager, &DeviceManager::signalDongleFlashID, this, &DeviceSupervision::onDeviceDongleFlashID);
    connect(mDeviceManager, &DeviceManager::signalRemoteFlashID, this, &DeviceSupervision::onDeviceRemoteFlashID);
    connect(mDeviceManager, &DeviceManager::signalMouseActive, this, &DeviceSupervision::onDeviceMouseActive);
    connect(mDeviceManager, &DeviceManager::signalModule, this, &DeviceSupervision::onDeviceModule);
    connect(mDeviceManager, &DeviceManager::signalDpi, this, &DeviceSupervision::onDeviceDpi);
    connect(mDeviceManager, &DeviceManager::signalChangeMouseDpiKey, this, &DeviceSupervision::onChangeMouseDpiKey);
    connect(mDeviceManager, &DeviceManager::signalDpiLevelValue, this, &DeviceSupervision::onDeviceDpiLevelValue);
    connect(mDeviceManager, &DeviceManager::signalCpi, this, &DeviceSupervision::onDeviceCpi);
    connect(mDeviceManager, &DeviceManager::signalLamplight, this, &DeviceSupervision::onDeviceLamplight);
    connect(mDeviceManager, &DeviceManager::signalLowbatReport, this, &DeviceSupervision::onDeviceLowbatReport);
    connect(mDeviceManager, &DeviceManager::signalShake, this, &DeviceSupervision::onDeviceShake);
    connect(mDeviceManager, &DeviceManager::signalSoundEffect, this, &DeviceSupervision::onDeviceSoundEffect);
    connect(mDeviceManager, &DeviceManager::signalUSBChange, this, &DeviceSupervision::onUSBChange);

    mDeviceControllerTimer = new CustomTimer(iv.supervisionMs, [this] { postSupervisionStep(); });
    // A child, so tests find it by name; the destructor stops it before it goes.
    mDeviceControllerTimer->setParent(this);
    mDeviceControllerTimer->setObjectName(QStringLiteral("mDeviceControllerTimer"));
    mDeviceControllerTimer->start();
    // CustomTimer stops every timer at quit; nothing may start this one again after that.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { mIsQuitting = true; });

    // Timers have the supervision as parent so that a presenter a test destroys
    // takes them along; the program's one presenter lives until the end.
    mDeviceMessageTimer = makeNamedTimer(this, "mDeviceMessageTimer", iv.settingsSyncMs, false);
    connect(mDeviceMessageTimer, &QTimer::timeout, this, &DeviceSupervision::onTimerDeviceMessage);

    mDelayOpenDeviceTimer = makeNamedTimer(this, "mDelayOpenDeviceTimer", 0, true);
    connect(this, &DeviceSupervision::signalStartDeviceDelayOpen, mDelayOpenDeviceTimer,
            QOverload<>::of(&QTimer::start));

    // The fourth resolution choice waits for the mouse's DPI level values.
    mDeviceStatus.isCpiFunction = false;
    mView->setVipFunction(false);

    mCheckDeviceConnectionTimer = makeNamedTimer(this, "mCheckDeviceConnectionTimer", iv.pairingCheckMs, false);
    connect(mCheckDeviceConnectionTimer, &QTimer::timeout, this, [this] {
        if (mView->isShow() && !mDeviceManager->state() && mIsBLETried && !mIsBLEGuidanceShown) {
            mIsBLEGuidanceShown = true;
            emit signalShowBLEGuidanceDialog();
        }
    });
    connect(this, &DeviceSupervision::signalStartCheckDeviceConnectionTimer, mCheckDeviceConnectionTimer,
            QOverload<>::of(&QTimer::start));
}

DeviceSupervision::~DeviceSupervision()
{
    mDeviceControllerTimer->stopAndWait();
}

void DeviceSupervision::storePreferences()
{
    PreferencesUtils::getInstance()->setUserPreferences(*mUserPreferences);
}

void DeviceSupervision::onBLEConnectState(bool connected, const QString &uuid)
{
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
        mView->showBLEConnectedHint();
        mUserPreferences->saveDeviceUuid = uuid;
        storePreferences();
        mDeviceStatus.isOpened = true;
        mIsBLEOpened = true;
        // A Bluetooth LE connection ends a wait for a receiver as well.
        mIsWaitingForPlug = false;
        mView->setDeviceTypeIcon(1);
    }
    mIsBLETried = true;
    wakeSupervision();
}

void DeviceSupervision::onDeviceOpenTime(const DeviceOpenTime &openTime)
{
    mDeviceOpenTime = openTime;
    mUserPreferences->delayOpenDeviceTime = openTime.time;
    mDelayOpenDeviceTimer->setInterval(openTime.time);
}

void DeviceSupervision::onDeviceOpenTimeUnanswered()
{
    if (mDeviceOpenTime.id == -1)
        useStoredOpenDelay();
}

void DeviceSupervision::useStoredOpenDelay()
{
    mDeviceOpenTime.id = 1;
    mDeviceOpenTime.time = mUserPreferences->delayOpenDeviceTime;
    mDelayOpenDeviceTimer->setInterval(mDeviceOpenTime.time);
}

// ---------------------------------------------------------------------------
// The supervision step

// The step's body runs on the GUI thread, where every other user of the
// supervision state runs, so nothing is shared between threads. The timer's
// thread never waits for the GUI thread: at quit CustomTimer waits for it from there.
void DeviceSupervision::postSupervisionStep()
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

void DeviceSupervision::onTimerDeviceController()
{
    DeviceStatus &s = mDeviceStatus;
    if (!s.isOpenAttempted) {
        openDevice();
        return;
    }
    if (!s.isOpened) {
        ++mNoDeviceCount;
        if (mNoDeviceCount > kNoDeviceTicks)
            mStatus->add(1);
        return;
    }
    if (!mDeviceManager->state()) {
        mDeviceStatus = DeviceStatus();
        mStatus->add(1);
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
        if (mUserPreferences->dpiValue < 3 || !s.isGetDpiLevelValue)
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
        emit signalDeviceReady();
        wakeSettingsSync();
    }
    if (s.isGetModule)
        pauseSupervisionIfWatched();
}

void DeviceSupervision::pauseSupervisionIfWatched()
{
    // A receiver's removal is reported by the device link; a Bluetooth LE link
    // that drops is only seen by asking, so that one keeps being asked.
    if (!mIsBLEOpened)
        mDeviceControllerTimer->stopAndWait();
}

void DeviceSupervision::wakeSupervision()
{
    if (mDeviceControllerTimer && !mIsQuitting && !mDeviceControllerTimer->isActive())
        mDeviceControllerTimer->start();
}

bool DeviceSupervision::settingsUnconfirmed()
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

void DeviceSupervision::wakeSettingsSync()
{
    if (!mDeviceMessageTimer->isActive() && settingsUnconfirmed())
        mDeviceMessageTimer->start();
}

void DeviceSupervision::onDeviceWork()
{
    wakeSupervision();
    wakeSettingsSync();
}

DeviceStatus::Switch &DeviceSupervision::switchOf(int function)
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

bool DeviceSupervision::requestSwitch(int function)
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

void DeviceSupervision::openDevice()
{
    if (mDeviceOpenTime.id == -1) {
        emit signalDeviceOpenTimeWanted();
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
    if (mUserPreferences->saveDeviceUuid.isEmpty()) {
        mIsBLETried = true;
    } else if (!mIsBLEAttemptPending && !mView->isBLEGuidanceRegistering()) {
        // Opening the saved mouse would end the guide's scan for another one.
        qCDebug(lcMainWindow) << "mUserPreferences->saveDeviceUuid:" << mUserPreferences->saveDeviceUuid;
        mIsBLEAttemptPending = true;
        mDeviceManager->openBLEDevice(mUserPreferences->saveDeviceUuid);
    }
    if (!mStatus->contains(1))
        mStatus->add(1);
    // Without the server's models the attempt is not over: the saved ids and the
    // saved Bluetooth mouse are tried again on the next ticks, until the list arrives.
    if (haveModels)
        mDeviceStatus.isOpenAttempted = true;
}

bool DeviceSupervision::openReceiverBySavedIds(const QList<HidDevice> &devices)
{
    const int vid = mUserPreferences->saveVid;
    const int pid = mUserPreferences->savePid;
    if (vid < 1 || vid > 65535 || pid < 1 || pid > 65535)
        return false;
    if (!openReceiver(devices, vid, pid))
        return false;
    qCDebug(lcMainWindow) << "open device success!";
    mCurDevInf.vid = QString::number(vid, 16);
    mCurDevInf.pid = QString::number(pid, 16);
    mCurDevInf.customerCode = mUserPreferences->saveCustomerCode;
    mCurDevInf.customerName = mUserPreferences->saveCustomerName;
    mCurDevInf.homeImage = mUserPreferences->saveHomeImage;
    mCurDevInf.explainImage = mUserPreferences->saveExplainImage;
    mCurDevInf.navImage = mUserPreferences->saveNavImage;
    return true;
}

bool DeviceSupervision::openReceiverByModels(const QList<HidDevice> &devices)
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

bool DeviceSupervision::openReceiver(const QList<HidDevice> &devices, int vid, int pid)
{
    for (const HidDevice &device : devices) {
        if (device.vid != vid || device.pid != pid || !mDeviceManager->openHidDevice(vid, pid))
            continue;
        mDeviceStatus.isOpened = true;
        mIsBLEOpened = false;
        mNoDeviceCount = 0;
        mDeviceState.insert = true;
        mStatus->remove(1);
        mView->setDeviceTypeIcon(0);
        return true;
    }
    return false;
}

void DeviceSupervision::onTimerDeviceMessage()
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
                if (mUserPreferences->dpiValue >= 3) {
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

// ---------------------------------------------------------------------------
// Receiver plugs and removals

void DeviceSupervision::onUSBChange(int vid, int pid, bool enable)
{
    qCDebug(lcMainWindow) << "onUSBChange:" << vid << pid << enable;
    if (enable)
        deviceIn(vid, pid);
    else
        deviceOut(vid, pid);
}

void DeviceSupervision::deviceIn(int vid, int pid)
{
    qCDebug(lcMainWindow) << "DeviceSupervision::deviceIn(int vid, int pid)";
    if (hexId(mCurDevInf.vid) == vid && hexId(mCurDevInf.pid) == pid) {
        deviceInsert(true);
        return;
    }
    for (const DeviceInfo &model : qAsConst(mDeviceInfoList)) {
        if (hexId(model.vid) == vid && hexId(model.pid) == pid) {
            qCDebug(lcMainWindow) << "====device in: " << TextUtils::logExcerpt(model.vid);
            qCDebug(lcMainWindow) << "====:: " << mUserPreferences->saveVid;
            deviceInsert(true);
            return;
        }
    }
}

void DeviceSupervision::deviceOut(int vid, int pid)
{
    qCDebug(lcMainWindow) << "mCurDevInf.vid: " << TextUtils::logExcerpt(mCurDevInf.vid);
    qCDebug(lcMainWindow) << "mCurDevInf.pid: " << TextUtils::logExcerpt(mCurDevInf.pid);
    if (hexId(mCurDevInf.vid) == vid && hexId(mCurDevInf.pid) == pid)
        deviceInsert(false);
}

void DeviceSupervision::deviceInsert(bool state)
{
    qCDebug(lcMainWindow) << "DeviceSupervision::deviceInsert(bool state)";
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
            mView->showUSBChangeMessage(true);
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
        mView->showUSBChangeMessage(false);
        mDeviceState.insertChange = false;
        mStatus->add(1);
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

void DeviceSupervision::clearDeviceInfo()
{
    qCDebug(lcMainWindow) << "clearDeviceInfo";
    mCurDevInf = DeviceInfo();
    mView->setDeviceName(QString());
}

// ---------------------------------------------------------------------------
// Device answers

void DeviceSupervision::onDeviceAuthResult(bool success)
{
    qCDebug(lcMainWindow) << "onDeviceAuthResult:" << success;
    mDeviceStatus.isAuthAnswered = true;
    if (mStatus->isNetworkAvailable())
        mStatus->remove(0);
    mDeviceMessageTimer->start();
    wakeSupervision();
    if (success)
        emit signalDeviceAuthenticated();
}

void DeviceSupervision::onDeviceDongleFlashID(QString id)
{
    qCDebug(lcMainWindow) << "onDeviceDongleFlashID";
    mDeviceStatus.isGetDongleFlashID = true;
    mDevice.dongleFlashID = id;
    qCDebug(lcMainWindow) << "dongleFlashID:" << mDeviceStatus.isGetDongleFlashID;
}

void DeviceSupervision::onDeviceRemoteFlashID(QString id)
{
    qCDebug(lcMainWindow) << "onDeviceRemoteFlashID";
    mDeviceStatus.isGetRemoteFlashID = true;
    mDevice.remoteFlashID = id;
    qCDebug(lcMainWindow) << "remoteFlashID:" << mDeviceStatus.isGetRemoteFlashID;
}

void DeviceSupervision::onDeviceMouseActive(bool active)
{
    qCDebug(lcMainWindow) << "onDeviceMouseActive:" << active;
    mDeviceStatus.isGetActive = true;
    mDeviceStatus.active = active;
    onDeviceWork();
}

void DeviceSupervision::onDeviceModule(int lamplightModule, int shakeModule, int soundEffectModule, int keyType,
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
    if (mUserPreferences->keyType != keyType) {
        mUserPreferences->keyType = keyType;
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

    if (mStatus->isNetworkAvailable()) {
        qCDebug(lcMainWindow) << "############################mStatus->isNetworkAvailable()";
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
        mUserPreferences->useIFlySpeech = mCurDevInf.isIFlySpeech != 0;
    } else {
        qCDebug(lcMainWindow) << "############################!mStatus->isNetworkAvailable()";
    }
    // The model in use is remembered, so the next start opens its receiver by the saved ids.
    mUserPreferences->savePid = hexId(mCurDevInf.pid);
    mUserPreferences->saveVid = hexId(mCurDevInf.vid);
    mUserPreferences->saveCustomerCode = mCurDevInf.customerCode;
    mUserPreferences->saveCustomerName = mCurDevInf.customerName;
    mUserPreferences->saveHomeImage = mCurDevInf.homeImage;
    mUserPreferences->saveExplainImage = mCurDevInf.explainImage;
    mUserPreferences->saveNavImage = mCurDevInf.navImage;
    mDevice.customerCode = mCurDevInf.customerCode;
    qCDebug(lcMainWindow) << "mUserPreferences->savePid: " << mUserPreferences->savePid;
    qCDebug(lcMainWindow) << "mUserPreferences->saveVid: " << mUserPreferences->saveVid;
    qCDebug(lcMainWindow) << "mUserPreferences->saveCustomerCode: " << TextUtils::logExcerpt(mUserPreferences->saveCustomerCode);
    storePreferences();
    emit signalGetDeviceInfo(mCurDevInf);
    s.isGetModule = true;
    mView->setExplain(true);
    onDeviceWork();
}

void DeviceSupervision::checkRadioOfLevel(int level)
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

void DeviceSupervision::onDeviceDpiLevelValue(int v1, int v2, int v3)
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

void DeviceSupervision::onDeviceDpi(int level)
{
    qCDebug(lcMainWindow) << "onDeviceDpi:" << level;
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = level;
    if (!dpi.isGet) {
        dpi.isGet = true;
        dpi.setLevel = mUserPreferences->dpiValue < 3 ? mUserPreferences->dpiValue : 0;
        qCDebug(lcMainWindow) << "mDeviceStatus.dpiLevel.level000: " << level;
        checkRadioOfLevel(level);
    } else if (level == dpi.setLevel) {
        checkRadioOfLevel(level);
    }
    onDeviceWork();
}

void DeviceSupervision::onChangeMouseDpiKey(int level)
{
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = level;
    dpi.setLevel = level;
    dpi.isGet = true;
    qCDebug(lcMainWindow) << "onChangeMouseDpiKey: " << level;
    checkRadioOfLevel(level);
    mUserPreferences->dpiValue = level;
    storePreferences();
    onDeviceWork();
}

void DeviceSupervision::onDeviceCpi(int value)
{
    qCDebug(lcMainWindow) << "DeviceSupervision::onDeviceCpi:" << value;
    DeviceStatus::DpiLevel &dpi = mDeviceStatus.dpiLevel;
    dpi.level = value;
    if (!dpi.isGet) {
        dpi.isGet = true;
        dpi.setLevel = mDeviceStatus.bestCpiValue;
        mView->setDeviceRadioLevel3Checked(true);
    } else if (value == dpi.setLevel) {
        mView->setDeviceRadioLevel3Checked(true);
        mUserPreferences->dpiValue = value;
        storePreferences();
    }
    onDeviceWork();
}

void DeviceSupervision::onDeviceLowbatReport(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceLowbatReport enable:" << enable;
    qCDebug(lcMainWindow) << "mDeviceStatus.lowbatReport.status: " << enable;
    recordSwitchAnswer(mDeviceStatus.lowbatReport, enable, &MainWindowView::setCheckLowbatOnOffChecked,
                       &MainWindowView::setCheckLowbatStatusChecked);
}

void DeviceSupervision::onDeviceShake(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceShake enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.shake, enable, &MainWindowView::setCheckShakeOnOffChecked,
                       &MainWindowView::setCheckShakeStatusChecked);
}

void DeviceSupervision::onDeviceLamplight(int enable)
{
    qCDebug(lcMainWindow) << "onDeviceLamplight enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.lamplight, enable != 0, &MainWindowView::setCheckLightingEffectOnOffChecked,
                       &MainWindowView::setCheckLightingEffectStatusChecked);
}

void DeviceSupervision::onDeviceSoundEffect(bool enable)
{
    qCDebug(lcMainWindow) << "onDeviceSoundEffect enable:" << enable;
    recordSwitchAnswer(mDeviceStatus.soundEffect, enable, &MainWindowView::setCheckSoundEffectOnOffChecked,
                       &MainWindowView::setCheckSoundEffectStatusChecked);
}

void DeviceSupervision::recordSwitchAnswer(DeviceStatus::Switch &sw, bool status, ViewCheck onOff, ViewCheck statusIcon)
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

void DeviceSupervision::onDeviceAudioVolume(int volume)
{
    qCDebug(lcMainWindow) << "setAudioVolume: " << volume;
    if (volume == 32)
        return;
    for (int i = 0; i < 10; ++i)
        mDeviceManager->setAudioVolume(32);
}

// ---------------------------------------------------------------------------
// The user's settings of the mouse

void DeviceSupervision::onRadioSelectDpi0(bool checked)
{
    if (checked) {
        selectResolution(0);
        qCDebug(lcMainWindow) << "+++onRadioSelectDpi0: " << mDeviceStatus.dpiLevel.setLevel;
    }
}

void DeviceSupervision::onRadioSelectDpi1(bool checked)
{
    if (checked)
        selectResolution(1);
}

void DeviceSupervision::onRadioSelectDpi2(bool checked)
{
    if (checked) {
        selectResolution(2);
        qCDebug(lcMainWindow) << "+++onRadioSelectDpi2: " << mDeviceStatus.dpiLevel.setLevel;
    }
}

void DeviceSupervision::onRadioSelectDpi3(bool checked)
{
    if (checked)
        selectResolution(mDeviceStatus.bestCpiValue);
}

void DeviceSupervision::selectResolution(int levelOrCpi)
{
    mDeviceStatus.dpiLevel.setLevel = levelOrCpi;
    mUserPreferences->dpiValue = levelOrCpi;
    storePreferences();
    onDeviceWork();
}

void DeviceSupervision::onCheckLowbatReport(bool checked)
{
    mDeviceStatus.lowbatReport.setStatus = checked;
    mDeviceManager->setLowbatReport(checked);
    mView->setCheckLowbatStatusChecked(checked);
    onDeviceWork();
}

void DeviceSupervision::onCheckShake(bool checked)
{
    mDeviceStatus.shake.setStatus = checked;
    mView->setCheckShakeStatusChecked(checked);
    onDeviceWork();
}

void DeviceSupervision::onCheckLamplight(bool checked)
{
    mDeviceStatus.lamplight.setStatus = checked;
    mView->setCheckLightingEffectStatusChecked(checked);
    onDeviceWork();
}

void DeviceSupervision::onCheckSoundEffect(bool checked)
{
    mDeviceStatus.soundEffect.setStatus = checked;
    mView->setCheckSoundEffectStatusChecked(checked);
    onDeviceWork();
}

