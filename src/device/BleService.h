#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QLowEnergyService>
#include <QObject>

// One GATT service of a connected device, as BLEManager uses it. Characteristics
// are named by their UUID; the Qt Bluetooth implementation is in QtBleBackend.
class BleService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QLowEnergyService::ServiceState state() const = 0;
    virtual void discoverDetails() = 0;
    // The characteristics in the order the service lists them.
    virtual QList<QBluetoothUuid> characteristics() const = 0;
    // Whether the characteristic has a valid client characteristic configuration
    // descriptor (0x2902).
    virtual bool hasClientConfiguration(const QBluetoothUuid &characteristic) const = 0;
    virtual void writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) = 0;
    // Write with response.
    virtual void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) = 0;

signals:
    void stateChanged(QLowEnergyService::ServiceState state);
    void characteristicChanged(const QBluetoothUuid &characteristic, const QByteArray &value);
};
