#pragma once

#include "app/UserPreferences.h"
#include "mainwindow/PresenterIntervals.h"
#include "server/Device.h"
#include "server/DeviceInfo.h"
#include "server/DeviceOpenTime.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class CustomTimer;
class DeviceManager;
class DeviceStatusList;
struct HidDevice;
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

// Finds, opens and looks after the mouse: the supervision step (a timer thread
// posts it to the GUI thread) opens a receiver by the saved ids or the server's
// models, or the saved Bluetooth LE mouse, authenticates it and asks for its
// identity and settings; the settings sync keeps its resolution and switches as
// the user wants them. Receiver plugs and removals, the device's answers and the
// pairing guide's showing are handled here. Both timers run only while they
// have something to ask or to set; answers and the user's changes wake them.
class DeviceSupervision : public QObject
{
    Q_OBJECT
public:
    // Ticks without a device after which the no-device status is set again.
    static constexpr int kNoDeviceTicks = 200;

    // `preferences` is the presenter's settings record.
    DeviceSupervision(MainWindowView *view, UserPreferences *preferences, DeviceStatusList *status,
                      const PresenterIntervals &intervals, QObject *parent);
    // Stops the supervision thread.
    ~DeviceSupervision() override;

    // The registration record: flash ids and customer code as the mouse gives them.
    Device *device() { return &mDevice; }

signals:
    void signalGetDeviceInfo(DeviceInfo info);
    void signalStartDeviceDelayOpen();
    void signalShowBLEGuidanceDialog();
    void signalHideBLEGuidanceDialog();
    void signalStartCheckDeviceConnectionTimer();
    // A device opened and passed authentication.
    void signalDeviceAuthenticated();
    // Every query and switch of the supervision step is done; once only.
    void signalDeviceReady();
    // The device-open delay is not known yet.
    void signalDeviceOpenTimeWanted();

public slots:
    void onTimerDeviceController();
    void onTimerDeviceMessage();
    void openDevice();
    void onUSBChange(int vid, int pid, bool enable);
    void deviceIn(int vid, int pid);
    void deviceOut(int vid, int pid);
    void deviceInsert(bool state);
    QList<DeviceInfo> getDeviceInfoList() const { return mDeviceInfoList; }
    DeviceInfo getCurrentDeviceInfo() const { return mCurDevInf; }
    void clearDeviceInfo();
    void setDeviceInfoList(const QList<DeviceInfo> &list) { mDeviceInfoList = list; }
    void onDeviceOpenTime(const DeviceOpenTime &openTime);
    // The stored delay stands in while the server's is not known.
    void onDeviceOpenTimeUnanswered();
    // The main window was hidden: the pairing check may show the guide again.
    void onWindowHidden() { mIsBLEGuidanceShown = false; }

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

    // The user's settings of the mouse.
    void onRadioSelectDpi0(bool checked);
    void onRadioSelectDpi1(bool checked);
    void onRadioSelectDpi2(bool checked);
    void onRadioSelectDpi3(bool checked);
    void onCheckLowbatReport(bool checked);
    void onCheckShake(bool checked);
    void onCheckLamplight(bool checked);
    void onCheckSoundEffect(bool checked);

private:
    struct DeviceState {
        bool insert = false;       // a receiver counts as plugged in
        bool insertChange = false; // a plug or removal not yet acted on
    };

    void storePreferences();
    // Called on the supervision thread: hands one step to the GUI thread unless
    // one is still waiting there. Never waits for the GUI thread.
    void postSupervisionStep();
    void onBLEConnectState(bool connected, const QString &uuid);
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
    using ViewCheck = void (MainWindowView::*)(bool);
    // A switch's answer: the mouse's state, and on the first answer the wanted state and the view.
    void recordSwitchAnswer(DeviceStatus::Switch &sw, bool status, ViewCheck onOff, ViewCheck statusIcon);
    // The supervision and the settings sync run only while they have something
    // to ask or to set; answers and the user's changes wake them.
    void wakeSupervision();
    void pauseSupervisionIfWatched();
    bool settingsUnconfirmed();
    void wakeSettingsSync();
    void onDeviceWork();

    MainWindowView *mView = nullptr;
    UserPreferences *mUserPreferences = nullptr;
    DeviceStatusList *mStatus = nullptr;
    DeviceManager *mDeviceManager = nullptr;
    QList<DeviceInfo> mDeviceInfoList;
    DeviceInfo mCurDevInf;
    DeviceOpenTime mDeviceOpenTime;
    DeviceStatus mDeviceStatus;
    Device mDevice;
    DeviceState mDeviceState;
    CustomTimer *mDeviceControllerTimer = nullptr;
    QTimer *mDeviceMessageTimer = nullptr;
    // Only whether it runs matters: openDevice waits while it does.
    QTimer *mDelayOpenDeviceTimer = nullptr;
    QTimer *mCheckDeviceConnectionTimer = nullptr;
    bool mIsDeviceReady = false;
    int mNoDeviceCount = 0;
    bool mIsBLEGuidanceShown = false;
    bool mIsBLETried = false;
    // After a removal no attempt is made until a receiver of the current device
    // or of a server model is plugged in again.
    bool mIsWaitingForPlug = false;
    bool mIsQuitting = false;
    // The open device is the Bluetooth LE mouse, not a receiver.
    bool mIsBLEOpened = false;
    // A Bluetooth LE open was asked for and its connect-state report has not come.
    bool mIsBLEAttemptPending = false;
    // Whether the last attempt found server models: "device info is empty" is
    // logged when that changes to none, not on every attempt.
    bool mSawModels = true;
    // A supervision step is posted to the GUI thread and has not run yet.
    std::atomic_bool mStepQueued{false};
};
