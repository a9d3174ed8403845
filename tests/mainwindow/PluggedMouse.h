#pragma once

// The simulated mouse for presenter tests: authentication configured with a
// test table, the receiver plugged in and seen by the device link's hot-plug
// watcher before the test goes on.

#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "hidapi/FakeHidapi.h"
#include "mouse/SimulatedMouse.h"
#include "mouse/TestAuthentication.h"

#include <QtTest>

#include <memory>

namespace PluggedMouse {

inline void configureAuthentication()
{
    ServiceConfig &config = ServiceConfig::getInstance();
    config.setValue(ServiceConfig::DeviceAuthTable, TestAuthentication::kTable);
    config.setValue(ServiceConfig::DeviceAuthModulus, TestAuthentication::kModulus);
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
