#include "ble/FakeBleBackend.h"

FakeBleBackend::FakeBleBackend(QObject *parent) : BleBackend(parent), profile(mouseProfile())
{
}

FakeBleController::Profile FakeBleBackend::mouseProfile()
{
    FakeBleController::Profile mouse;
    mouse.insert(uuid16(0x1920), {{uuid16(0x2B00), true}, {uuid16(0x2B01), false}});
    return mouse;
}

QBluetoothDeviceInfo FakeBleBackend::leDevice(const QString &address, const QString &name)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

void FakeBleBackend::startDiscovery()
{
    ++discoveryStarts;
    mDiscovering = true;
}

void FakeBleBackend::stopDiscovery()
{
    ++discoveryStops;
    if (!mDiscovering)
        return;
    mDiscovering = false;
    emit discoveryCanceled();
}

BleController *FakeBleBackend::createController(const QBluetoothDeviceInfo &device, QObject *parent)
{
    auto *controller = new FakeBleController(device, profile, parent);
    controller->connectsAtOnce = connectsAtOnce;
    controllers.append(controller);
    return controller;
}

FakeBleController *FakeBleBackend::lastController() const
{
    return controllers.isEmpty() ? nullptr : controllers.last().data();
}
