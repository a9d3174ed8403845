#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QString>

class BleBackend;
class BleController;
class BleService;
class QTimer;
class SleepNotification;

// The link to the mouse over Bluetooth LE: finds it by a scan or opens it by its
// saved identifier, enables notifications on its notify characteristic, hands every
// notification on and writes messages to its write characteristic. All of it runs
// on the GUI thread.
class BLEManager : public QObject
{
    Q_OBJECT
public:
    static BLEManager *getInstance();
    // The backend the instance of getInstance() will use; call before its first
    // use (tests). Without it the instance uses Qt Bluetooth.
    static void setDefaultBackend(BleBackend *backend);

    // Takes ownership of the backend; nullptr means Qt Bluetooth.
    explicit BLEManager(BleBackend *backend, QObject *parent = nullptr);
    ~BLEManager() override;

    // Whether the system holds a connected device with one of the mouse's address prefixes.
    bool isConnected();
    // A controller exists and is not unconnected.
    bool isOpen() const;
    // Starts connecting the first scan candidate.
    void connectDevice();

    // The identifier text of a device: its UUID in braces, or, where the platform
    // gives none (Linux), its address in braces.
    static QString deviceIdentifier(const QBluetoothDeviceInfo &device);

    // The watcher whose sleep and wake close and reopen the device.
    SleepNotification *sleepNotification() const { return mSleepNotification; }

public slots:
    void scanDevice();
    void scanCancel();
    bool isScan();
    void openDevice(QString uuid);
    void closeDevice();
    void serviceWriteMessage(QByteArray data);

    void addDevice(const QBluetoothDeviceInfo &info);
    void deviceScanFinished();
    void deviceScanError(QBluetoothDeviceDiscoveryAgent::Error error);
    void deviceConnected();
    void deviceDisconnected();
    void errorReceived(QLowEnergyController::Error error);
    void deviceStateChange(QLowEnergyController::ControllerState state);
    void addLowEnergyService(const QBluetoothUuid &uuid);
    void serviceScanDone();
    void serviceDetailsDiscovered(QLowEnergyService::ServiceState state);
    void serviceReceiverMessage(const QBluetoothUuid &characteristic, const QByteArray &value);

signals:
    void signalScanFinished();
    void signalConnectState(bool, QString);
    void signalReceiverMessage(QByteArray);
    // The system reports a newly connected Bluetooth device (its address as text).
    void signalSystemDeviceConnected(QString address);

private slots:
    void onConnectTimeout();
    void onSystemDeviceConnected(const QBluetoothAddress &address);
    void onWakeApp();
    void onSleepApp();

private:
    enum ConnectionMode { ModeClosed = 0, ModeScan = 1, ModeOpenSaved = 2 };

    BleController *makeController(const QBluetoothDeviceInfo &device, bool openingSaved);
    void dropController();
    void dropService();
    void connectionFailed();
    static bool hasMousePrefix(const QBluetoothAddress &address);
    static QBluetoothDeviceInfo deviceFromIdentifier(const QString &identifier);
    static int transportInUse();

    QString mSavedDeviceId;
    BleBackend *mBackend = nullptr;
    BleController *mController = nullptr;
    BleService *mService = nullptr;
    QBluetoothUuid mNotifyCharacteristic;
    QBluetoothUuid mWriteCharacteristic;
    QList<QBluetoothDeviceInfo> mDevices;
    QBluetoothDeviceInfo mCurrentDevice;
    int mConnectionMode = ModeClosed;
    QTimer *mConnectTimer = nullptr;
    SleepNotification *mSleepNotification = nullptr;
};
