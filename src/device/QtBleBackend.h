#pragma once

#include "device/BleBackend.h"

class QBluetoothDeviceDiscoveryAgent;

// BleBackend on Qt Bluetooth (BlueZ on Linux).
class QtBleBackend : public BleBackend
{
    Q_OBJECT
public:
    explicit QtBleBackend(QObject *parent = nullptr);
    ~QtBleBackend() override;

    void startDiscovery() override;
    void stopDiscovery() override;
    bool isDiscoveryActive() const override;
    QList<QBluetoothAddress> connectedDevices() override;
    BleController *createController(const QBluetoothDeviceInfo &device, QObject *parent) override;

private:
    QBluetoothDeviceDiscoveryAgent *agent();

    QBluetoothDeviceDiscoveryAgent *mAgent = nullptr;
};
