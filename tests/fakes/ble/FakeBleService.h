#pragma once

#include "device/BleService.h"

#include <QList>
#include <QPair>

// A GATT service whose characteristics a test lays out; it records what is
// written and sends notifications on request.
class FakeBleService : public BleService
{
    Q_OBJECT
public:
    struct Characteristic {
        QBluetoothUuid uuid;
        bool hasClientConfiguration = true;
    };

    FakeBleService(const QList<Characteristic> &characteristics, QObject *parent);

    QLowEnergyService::ServiceState state() const override { return mState; }
    void discoverDetails() override;
    QList<QBluetoothUuid> characteristics() const override;
    bool hasClientConfiguration(const QBluetoothUuid &characteristic) const override;
    void writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value) override;
    void writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value) override;

    // Test side.
    void finishDetails();
    void invalidate();
    void notify(const QBluetoothUuid &characteristic, const QByteArray &value);

    int detailRequests = 0;
    QList<QPair<QBluetoothUuid, QByteArray>> configurationWrites;
    QList<QPair<QBluetoothUuid, QByteArray>> writes;

private:
    QList<Characteristic> mCharacteristics;
    QLowEnergyService::ServiceState mState = QLowEnergyService::DiscoveryRequired;
};
