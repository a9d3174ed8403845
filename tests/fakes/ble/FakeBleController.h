#pragma once

#include "ble/FakeBleService.h"
#include "device/BleController.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QPointer>

// A GATT client the test moves through its states: connect, fail, announce
// services, lose the link.
class FakeBleController : public BleController
{
    Q_OBJECT
public:
    using Profile = QHash<QBluetoothUuid, QList<FakeBleService::Characteristic>>;

    FakeBleController(const QBluetoothDeviceInfo &device, const Profile &profile, QObject *parent);

    QLowEnergyController::ControllerState state() const override { return mState; }
    void setRandomAddressType() override { randomAddressType = true; }
    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    BleService *createServiceObject(const QBluetoothUuid &service, QObject *parent) override;

    // Test side.
    void finishConnect();
    void fail(QLowEnergyController::Error error = QLowEnergyController::ConnectionError);
    // Reports every service of the profile, then the end of the discovery.
    void announceServices();
    void loseLink();

    QBluetoothDeviceInfo device;
    bool randomAddressType = false;
    int connectRequests = 0;
    int disconnectRequests = 0;
    int serviceDiscoveryRequests = 0;
    // Like BlueZ when the system already holds the device connected: connected()
    // is reported inside connectToDevice().
    bool connectsAtOnce = false;
    QPointer<FakeBleService> service;

private:
    Profile mProfile;
    QLowEnergyController::ControllerState mState = QLowEnergyController::UnconnectedState;
};
