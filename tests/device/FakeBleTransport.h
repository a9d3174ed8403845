#pragma once

// The device manager's Bluetooth LE transport on the fake backend. The
// transport is a singleton made once per process: whichever test class of this
// executable asks first installs the fake, and every later one finds it there.

#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"

inline FakeBleBackend *fakeBleTransport()
{
    BLEManager::setDefaultBackend(new FakeBleBackend());
    FakeBleBackend *backend = BLEManager::getInstance()->findChild<FakeBleBackend *>();
    // Not taken when the transport already existed: drop it.
    BLEManager::setDefaultBackend(nullptr);
    return backend;
}
