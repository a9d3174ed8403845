#pragma once

// The 32-byte message exchanged with the mouse, in both directions and over both
// transports, and every code the program sends or understands.

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

constexpr int DEVICE_MSG_SIZE = 32;
// Bluetooth LE writes carry only the first 20 bytes of a message.
constexpr int DEVICE_BLE_WRITE_SIZE = 20;

// Message classes (byte 0, bits 0-4).
enum DeviceMsgClass {
    MSG_CLASS_REMOTE = 1,
    MSG_CLASS_USB = 6,
    MSG_CLASS_INTERACTIVE = 11,
};

// A request or answer of classes 1 and 6 is named by its group and command.
struct DeviceMsgCode {
    quint8 group;
    quint8 command;
};

// Class 1: settings and state of the mouse.
constexpr DeviceMsgCode CFG_REMOTE_AUDIO_VOLUME{3, 24};
constexpr DeviceMsgCode CFG_REMOTE_VERSION_MODULE{4, 10};
constexpr DeviceMsgCode CFG_REMOTE_FLASH_ID{4, 11};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_DPI{6, 2};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT{6, 3};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_SHAKE{6, 4};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_LAMPLIGHT{6, 5};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_SOUND_EFFECT{6, 6};
constexpr DeviceMsgCode CFG_SET_REMOTE_RESPONSE_ACK{6, 7};
constexpr DeviceMsgCode CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION{6, 9};
constexpr DeviceMsgCode CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE{6, 10};
constexpr DeviceMsgCode CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE{6, 11};

// Class 6: authentication, receiver and link.
constexpr DeviceMsgCode USB_CFG_MSG_DEVICE_AUTH{2, 5};
constexpr DeviceMsgCode USB_CFG_MSG_DONGLE_FLASH_ID{2, 11};
constexpr DeviceMsgCode USB_CFG_MSG_RF_LINK_STATUS{3, 10};
constexpr DeviceMsgCode USB_CFG_MSG_POWER_PLUG_IN{8, 2};
constexpr DeviceMsgCode USB_CFG_MSG_GET_AUDIO_ENABLE{8, 4};
constexpr DeviceMsgCode USB_CFG_MSG_SET_AUDIO_ENABLE{8, 6};

// Class 11: notices of the mouse (byte 4).
enum DeviceNoticeType {
    TYPE_PC_REMOTE_ACTIVE_NOTICE = 11,
    TYPE_PC_KEY_PASSTHROUGH = 16,
    TYPE_PC_POWER_PLUG_NOTICE = 111,
    TYPE_PC_REMOTE_SET_NOTICE = 120,
    TYPE_PC_BATTERY_VALUE_NOTICE = 123,
    TYPE_LOW_BAT_LEVEL_REPORT_MSG = 124,
};

// Sub-types of TYPE_PC_REMOTE_SET_NOTICE (byte 5).
enum DeviceRemoteSetType {
    REMOTE_SET_DPI = 1,
    REMOTE_SET_LAMPLIGHT = 3,
};

// Capability bits of the CFG_REMOTE_VERSION_MODULE answer, byte 11.
enum DeviceModuleBit {
    MODULE_BIT_SHAKE = 0x01,
    MODULE_BIT_LAMPLIGHT = 0x02,
    MODULE_BIT_SOUND_EFFECT = 0x04,
    MODULE_BIT_VOLUME_RANGE = 0x08,
    MODULE_BIT_WIRED = 0x20,
};

// Voice keys of TYPE_PC_KEY_PASSTHROUGH; every other key goes its own way.
constexpr int DEVICE_VOICE_KEY_FIRST = 3;
constexpr int DEVICE_VOICE_KEY_LAST = 6;

// Byte-exact view of one message. Multi-byte values are little-endian.
typedef struct st_small_base_com_msg {
    quint8 data[DEVICE_MSG_SIZE];

    int msgClass() const { return data[0] & 0x1F; }
    int noticeType() const { return data[4]; }
    int msgGroup() const { return data[5] & 0x0F; }
    int msgCommand() const { return data[6]; }
    bool queryFlag() const { return data[7] & 0x01; }
    bool validFlag() const { return data[7] & 0x10; }
    bool is(DeviceMsgCode code) const { return msgGroup() == code.group && msgCommand() == code.command; }

    quint8 byteAt(int index) const { return data[index]; }
    quint16 word16At(int index) const { return quint16(data[index] | (data[index + 1] << 8)); }
    quint32 word32At(int index) const
    {
        return quint32(data[index]) | (quint32(data[index + 1]) << 8) | (quint32(data[index + 2]) << 16)
               | (quint32(data[index + 3]) << 24);
    }
    // Bytes [from, from + count) as upper-case hexadecimal, two digits a byte.
    QString hexText(int from, int count) const
    {
        QString text;
        for (int i = from; i < from + count; ++i)
            text += QString::asprintf("%02X", unsigned(data[i]));
        return text;
    }

    void setWord16At(int index, quint16 value)
    {
        data[index] = quint8(value & 0xFF);
        data[index + 1] = quint8(value >> 8);
    }
    void setWord32At(int index, quint32 value)
    {
        for (int i = 0; i < 4; ++i)
            data[index + i] = quint8(value >> (8 * i));
    }

    // A request of class 1 or 6: all bytes zero but class, group, command and query flag.
    static st_small_base_com_msg request(int msgClass, DeviceMsgCode code, bool query)
    {
        st_small_base_com_msg msg{};
        msg.data[0] = quint8(msgClass & 0x1F);
        msg.data[5] = quint8(code.group & 0x0F);
        msg.data[6] = code.command;
        msg.data[7] = query ? 0x01 : 0x00;
        return msg;
    }
    // Any byte string read as a message: at most 32 bytes, zero-filled when shorter.
    static st_small_base_com_msg fromBytes(const void *bytes, int length)
    {
        st_small_base_com_msg msg{};
        if (bytes && length > 0)
            std::memcpy(msg.data, bytes, size_t(qMin(length, DEVICE_MSG_SIZE)));
        return msg;
    }
} ST_SMALL_BASE_COM_MSG;

static_assert(sizeof(ST_SMALL_BASE_COM_MSG) == DEVICE_MSG_SIZE, "a device message is 32 bytes");
static_assert(std::is_trivially_copyable<ST_SMALL_BASE_COM_MSG>::value, "messages are copied as bytes");
