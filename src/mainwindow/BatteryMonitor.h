#pragma once

#include "mainwindow/PresenterIntervals.h"

#include <QObject>

struct Device;
class DeviceStatusList;
class MainWindowView;
class QTimer;

// Battery and charging: turns the mouse's low-battery, power-shortage, shut-down,
// charger and battery-value reports into the low-battery pages, the status codes
// 4 to 6, the very-low-battery blink and the user's no-longer-remind choices, and
// sees charging in a rising battery value when the mouse does not report it.
class BatteryMonitor : public QObject
{
    Q_OBJECT
public:
    // `device` is the registration record, whose flash ids the battery debug text shows.
    BatteryMonitor(MainWindowView *view, DeviceStatusList *status, const Device *device,
                   const PresenterIntervals &intervals, QObject *parent);

public slots:
    void onDeviceLowbat();
    void onDeviceMinLowbat();
    void onMouseShutdown();
    void onDevicePowerPlusIn(bool enable);
    void onDeviceBatteryValue(int value);
    void recvLowbatSignalNoLongerRemind();
    void recvMinLowbatSignalNoLongerRemind();
    void onGetPlugIn();
    void onChrgeUpSysTrayAnimation();

private:
    void stopLowbatGuardsAndBlink();

    MainWindowView *mView = nullptr;
    DeviceStatusList *mStatus = nullptr;
    const Device *mDevice = nullptr;
    bool mIsLowbatNoLongerRemind = false;
    bool mIsMinLowbatNoLongerRemind = false;
    // Guards: a page is not shown again while its timer runs.
    QTimer *mLowbatRemindTimer = nullptr;
    QTimer *mMinLowbatRemindTimer = nullptr;
    bool mIsPowerPlugIn = false;
    bool mIsLowbat = false;
    bool mIsMinLowbat = false;
    bool mIsShutdown = false;
    QTimer *mChargeUpTrayTimer = nullptr;
    int mChargeUpTrayFrame = 0;
    // The charging detector: a rise of 200 over the value at the low state.
    int mRiseBaseValue = 0;
    bool mIsRiseCheck = false;
    int mChargeRefValue = 0;
    int mChargeSampleCount = 0;
    // Show the battery debug text (toggled by the input hook).
    bool isShowPowerHint = false;
    QTimer *mLowbatBlinkTimer = nullptr;
    bool mIsLowbatBlinkOn = false;
};
