#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QList>
#include <QObject>

class BleController;

// What BLEManager needs of the system's Bluetooth: an LE discovery, the list and
// the connection notices of the devices the system holds connected, and GATT
// clients. QtBleBackend is the Qt Bluetooth one; tests use a fake.
class BleBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Discovery, Bluetooth LE only.
    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    virtual bool isDiscoveryActive() const = 0;

    // Addresses of the devices the system has connected now.
    virtual QList<QBluetoothAddress> connectedDevices() = 0;

    virtual BleController *createController(const QBluetoothDeviceInfo &device, QObject *parent) = 0;

signals:
    void deviceDiscovered(const QBluetoothDeviceInfo &device);
    void discoveryFinished();
    void discoveryCanceled();
    void discoveryError(QBluetoothDeviceDiscoveryAgent::Error error);
    // The system reports a newly connected device.
    void deviceConnected(const QBluetoothAddress &address);
};
