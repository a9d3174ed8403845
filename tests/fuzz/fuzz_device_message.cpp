// Feeds arbitrary bytes to the device manager's message handler, as messages of
// any length (zero-filled to 32 bytes) interleaved with click-detection ticks.
// Garbage must never crash it, and without a challenge sent nothing can
// authenticate the mouse.
#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
// Known codes, so that random bytes reach every handler and not only the
// "ignored" branches.
const DeviceMsgCode kCodes[] = {
    CFG_REMOTE_AUDIO_VOLUME, CFG_REMOTE_VERSION_MODULE, CFG_REMOTE_FLASH_ID, CFG_SET_REMOTE_MOUSE_DPI,
    CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT, CFG_SET_REMOTE_MOUSE_SHAKE, CFG_SET_REMOTE_MOUSE_LAMPLIGHT,
    CFG_SET_REMOTE_MOUSE_SOUND_EFFECT, CFG_SET_REMOTE_RESPONSE_ACK, CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION,
    CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE, CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE, USB_CFG_MSG_DEVICE_AUTH,
    USB_CFG_MSG_DONGLE_FLASH_ID, USB_CFG_MSG_RF_LINK_STATUS, USB_CFG_MSG_POWER_PLUG_IN,
    USB_CFG_MSG_GET_AUDIO_ENABLE, USB_CFG_MSG_SET_AUDIO_ENABLE,
};
const int kNotices[] = {
    TYPE_PC_REMOTE_ACTIVE_NOTICE, TYPE_PC_KEY_PASSTHROUGH, TYPE_PC_POWER_PLUG_NOTICE, TYPE_PC_REMOTE_SET_NOTICE,
    TYPE_PC_BATTERY_VALUE_NOTICE, TYPE_LOW_BAT_LEVEL_REPORT_MSG,
};
const int kClasses[] = {MSG_CLASS_REMOTE, MSG_CLASS_USB, MSG_CLASS_INTERACTIVE};

// Keeps the random bytes but gives the message a known class and code or notice.
void steer(ST_SMALL_BASE_COM_MSG *msg)
{
    const int msgClass = kClasses[msg->data[0] % 3];
    msg->data[0] = quint8((msg->data[0] & 0xE0) | msgClass);
    if (msgClass == MSG_CLASS_INTERACTIVE) {
        msg->data[4] = quint8(kNotices[msg->data[4] % (sizeof kNotices / sizeof kNotices[0])]);
        if (msg->data[4] == TYPE_PC_KEY_PASSTHROUGH)
            msg->data[5] = quint8(1 + msg->data[5] % 8);
    } else {
        const DeviceMsgCode code = kCodes[msg->data[6] % (sizeof kCodes / sizeof kCodes[0])];
        msg->data[5] = quint8((msg->data[5] & 0xF0) | code.group);
        msg->data[6] = code.command;
    }
}

DeviceManager *manager()
{
    static int argc = 1;
    static char name[] = "fuzz_device_message";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    static DeviceManager *dm = [] {
        // A table is configured, so an answer would be checked if a challenge were out.
        ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthTable,
                                              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
        ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthModulus, "97");
        return DeviceManager::getInstance();
    }();
    return dm;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DeviceManager *dm = manager();
    size_t pos = 0;
    while (pos < size) {
        const uint8_t control = data[pos++];
        if (control & 0x01) {
            for (int i = 0; i < (control >> 1) % 64; ++i)
                dm->onKeyCheck();
        }
        const size_t length = std::min<size_t>(size - pos, (control >> 2) % 41);
        ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::fromBytes(data + pos, int(length));
        if (control & 0x02)
            steer(&msg);
        dm->handleMessage(msg);
        pos += length;
    }
    if (dm->isAuth())
        std::abort();
    return 0;
}
