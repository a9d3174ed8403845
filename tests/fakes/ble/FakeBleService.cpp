#include "ble/FakeBleService.h"

FakeBleService::FakeBleService(const QList<Characteristic> &characteristics, QObject *parent)
    : BleService(parent), mCharacteristics(characteristics)
{
}

void FakeBleService::discoverDetails()
{
    ++detailRequests;
    mState = QLowEnergyService::DiscoveringServices;
    emit stateChanged(mState);
}

QList<QBluetoothUuid> FakeBleService::characteristics() const
{
    QList<QBluetoothUuid> uuids;
    for (const Characteristic &characteristic : mCharacteristics)
        uuids.append(characteristic.uuid);
    return uuids;
}

bool FakeBleService::hasClientConfiguration(const QBluetoothUuid &characteristic) const
{
    for (const Characteristic &c : mCharacteristics) {
        if (c.uuid == characteristic)
            return c.hasClientConfiguration;
    }
    return false;
}

void FakeBleService::writeClientConfiguration(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    configurationWrites.append({characteristic, value});
}

void FakeBleService::writeCharacteristic(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    writes.append({characteristic, value});
}

void FakeBleService::finishDetails()
{
    mState = QLowEnergyService::ServiceDiscovered;
    emit stateChanged(mState);
}

void FakeBleService::invalidate()
{
    mState = QLowEnergyService::InvalidService;
    emit stateChanged(mState);
}

void FakeBleService::notify(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    emit characteristicChanged(characteristic, value);
}
