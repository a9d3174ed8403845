#pragma once

#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QObject>

class BleService;

// The GATT client of one connection attempt, as BLEManager uses it.
class BleController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QLowEnergyController::ControllerState state() const = 0;
    virtual void setRandomAddressType() = 0;
    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    // A service object for a discovered service, or nullptr.
    virtual BleService *createServiceObject(const QBluetoothUuid &service, QObject *parent) = 0;

signals:
    void connected();
    void disconnected();
    void serviceDiscovered(const QBluetoothUuid &service);
    void discoveryFinished();
    void errorOccurred(QLowEnergyController::Error error);
    void stateChanged(QLowEnergyController::ControllerState state);
};
