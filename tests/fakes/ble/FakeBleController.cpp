#include "ble/FakeBleController.h"

FakeBleController::FakeBleController(const QBluetoothDeviceInfo &info, const Profile &profile, QObject *parent)
    : BleController(parent), device(info), mProfile(profile)
{
}

void FakeBleController::connectToDevice()
{
    ++connectRequests;
    mState = QLowEnergyController::ConnectingState;
    emit stateChanged(mState);
    if (connectsAtOnce)
        finishConnect();
}

void FakeBleController::disconnectFromDevice()
{
    ++disconnectRequests;
    const bool wasLinked = mState != QLowEnergyController::UnconnectedState
        && mState != QLowEnergyController::ConnectingState;
    mState = QLowEnergyController::UnconnectedState;
    emit stateChanged(mState);
    if (wasLinked)
        emit disconnected();
}

void FakeBleController::discoverServices()
{
    ++serviceDiscoveryRequests;
    mState = QLowEnergyController::DiscoveringState;
    emit stateChanged(mState);
}

BleService *FakeBleController::createServiceObject(const QBluetoothUuid &uuid, QObject *parent)
{
    if (!mProfile.contains(uuid))
        return nullptr;
    auto *created = new FakeBleService(mProfile.value(uuid), parent);
    service = created;
    return created;
}

void FakeBleController::finishConnect()
{
    mState = QLowEnergyController::ConnectedState;
    emit stateChanged(mState);
    emit connected();
}

void FakeBleController::fail(QLowEnergyController::Error error)
{
    mState = QLowEnergyController::UnconnectedState;
    emit stateChanged(mState);
    emit errorOccurred(error);
}

void FakeBleController::announceServices()
{
    for (auto it = mProfile.cbegin(); it != mProfile.cend(); ++it)
        emit serviceDiscovered(it.key());
    mState = QLowEnergyController::DiscoveredState;
    emit stateChanged(mState);
    emit discoveryFinished();
}

void FakeBleController::loseLink()
{
    mState = QLowEnergyController::UnconnectedState;
    emit stateChanged(mState);
    emit disconnected();
}
