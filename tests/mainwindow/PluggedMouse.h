#pragma once

// The simulated mouse for presenter tests: authentication configured with a
// test table, the receiver plugged in and seen by the device link's hot-plug
// watcher before the test goes on.

#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "hidapi/FakeHidapi.h"
#include "mouse/SimulatedMouse.h"

#include <QtTest>

#include <memory>

namespace PluggedMouse {

inline void configureAuthentication()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    config.setValue(ServiceConfig::DeviceAuthTable,
                    "0x9E3779B9,0x7F4A7C15,0x85EBCA6B,0xC2B2AE35,0x27D4EB2F,0x165667B1,0xD3A2646C,0xFD7046C5,"
                    "0xB55A4F09,0x0A1B2C3D,0x4E5F6071,0x8293A4B5,0xC6D7E8F9,0x13579BDF,0x2468ACE0,0xDEADBEEF");
    config.setValue(ServiceConfig::DeviceAuthModulus, "97");
}

// A new mouse with its receiver plugged in; the device link's first listing
// (made now if it is new) has seen it.
inline std::unique_ptr<SimulatedMouse> plugIn()
{
    configureAuthentication();
    FakeHid::reset();
    auto mouse = std::make_unique<SimulatedMouse>();
    mouse->plugIn();
    const int listed = FakeHid::enumerateCount();
    DeviceManager::getInstance();
    if (!QTest::qWaitFor([listed] { return FakeHid::enumerateCount() > listed; }, 20000))
        qWarning("the receiver was not listed");
    return mouse;
}

} // namespace PluggedMouse
