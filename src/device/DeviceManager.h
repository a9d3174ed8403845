#pragma once

#include "BleVoiceParser.h"
#include "ClickDetector.h"
#include "DeviceProtocol.h"
#include "HidDevice.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class BLEManager;
class HidManager;
class QTimer;

// The one link to the mouse, over the USB receiver or Bluetooth LE: sends every
// request, parses every answer and notice, authenticates the mouse and turns
// voice-key presses into click, long-click and double-click signals.
class DeviceManager : public QObject
{
    Q_OBJECT
public:
    using KeyEvent = ClickDetector::KeyEvent;

    static DeviceManager *getInstance();

    // Transport control.
    QList<HidDevice> enumerateHidDevice();
    bool openHidDevice(int vid, int pid);
    void openBLEDevice(QString uuid);
    void scanBleDevice();
    void cancelScan();
    bool isScan();
    bool isConnected();
    void close();
    bool state();
    bool isAuth() const;
    int getDeviceType() const;
    void log(const QString &text);

    // Requests.
    void getDpi();
    void setDpi(int level);
    void getCpi();
    void setCpi(int value);
    void getLowbatReport();
    void setLowbatReport(bool enable);
    void getShake();
    void setShake(bool enable);
    void getLamplight();
    void setLamplight(bool enable);
    void getSoundEffect();
    void setSoundEffect(bool enable);
    void getModule();
    void getRemoteFlashID();
    void getDPILevelValue();
    void getAudioVolume();
    void setAudioVolume(int volume);
    void getActive();
    void getDongleFlashID();
    void getDevicePowerPlugIn();
    void getAudioEnable();
    void deviceAuth();
    void responseAck(int subType);
    void setBLEAudioMode(int mode);
    void getBLEAudioMode();
    void setAudioEnable(bool enable);
    void audioEnable(bool enable);

    // Message entry: one 32-byte message from either transport.
    void handleMessage(ST_SMALL_BASE_COM_MSG msg);
    void remoteMessageHandle(ST_SMALL_BASE_COM_MSG msg);
    void usbMessageHandle(ST_SMALL_BASE_COM_MSG msg);
    void interactiveMessageHandle(ST_SMALL_BASE_COM_MSG msg);

    // Click detection: one press (status non-zero) or release (0) of a voice key.
    void buildClickType(int key, int status);

signals:
    void signalScanFinished();
    void signalForeFinishKeyEvent(int key, int status);
    void signalKeyEvent(int key, int status);
    void signalClickListener(int key);
    void signalLongClickListener(int key, int status);
    void signalDoubleClickListener(int key, int status);
    void signalDeviceMount(bool enable, QString pid, QString vid);
    void signalAuthResult(bool success);
    void signalMouseActive(bool active);
    void signalModule(int lamplightModule, int shakeModule, int soundEffectModule, int keyType,
                      QString customerCode, int mouseWriedType);
    void signalDpi(int level);
    void signalChangeMouseDpiKey(int level);
    void signalDpiLevelValue(int value1, int value2, int value3);
    void signalDpiThreeLevelFunction();
    void signalCpi(int value);
    void signalLamplight(int enable);
    void signalLowbatReport(bool enable);
    void signalLowbat();
    void signalMinLowbat();
    void signalBatteryValue(int value);
    void signalMouseShutdown();
    void signalDevicePowerPlugIn(bool enable);
    void signalShake(bool enable);
    void signalSoundEffect(bool enable);
    void signalAudioBuffer(QByteArray buffer, int type);
    void signalRemoteFlashID(QString);
    void signalDongleFlashID(QString);
    void signalAudioEnable(bool enable);
    void signalAudioVolume(int volume);
    void signalVolumeAdjust(bool enable, int max, int min);
    void signalUSBChange(int vid, int pid, bool enable);
    void signalOpenBLEDevice(QString uuid);
    void signalBLEDeviceConnectState(bool, QString);
    // The system connected a Bluetooth device (its address), whatever the program asked for.
    void signalSystemDeviceConnected(QString address);
    void signalAudioData(QByteArray);
    void signalAudioPacketMode(int mode);

public slots:
    void onKeyCheck();
    void onUSBChange(int vid, int pid, bool enable);
    void onScanFinished();

private slots:
    // One Bluetooth LE notification: voice packets become audio, the rest messages.
    void onReceiverMessage(const QByteArray &notification);

private:
    DeviceManager();
    DeviceManager(const DeviceManager &) = delete;
    DeviceManager &operator=(const DeviceManager &) = delete;

    void initData();
    void sendMessage(const ST_SMALL_BASE_COM_MSG &msg);
    void sendByType(ST_SMALL_BASE_COM_MSG msg);
    void writeBleMsg(const ST_SMALL_BASE_COM_MSG &msg);
    void sendRemote(DeviceMsgCode code, bool query, int byte8 = 0);
    void handleAuthAnswer(const ST_SMALL_BASE_COM_MSG &msg);
    bool volumeInRange(int volume) const;
    // Ends the click detection: long or double clicks still running get their end.
    void resetKeyEvents();
    // Starts the 10 ms tick unless it runs; from any thread.
    void startKeyTick();
    // State that belongs to one opened device and must not pass on to the next.
    void resetDeviceState(bool clearAuth);

    HidManager *mHidManager = nullptr;
    BLEManager *mBleManager = nullptr;
    // Challenges sent since the device was opened and not answered yet, oldest
    // first: the supervision repeats deviceAuth() every 600 ms, so a slow mouse
    // answers an older challenge while a newer one is out. Answered challenges,
    // and older ones they used up, are kept a while so that a late or repeated
    // answer to them is ignored rather than taken for a wrong one.
    QMutex mAuthMutex;
    QList<quint32> mChallenges;
    QList<quint32> mRetiredChallenges;
    static constexpr int kMaxChallenges = 8;
    std::atomic<bool> mIsAuth{false};
    ClickDetector mKeyEvents;
    QTimer *mKeyTimer = nullptr;
    std::atomic<bool> mAudioStreaming{false};
    std::atomic<bool> mVolumeEnable{false};
    std::atomic<int> mVolumeMax{0};
    std::atomic<int> mVolumeMin{0};
    std::atomic<int> mDeviceType{0};
    // Holds the reassembly buffer of the voice packets; used on the GUI thread only.
    BleVoiceParser mBleParser;

    QMutex mSendMutex;
    QMutex mKeyMutex;
    // Whether the missing authentication table was logged since the last open.
    std::atomic<bool> mAuthMissingLogged{false};
};
