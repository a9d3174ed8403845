#include "mainwindow/BatteryMonitor.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "device/DeviceManager.h"
#include "device/HookManager.h"
#include "mainwindow/DeviceStatusList.h"
#include "mainwindow/MainWindowView.h"
#include "server/Device.h"

#include <QDebug>

BatteryMonitor::BatteryMonitor(MainWindowView *view, DeviceStatusList *status, const Device *device,
                               const PresenterIntervals &iv, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mStatus(status)
    , mDevice(device)
{
    DeviceManager *link = DeviceManager::getInstance();
    connect(link, &DeviceManager::signalLowbat, this, &BatteryMonitor::onDeviceLowbat);
    connect(link, &DeviceManager::signalMinLowbat, this, &BatteryMonitor::onDeviceMinLowbat);
    connect(link, &DeviceManager::signalDevicePowerPlugIn, this, &BatteryMonitor::onDevicePowerPlusIn);
    connect(link, &DeviceManager::signalMouseShutdown, this, &BatteryMonitor::onMouseShutdown);
    connect(link, &DeviceManager::signalBatteryValue, this, &BatteryMonitor::onDeviceBatteryValue);

    mLowbatRemindTimer = makeNamedTimer(this, "mLowbatRemindTimer", iv.lowbatRemindMs, true);
    mMinLowbatRemindTimer = makeNamedTimer(this, "mMinLowbatRemindTimer", iv.minLowbatRemindMs, true);

    mChargeUpTrayTimer = makeNamedTimer(this, "mChargeUpTrayTimer", iv.chargeUpTrayMs, false);
    connect(mChargeUpTrayTimer, &QTimer::timeout, this, &BatteryMonitor::onChrgeUpSysTrayAnimation);

    connect(HookManager::getInstance(), &HookManager::signalShowTrayPowerValue, this, [this] {
        qCDebug(lcMainWindow) << "=======isShowPowerHint: " << isShowPowerHint;
        isShowPowerHint = !isShowPowerHint;
    });

    mLowbatBlinkTimer = makeNamedTimer(this, "mLowbatBlinkTimer", iv.lowbatBlinkMs, false);
    connect(mLowbatBlinkTimer, &QTimer::timeout, this, [this] {
        mIsLowbatBlinkOn = !mIsLowbatBlinkOn;
        mView->setChargeUpTrayAnimationImage(mIsLowbatBlinkOn ? 3 : 0);
    });
}

void BatteryMonitor::stopLowbatGuardsAndBlink()
{
    mLowbatRemindTimer->stop();
    mMinLowbatRemindTimer->stop();
    mLowbatBlinkTimer->stop();
}

void BatteryMonitor::onDeviceLowbat()
{
    mIsLowbat = true;
    if (mIsShutdown || mIsMinLowbat || mIsPowerPlugIn || mIsLowbatNoLongerRemind)
        return;
    mIsMinLowbatNoLongerRemind = false;
    if (mLowbatRemindTimer->isActive())
        return;
    mMinLowbatRemindTimer->stop();
    mView->showLowbatView(0);
    mLowbatRemindTimer->start();
    mView->setDeviceEnable(false);
    mStatus->add(4);
    mLowbatBlinkTimer->stop();
}

void BatteryMonitor::onDeviceMinLowbat()
{
    mIsMinLowbat = true;
    if (mIsShutdown || mIsPowerPlugIn || mIsMinLowbatNoLongerRemind)
        return;
    mIsLowbatNoLongerRemind = false;
    if (mMinLowbatRemindTimer->isActive())
        return;
    mLowbatRemindTimer->stop();
    mView->showLowbatView(1);
    mMinLowbatRemindTimer->start();
    mView->setDeviceEnable(false);
    mStatus->remove(4);
    mStatus->add(5);
    if (!mLowbatBlinkTimer->isActive())
        mLowbatBlinkTimer->start();
}

void BatteryMonitor::onMouseShutdown()
{
    if (mIsShutdown)
        return;
    mIsShutdown = true;
    mIsLowbatNoLongerRemind = false;
    mIsMinLowbatNoLongerRemind = false;
    mLowbatRemindTimer->stop();
    mMinLowbatRemindTimer->stop();
    mStatus->remove(4);
    mStatus->remove(5);
    mView->showLowbatView(2);
}

void BatteryMonitor::onDevicePowerPlusIn(bool enable)
{
    mIsPowerPlugIn = enable;
    if (!enable || !(mIsLowbat || mIsMinLowbat))
        return;
    mIsLowbat = mIsMinLowbat = mIsShutdown = false;
    mView->showLowbatView(3);
    mView->setDeviceEnable(true);
    mStatus->remove(4);
    mStatus->remove(5);
    mStatus->add(6);
    mLowbatBlinkTimer->stop();
}

void BatteryMonitor::onDeviceBatteryValue(int value)
{
    if (isShowPowerHint) {
        mView->setVelmoraMessage(QStringLiteral("电量:%1; 音量:%2\nRID:%3\nDID:%4")
                                     .arg(value)
                                     .arg(mView->getCurVolume())
                                     .arg(mDevice->remoteFlashID, mDevice->dongleFlashID));
    }
    if (value > 3600) {
        mIsShutdown = mIsLowbat = mIsMinLowbat = mIsPowerPlugIn = false;
        mStatus->remove(4);
        mStatus->remove(5);
        mStatus->addLinkStatus();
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
        mStatus->remove(4);
        mStatus->remove(5);
        mStatus->addLinkStatus();
        mLowbatRemindTimer->stop();
        mMinLowbatRemindTimer->stop();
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

void BatteryMonitor::recvLowbatSignalNoLongerRemind()
{
    mIsLowbatNoLongerRemind = true;
}

void BatteryMonitor::recvMinLowbatSignalNoLongerRemind()
{
    mIsMinLowbatNoLongerRemind = true;
}

void BatteryMonitor::onGetPlugIn()
{
    DeviceManager::getInstance()->getDevicePowerPlugIn();
}

void BatteryMonitor::onChrgeUpSysTrayAnimation()
{
    ++mChargeUpTrayFrame;
    mView->setChargeUpTrayAnimationImage(mChargeUpTrayFrame);
    if (mChargeUpTrayFrame > 23)
        mChargeUpTrayFrame = 0;
}
