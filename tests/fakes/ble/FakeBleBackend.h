#pragma once

#include "ble/FakeBleController.h"
#include "device/BleBackend.h"

#include <QList>
#include <QPointer>

// The system's Bluetooth for BLEManager tests: a discovery the test feeds, a list
// of connected addresses, and controllers that follow the mouse's GATT profile
// (service 0x1920 with 0x2B00 and 0x2B01) unless the test sets another.
class FakeBleBackend : public BleBackend
{
    Q_OBJECT
public:
    explicit FakeBleBackend(QObject *parent = nullptr);

    void startDiscovery() override;
    void stopDiscovery() override;
    bool isDiscoveryActive() const override { return mDiscovering; }
    QList<QBluetoothAddress> connectedDevices() override { return connected; }
    BleController *createController(const QBluetoothDeviceInfo &device, QObject *parent) override;

    static QBluetoothUuid uuid16(quint16 value) { return QBluetoothUuid(value); }
    static FakeBleController::Profile mouseProfile();
    static QBluetoothDeviceInfo leDevice(const QString &address, const QString &name);

    // Test side.
    void discover(const QBluetoothDeviceInfo &device) { emit deviceDiscovered(device); }
    void systemConnects(const QBluetoothAddress &address) { emit deviceConnected(address); }
    FakeBleController *lastController() const;

    QList<QBluetoothAddress> connected;
    FakeBleController::Profile profile;
    QList<QPointer<FakeBleController>> controllers;
    bool connectsAtOnce = false; // given to every controller made from now on
    int discoveryStarts = 0;
    int discoveryStops = 0;

private:
    bool mDiscovering = false;
};
