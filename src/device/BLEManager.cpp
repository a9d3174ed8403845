#include "device/BLEManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "device/BleBackend.h"
#include "device/BleController.h"
#include "device/BleService.h"
#include "device/DeviceManager.h"
#include "device/QtBleBackend.h"
#include "platform/SleepNotification.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>

namespace {

const char kServiceUuid[] = "00001920-0000-1000-8000-00805f9b34fb";
const char kNotifyUuid[] = "00002b00-0000-1000-8000-00805f9b34fb";
const char kWriteUuid[] = "00002b01-0000-1000-8000-00805f9b34fb";
const char kNotificationsOn[] = "0100";

const char *const kDeviceNames[] = {"Sorvane", "Pralune"};
const char *const kAddressPrefixes[] = {"C8:47:8C", "22:18:3A"};

constexpr int kConnectTimeoutMs = 6000;

QBluetoothUuid uuidOf(const char *text)
{
    return QBluetoothUuid(QString(QLatin1String(text)));
}

std::atomic<BLEManager *> sInstance{nullptr};
BleBackend *sDefaultBackend = nullptr;

} // namespace

BLEManager *BLEManager::getInstance()
{
    return lazySingleton(sInstance, [] {
        BleBackend *backend = sDefaultBackend;
        sDefaultBackend = nullptr;
        return new BLEManager(backend);
    });
}

void BLEManager::setDefaultBackend(BleBackend *backend)
{
    delete sDefaultBackend;
    sDefaultBackend = backend;
}

BLEManager::BLEManager(BleBackend *backend, QObject *parent)
    : QObject(parent), mSavedDeviceId(QBluetoothUuid().toString()), mBackend(backend ? backend : new QtBleBackend())
{
    mBackend->setParent(this);
    mConnectTimer = new QTimer(this);
    mConnectTimer->setSingleShot(true);

    connect(mBackend, &BleBackend::deviceDiscovered, this, &BLEManager::addDevice);
    connect(mBackend, &BleBackend::discoveryError, this, &BLEManager::deviceScanFinished);
    connect(mBackend, &BleBackend::discoveryFinished, this, &BLEManager::deviceScanFinished);
    connect(mBackend, &BleBackend::discoveryCanceled, this, &BLEManager::deviceScanFinished);
    connect(mConnectTimer, &QTimer::timeout, this, &BLEManager::onConnectTimeout);
    connect(mBackend, &BleBackend::deviceConnected, this, &BLEManager::onSystemDeviceConnected);
    mSleepNotification = new SleepNotification();
    mSleepNotification->setParent(this);
    connect(mSleepNotification, &SleepNotification::signalWakeApp, this, &BLEManager::onWakeApp);
    connect(mSleepNotification, &SleepNotification::signalSleepApp, this, &BLEManager::onSleepApp);
}

BLEManager::~BLEManager()
{
    if (mController)
        QObject::disconnect(mController, nullptr, this, nullptr);
    if (mService)
        QObject::disconnect(mService, nullptr, this, nullptr);
}

QString BLEManager::deviceIdentifier(const QBluetoothDeviceInfo &device)
{
    if (!device.deviceUuid().isNull())
        return device.deviceUuid().toString();
    return QLatin1Char('{') + device.address().toString() + QLatin1Char('}');
}

QBluetoothDeviceInfo BLEManager::deviceFromIdentifier(const QString &identifier)
{
    static const QRegularExpression addressPattern(
        QStringLiteral("^\\{((?:[0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2})\\}$"));
    const QRegularExpressionMatch match = addressPattern.match(identifier);
    if (match.hasMatch())
        return QBluetoothDeviceInfo(QBluetoothAddress(match.captured(1)), QString(), 0);
    return QBluetoothDeviceInfo(QBluetoothUuid(identifier), QString(), 0);
}

bool BLEManager::hasMousePrefix(const QBluetoothAddress &address)
{
    const QString text = address.toString();
    for (const char *prefix : kAddressPrefixes) {
        if (text.contains(QLatin1String(prefix)))
            return true;
    }
    return false;
}

int BLEManager::transportInUse()
{
    return DeviceManager::getInstance()->getDeviceType();
}

// ---------------------------------------------------------------------------
// Scan and connect

void BLEManager::scanDevice()
{
    qCDebug(lcDevice) << "BLEManager::scanDevice";
    mConnectionMode = ModeScan;
    mDevices.clear();
    // A failed open's controller would keep the scan from connecting anything.
    if (mController && mController->state() == QLowEnergyController::UnconnectedState) {
        mConnectTimer->stop();
        dropService();
        dropController();
    }
    mBackend->startDiscovery();
}

void BLEManager::scanCancel()
{
    mConnectionMode = ModeScan;
    mBackend->stopDiscovery();
    mDevices.clear();
}

bool BLEManager::isScan()
{
    return mBackend->isDiscoveryActive();
}

void BLEManager::addDevice(const QBluetoothDeviceInfo &info)
{
    if (mConnectionMode != ModeScan)
        return;
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const QString name = info.name();
    bool accepted = false;
    for (const char *deviceName : kDeviceNames)
        accepted = accepted || name == QLatin1String(deviceName);
    if (!accepted)
        return;

    const QString identifier = deviceIdentifier(info);
    qCDebug(lcDevice) << "find device:" << name << ", " << identifier;
    bool known = false;
    for (int i = 0; i < mDevices.size(); ++i) {
        const QString candidate = deviceIdentifier(mDevices.at(i));
        qCDebug(lcDevice) << "mDevices[i]:" << candidate;
        known = known || candidate == identifier;
    }
    if (known)
        return;
    mDevices.append(info);
    connectDevice();
}

void BLEManager::connectDevice()
{
    qCDebug(lcDevice) << "BLEManager::connectDevice";
    if (mConnectionMode == ModeClosed) {
        qCDebug(lcDevice) << "0";
        return;
    }
    if (mController) {
        qCDebug(lcDevice) << "1";
        return;
    }
    if (mDevices.isEmpty())
        return;
    mCurrentDevice = mDevices.first();
    qCDebug(lcDevice) << "start connect " << deviceIdentifier(mCurrentDevice);
    mController = makeController(mCurrentDevice, false);
    mController->connectToDevice();
}

void BLEManager::deviceScanFinished()
{
    qCDebug(lcDevice) << "BLEManager::deviceScanFinished";
    emit signalScanFinished();
}

void BLEManager::deviceScanError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    qCDebug(lcDevice) << "BLEManager::deviceScanError:" << error;
}

void BLEManager::errorReceived(QLowEnergyController::Error error)
{
    qCDebug(lcDevice) << "BLEManager::errorReceived:" << error;
    if (mConnectionMode == ModeScan) {
        dropService();
        dropController();
        if (!mDevices.isEmpty())
            mDevices.removeFirst();
        connectDevice();
    } else if (mConnectionMode == ModeOpenSaved) {
        dropService();
        dropController();
        qCDebug(lcDevice) << "DDDDDD";
        emit signalConnectState(false, QString());
    }
}

// ---------------------------------------------------------------------------
// Open the saved device

void BLEManager::openDevice(QString uuid)
{
    qCDebug(lcDevice) << "BLEManager::openDevice:" << uuid;
    mConnectionMode = ModeOpenSaved;
    if (uuid.isEmpty()) {
        qCDebug(lcDevice) << "BBBBBB";
        emit signalConnectState(false, QString());
        return;
    }
    mSavedDeviceId = uuid;
    if (!isConnected()) {
        qCDebug(lcDevice) << "CCCCCC";
        emit signalConnectState(false, QString());
        return;
    }

    // The previous attempt's controller is released before the new one starts.
    dropService();
    dropController();
    mCurrentDevice = deviceFromIdentifier(uuid);
    mController = makeController(mCurrentDevice, true);

    // Started before the connect: when the system already holds the mouse
    // connected, BlueZ reports "connected" inside connectToDevice(), and that
    // report must find the timer running to stop it.
    qCDebug(lcDevice) << "start connect timer";
    mConnectTimer->start(kConnectTimeoutMs);
    mController->connectToDevice();
}

void BLEManager::onConnectTimeout()
{
    if (!mController)
        return;
    dropService();
    dropController();
    qCDebug(lcDevice) << "AAAAAAA";
    emit signalConnectState(false, QString());
}

BleController *BLEManager::makeController(const QBluetoothDeviceInfo &device, bool openingSaved)
{
    BleController *controller = mBackend->createController(device, this);
    controller->setRandomAddressType();
    connect(controller, &BleController::connected, this, &BLEManager::deviceConnected);
    connect(controller, &BleController::disconnected, this, &BLEManager::deviceDisconnected);
    connect(controller, &BleController::serviceDiscovered, this, &BLEManager::addLowEnergyService);
    connect(controller, &BleController::discoveryFinished, this, &BLEManager::serviceScanDone);
    if (openingSaved) {
        connect(controller, &BleController::stateChanged, this, &BLEManager::deviceStateChange);
        connect(controller, &BleController::errorOccurred, this,
                [] { qCDebug(lcDevice) << "Cannot connect to remote device."; });
    } else {
        connect(controller, &BleController::errorOccurred, this, &BLEManager::errorReceived);
    }
    return controller;
}

// ---------------------------------------------------------------------------
// Connection

void BLEManager::deviceConnected()
{
    qCDebug(lcDevice) << "BLEManager::deviceConnected mConnectionMode:" << mConnectionMode;
    if (mConnectionMode == ModeClosed || !mController)
        return;
    mConnectTimer->stop();
    mController->discoverServices();
}

void BLEManager::deviceStateChange(QLowEnergyController::ControllerState state)
{
    qCDebug(lcDevice) << "QLowEnergyController::stateChanged :" << state;
}

void BLEManager::addLowEnergyService(const QBluetoothUuid &uuid)
{
    qCDebug(lcDevice) << "BLEManager::addLowEnergyService:" << uuid.toString();
    if (mConnectionMode == ModeClosed || !mController || mService)
        return;
    if (uuid != uuidOf(kServiceUuid))
        return;
    mService = mController->createServiceObject(uuid, this);
    if (!mService)
        return;
    connect(mService, &BleService::stateChanged, this, &BLEManager::serviceDetailsDiscovered);
    connect(mService, &BleService::characteristicChanged, this, &BLEManager::serviceReceiverMessage);
    mService->discoverDetails();
}

void BLEManager::serviceScanDone()
{
    qCDebug(lcDevice) << "BLEManager::serviceScanDone";
    // A device without the mouse's service is not the mouse.
    if (mConnectionMode != ModeClosed && mController && !mService)
        connectionFailed();
}

void BLEManager::serviceDetailsDiscovered(QLowEnergyService::ServiceState state)
{
    qCDebug(lcDevice) << "BLEManager::serviceDetailsDiscovered:" << state;
    if (mConnectionMode == ModeClosed)
        return;
    if (mController)
        qCDebug(lcDevice) << "mController->state():" << mController->state();

    if (state == QLowEnergyService::InvalidService) {
        dropService();
        return;
    }
    if (state != QLowEnergyService::ServiceDiscovered || !mService)
        return;

    mNotifyCharacteristic = QBluetoothUuid();
    mWriteCharacteristic = QBluetoothUuid();
    const QList<QBluetoothUuid> characteristics = mService->characteristics();
    for (const QBluetoothUuid &characteristic : characteristics) {
        if (characteristic == uuidOf(kNotifyUuid)) {
            if (!mService->hasClientConfiguration(characteristic)) {
                connectionFailed();
                return;
            }
            mNotifyCharacteristic = characteristic;
            mService->writeClientConfiguration(characteristic, QByteArray::fromHex(kNotificationsOn));
        } else if (characteristic == uuidOf(kWriteUuid)) {
            mWriteCharacteristic = characteristic;
        }
    }
    if (mNotifyCharacteristic.isNull() || mWriteCharacteristic.isNull()) {
        connectionFailed();
        return;
    }

    qCDebug(lcDevice) << "BLEManager::serviceDetailsDiscovered  mConnectionMode:" << mConnectionMode;
    qCDebug(lcDevice) << "EEEEEE";
    emit signalConnectState(true, deviceIdentifier(mCurrentDevice));
    mBackend->stopDiscovery();
}

// The attempt reached the device but it lacks the service or a characteristic:
// drop it and report as for any failed attempt.
void BLEManager::connectionFailed()
{
    dropService();
    dropController();
    if (mConnectionMode == ModeScan) {
        if (!mDevices.isEmpty())
            mDevices.removeFirst();
        connectDevice();
    } else if (mConnectionMode == ModeOpenSaved) {
        mConnectTimer->stop();
        emit signalConnectState(false, QString());
    }
}

// ---------------------------------------------------------------------------
// Traffic

void BLEManager::serviceReceiverMessage(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    if (mConnectionMode == ModeClosed)
        return;
    if (characteristic != uuidOf(kNotifyUuid))
        return;
    emit signalReceiverMessage(value);
}

void BLEManager::serviceWriteMessage(QByteArray data)
{
    qCDebug(lcDevice) << "BLEManager::serviceWriteMessage";
    if (mConnectionMode == ModeClosed || !isOpen() || data.isEmpty() || !mService)
        return;
    mService->writeCharacteristic(mWriteCharacteristic, data);
}

// ---------------------------------------------------------------------------
// Disconnection and closing

void BLEManager::deviceDisconnected()
{
    qCDebug(lcDevice) << "BLEManager::deviceDisconnected";
    if (mConnectionMode == ModeScan) {
        if (mController) {
            if (mController->state() != QLowEnergyController::UnconnectedState)
                mDevices.clear();
            dropController();
        }
        return;
    }
    mConnectTimer->stop();
    dropController();
}

void BLEManager::closeDevice()
{
    qCDebug(lcDevice) << "BLEManager::closeDevice()";
    mConnectionMode = ModeClosed;
    // With the timer stopped nothing else would release an unconnected controller.
    mConnectTimer->stop();
    dropService();
    dropController();
}

bool BLEManager::isOpen() const
{
    return mController && mController->state() != QLowEnergyController::UnconnectedState;
}

// Clears the reference first and deletes later: the controller may be inside one
// of its own signals. Its signals no longer reach this manager, so a late
// "disconnected" cannot act on a newer controller.
void BLEManager::dropController()
{
    BleController *controller = mController;
    if (!controller)
        return;
    mController = nullptr;
    QObject::disconnect(controller, nullptr, this, nullptr);
    if (controller->state() != QLowEnergyController::UnconnectedState)
        controller->disconnectFromDevice();
    controller->deleteLater();
}

void BLEManager::dropService()
{
    BleService *service = mService;
    if (!service)
        return;
    mService = nullptr;
    QObject::disconnect(service, nullptr, this, nullptr);
    service->deleteLater();
}

// ---------------------------------------------------------------------------
// System connection, sleep and wake

bool BLEManager::isConnected()
{
    qCDebug(lcDevice) << "BLEManager::isConnected:";
    const QList<QBluetoothAddress> addresses = mBackend->connectedDevices();
    for (const QBluetoothAddress &address : addresses) {
        if (hasMousePrefix(address))
            return true;
    }
    return false;
}

void BLEManager::onSystemDeviceConnected(const QBluetoothAddress &address)
{
    qCDebug(lcDevice) << "deviceConnected address:" << address.toString();
    emit signalSystemDeviceConnected(address.toString());
    if (transportInUse() == 1 && mConnectionMode != ModeScan && hasMousePrefix(address))
        openDevice(mSavedDeviceId);
}

void BLEManager::onWakeApp()
{
    if (transportInUse() == 1)
        openDevice(mSavedDeviceId);
}

void BLEManager::onSleepApp()
{
    if (transportInUse() == 1)
        closeDevice();
}
