#include "device/QtBleBackend.h"
#include "app/Logging.h"

#include "device/BleController.h"
#include "device/BleService.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>

namespace {

// Whether BlueZ runs, or can be started, on the system bus. Qt Bluetooth warns
// when it finds no BlueZ; a computer without Bluetooth is no fault, so the
// bus is asked first.
bool bluezOnSystemBus()
{
    const QString service = QStringLiteral("org.bluez");
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    if (names->isServiceRegistered(service))
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

class QtBleService : public BleService
{
    Q_OBJECT
public:
    QtBleService(QLowEnergyService *service, QObject *parent) : BleService(parent), mService(service)
    {
        mService->setParent(this);
        connect(mService, &QLowEnergyService::stateChanged, this, &BleService::stateChanged);
        connect(mService, &QLowEnergyService::characteristicChanged, this,
                [this](const QLowEnergyCharacteristic &characteristic, const QByteArray &value) {
                    emit characteristicChanged(characteristic.uuid(), value);
                });
    }

    QLowEnergyService::ServiceState state() const override { return mService->state(); }
    void discoverDetails() override { mService->discoverDetails(); }

    QList<QBluetoothUuid> characteristics() const override
    {
        QList<QBluetoothUuid> uuids;
        const auto list = mService->characteristics();
        for (const QLowEnergyCharacteristic &characteristic : list)
            uuids.append(characteristic.uuid());
        return uuids;
    }

    bool hasClientConfiguration(const QBluetoothUuid &characteristic) const override
    {
        return clientConfiguration(characteristic).isValid();
    }

    void writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) override
    {
        const QLowEnergyDescriptor descriptor = clientConfiguration(characteristic);
        if (descriptor.isValid())
            mService->writeDescriptor(descriptor, value);
    }

    void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) override
    {
        const QLowEnergyCharacteristic target = mService->characteristic(characteristic);
        if (target.isValid())
            mService->writeCharacteristic(target, value, QLowEnergyService::WriteWithResponse);
    }

private:
    QLowEnergyDescriptor clientConfiguration(const QBluetoothUuid &characteristic) const
    {
        return mService->characteristic(characteristic)
            .descriptor(QBluetoothUuid(QBluetoothUuid::ClientCharacteristicConfiguration));
    }

    QLowEnergyService *mService;
};

class QtBleController : public BleController
{
    Q_OBJECT
public:
    QtBleController(const QBluetoothDeviceInfo &device, QObject *parent)
        : BleController(parent), mController(QLowEnergyController::createCentral(device, this))
    {
        connect(mController, &QLowEnergyController::connected, this, &BleController::connected);
        connect(mController, &QLowEnergyController::disconnected, this, &BleController::disconnected);
        connect(mController, &QLowEnergyController::serviceDiscovered, this, &BleController::serviceDiscovered);
        connect(mController, &QLowEnergyController::discoveryFinished, this, &BleController::discoveryFinished);
        connect(mController, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error), this,
                &BleController::errorOccurred);
        connect(mController, &QLowEnergyController::stateChanged, this, &BleController::stateChanged);
    }

    QLowEnergyController::ControllerState state() const override { return mController->state(); }
    void setRandomAddressType() override { mController->setRemoteAddressType(QLowEnergyController::RandomAddress); }
    void connectToDevice() override { mController->connectToDevice(); }
    void disconnectFromDevice() override { mController->disconnectFromDevice(); }
    void discoverServices() override { mController->discoverServices(); }

    BleService *createServiceObject(const QBluetoothUuid &service, QObject *parent) override
    {
        QLowEnergyService *object = mController->createServiceObject(service);
        return object ? new QtBleService(object, parent) : nullptr;
    }

private:
    QLowEnergyController *mController;
};

} // namespace

QtBleBackend::QtBleBackend(QObject *parent)
    : BleBackend(parent)
{
    if (!bluezOnSystemBus()) {
        qCInfo(lcDevice) << "Bluetooth: no BlueZ on the system bus; devices the system connects are not seen";
        return;
    }
    // Kept as a child: it tells of devices the system connects for as long as the backend lives.
    auto *localDevice = new QBluetoothLocalDevice(this);
    connect(localDevice, &QBluetoothLocalDevice::deviceConnected, this, &BleBackend::deviceConnected);
}

QtBleBackend::~QtBleBackend() = default;

// Made for the first scan: a program used through the receiver never needs it.
QBluetoothDeviceDiscoveryAgent *QtBleBackend::agent()
{
    if (mAgent)
        return mAgent;
    mAgent = new QBluetoothDeviceDiscoveryAgent(this);
    connect(mAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BleBackend::deviceDiscovered);
    connect(mAgent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BleBackend::discoveryFinished);
    connect(mAgent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BleBackend::discoveryCanceled);
    connect(mAgent, QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(&QBluetoothDeviceDiscoveryAgent::error),
            this, &BleBackend::discoveryError);
    return mAgent;
}

void QtBleBackend::startDiscovery()
{
    agent()->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleBackend::stopDiscovery()
{
    if (mAgent)
        mAgent->stop();
}

bool QtBleBackend::isDiscoveryActive() const
{
    return mAgent && mAgent->isActive();
}

QList<QBluetoothAddress> QtBleBackend::connectedDevices()
{
    // Asked afresh each time, as BlueZ may have started since.
    if (!bluezOnSystemBus())
        return {};
    QBluetoothLocalDevice local;
    return local.connectedDevices();
}

BleController *QtBleBackend::createController(const QBluetoothDeviceInfo &device, QObject *parent)
{
    return new QtBleController(device, parent);
}

#include "QtBleBackend.moc"
