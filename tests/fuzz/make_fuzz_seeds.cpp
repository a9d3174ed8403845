// Writes the seed files of the fuzz targets that start from well-formed input:
// device messages, Bluetooth LE voice notifications, SBC frames (encoded by
// libsbc) and relay sessions. Run by hand when an input format changes:
//   cmake --build build --target make_fuzz_seeds
//   build/tests/fuzz/make_fuzz_seeds tests/fuzz/seeds
#include "audio/SbcReference.h"
#include "device/DeviceProtocol.h"
#include "speech/SocketMessage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdio>
#include <initializer_list>

namespace {

QString gRoot;

bool write(const QString &target, const QString &name, const QByteArray &content)
{
    const QString folder = gRoot + QLatin1Char('/') + target;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// ---- device messages: a control byte, then the message --------------------

// Control 0x80: 32 message bytes, no ticks; 0x41: 16 bytes after 32 ticks of
// the click detection (the rest of the message is zero).
QByteArray sent(const QByteArray &message, bool ticksFirst = false)
{
    return ticksFirst ? char(0x41) + message.left(16) : char(0x80) + message.left(32);
}

QByteArray answer(DeviceMsgClass msgClass, DeviceMsgCode code, std::initializer_list<int> payload = {})
{
    QByteArray msg(DEVICE_MSG_SIZE, '\0');
    msg[0] = char(msgClass);
    msg[5] = char(code.group);
    msg[6] = char(code.command);
    msg[7] = char(0x10); // valid
    int i = 8;
    for (int byte : payload)
        msg[i++] = char(byte);
    return msg;
}

QByteArray notice(int type, int b5, int b6 = 0, int b7 = 0)
{
    QByteArray msg(DEVICE_MSG_SIZE, '\0');
    msg[0] = char(MSG_CLASS_INTERACTIVE);
    msg[4] = char(type);
    msg[5] = char(b5);
    msg[6] = char(b6);
    msg[7] = char(b7);
    return msg;
}

bool deviceMessages()
{
    const QString t = QStringLiteral("fuzz_device_message");
    QByteArray settings;
    for (const QByteArray &msg :
         {answer(MSG_CLASS_REMOTE, CFG_REMOTE_AUDIO_VOLUME, {5}),
          answer(MSG_CLASS_REMOTE, CFG_REMOTE_VERSION_MODULE, {0x0A, 0x1B, 0x2C, 0x07, 0, 1, 10}),
          answer(MSG_CLASS_REMOTE, CFG_REMOTE_FLASH_ID, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_DPI, {2}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT, {1}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_SHAKE, {1}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_LAMPLIGHT, {1}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_SOUND_EFFECT, {0}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_RESPONSE_ACK),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION, {0x40, 0x06}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE, {0xE8, 0x03, 0xB0, 0x04, 0x40, 0x06}),
          answer(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE, {0x03})})
        settings += sent(msg);

    QByteArray receiver;
    for (const QByteArray &msg :
         {answer(MSG_CLASS_USB, USB_CFG_MSG_DONGLE_FLASH_ID, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}),
          answer(MSG_CLASS_USB, USB_CFG_MSG_RF_LINK_STATUS, {1}), answer(MSG_CLASS_USB, USB_CFG_MSG_POWER_PLUG_IN, {1}),
          answer(MSG_CLASS_USB, USB_CFG_MSG_GET_AUDIO_ENABLE, {1}),
          answer(MSG_CLASS_USB, USB_CFG_MSG_SET_AUDIO_ENABLE, {1})})
        receiver += sent(msg);
    // An authentication answer without a challenge: never authenticates.
    receiver += sent(answer(MSG_CLASS_USB, USB_CFG_MSG_DEVICE_AUTH, {3, 0x78, 0x56, 0x34, 0x12}));

    QByteArray notices;
    for (const QByteArray &msg :
         {notice(TYPE_PC_REMOTE_ACTIVE_NOTICE, 1), notice(TYPE_PC_BATTERY_VALUE_NOTICE, 0x10, 0x0E),
          notice(TYPE_PC_POWER_PLUG_NOTICE, 0, 0, 0x08), notice(TYPE_PC_REMOTE_SET_NOTICE, REMOTE_SET_DPI, 2),
          notice(TYPE_PC_REMOTE_SET_NOTICE, REMOTE_SET_LAMPLIGHT, 1), notice(TYPE_LOW_BAT_LEVEL_REPORT_MSG, 5, 0, 0x04),
          notice(TYPE_PC_REMOTE_ACTIVE_NOTICE, 0)})
        notices += sent(msg);

    // Voice keys as the click detection sees them: a press, ticks, a release.
    QByteArray clicks;
    for (int key = DEVICE_VOICE_KEY_FIRST; key <= DEVICE_VOICE_KEY_LAST; ++key) {
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 1));
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 0), true);
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 1));
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 0));
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 1), true);
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 1), true);
        clicks += sent(notice(TYPE_PC_KEY_PASSTHROUGH, key, 0), true);
    }
    return write(t, "settings_answers", settings) && write(t, "receiver_answers", receiver)
           && write(t, "notices", notices) && write(t, "voice_key_clicks", clicks);
}

// ---- SBC frames -------------------------------------------------------------

// libsbc's codes: frequency 0 = 16 kHz ... 3 = 48 kHz; blocks 0..3 = 4..16;
// subbands 0 = 4, 1 = 8; mode 0 mono, 1 dual, 2 stereo, 3 joint; allocation 0 loudness, 1 SNR.
SbcReference::Config voiceConfig(int bitpool)
{
    return {0, 3, 1, 0, 0, bitpool};
}

QList<QByteArray> frames(const SbcReference::Config &config, int count)
{
    const int perChannel = SbcReference::frameSamples(config) / SbcReference::channels(config);
    return SbcReference::encode(config,
                                SbcReference::testSignal(SbcReference::channels(config), perChannel * count, 9000));
}

bool sbcFrames()
{
    const QString t = QStringLiteral("fuzz_sbc_decode");
    struct Seed {
        const char *name;
        SbcReference::Config config;
    };
    const Seed seeds[] = {
        {"mono_16k_bitpool6", voiceConfig(6)},     {"mono_16k_bitpool11", voiceConfig(11)},
        {"mono_16k_bitpool15", voiceConfig(15)},   {"mono_16k_bitpool22", voiceConfig(22)},
        {"mono_16k_bitpool28", voiceConfig(28)},   {"mono_snr_4_subbands", {0, 3, 0, 0, 1, 12}},
        {"stereo_32k_4_blocks", {1, 0, 1, 2, 0, 20}}, {"joint_44k_4_blocks", {2, 0, 0, 3, 1, 16}},
        {"dual_48k_4_blocks", {3, 0, 1, 1, 0, 10}},  {"mono_48k_8_blocks", {3, 1, 1, 0, 1, 32}},
    };
    for (const Seed &seed : seeds) {
        const QList<QByteArray> encoded = frames(seed.config, 2);
        if (encoded.size() < 2 || !write(t, seed.name, encoded.at(1)))
            return false;
    }
    return true;
}

// ---- Bluetooth LE voice notifications: a length byte, then the notification --

QByteArray notification(int marker, const QByteArray &payload)
{
    const QByteArray bytes = char(marker) + QByteArray(1, '\0') + payload;
    return char(bytes.size()) + bytes;
}

// The frame without the three header bytes the mouse leaves out.
QByteArray body(const QByteArray &frame)
{
    return frame.mid(3);
}

bool bleNotifications()
{
    const QString t = QStringLiteral("fuzz_ble_notification");
    const QList<QByteArray> bp11 = frames(voiceConfig(11), 4);
    const QList<QByteArray> bp28 = frames(voiceConfig(28), 2);
    const QList<QByteArray> bp22 = frames(voiceConfig(22), 4);
    const QList<QByteArray> bp6 = frames(voiceConfig(6), 3);
    const QList<QByteArray> bp15 = frames(voiceConfig(15), 4);
    if (bp11.size() < 4 || bp28.size() < 2 || bp22.size() < 4 || bp6.size() < 3 || bp15.size() < 4)
        return false;

    QByteArray whole;
    whole += notification(0x0F, bp11.at(1));
    whole += notification(0x07, bp28.at(1));
    QByteArray twoBodies;
    twoBodies += notification(0x07, body(bp22.at(1)) + body(bp22.at(2)));
    twoBodies += notification(0x0F, body(bp22.at(3)) + body(bp22.at(0)));
    QByteArray bitpool6;
    for (const QByteArray &frame : bp6)
        bitpool6 += notification(0x26, body(frame));
    QByteArray halves; // first part (18 body bytes), then second part (17)
    halves += notification(0x12, body(bp15.at(1)).left(18));
    halves += notification(0x32, body(bp15.at(1)).mid(18));
    halves += notification(0x52, body(bp15.at(2)).left(18));
    halves += notification(0x72, body(bp15.at(2)).mid(18));
    QByteArray pieces; // two bodies of 27 bytes in three pieces of 18
    const QByteArray stream = body(bp11.at(1)) + body(bp11.at(2));
    pieces += notification(0x0E, stream.mid(0, 18));
    pieces += notification(0x2E, stream.mid(18, 18));
    pieces += notification(0x4E, stream.mid(36, 18));
    // A message of the mouse among voice packets.
    QByteArray mixed = notification(0x26, body(bp6.at(0)));
    QByteArray message = notice(TYPE_PC_BATTERY_VALUE_NOTICE, 0x10, 0x0E).left(DEVICE_BLE_WRITE_SIZE);
    mixed += char(message.size()) + message;
    mixed += notification(0x26, body(bp6.at(1)));

    return write(t, "whole_frames", whole) && write(t, "two_bitpool22_bodies", twoBodies)
           && write(t, "bitpool6", bitpool6) && write(t, "bitpool15_halves", halves)
           && write(t, "bitpool11_pieces", pieces) && write(t, "message_among_voice", mixed);
}

// ---- relay sessions: the odd first byte, then operations ---------------------
// (see fuzz_relay_stream.cpp for the operation codes)

enum Op { Start, Stop, Skip, ControlRaw, ControlList, EventsRaw, Event, Audio, Timer, CloseControl, CloseRecognition, Burst };
enum TimerName { StartTimer, EndTimer, ListTimer, DrainTimer };
enum Code { Accepted, Refused, Zero, Restart, Failure };

struct Script {
    QByteArray bytes = QByteArray(1, char(1)); // odd: the session script

    Script &op(Op code, std::initializer_list<int> args = {})
    {
        bytes += char(code);
        for (int a : args)
            bytes += char(a);
        return *this;
    }
    // Entries of (server index, load); index 3 is a port nobody listens on.
    Script &list(std::initializer_list<std::pair<int, int>> entries)
    {
        op(ControlList, {int(entries.size())});
        for (const auto &entry : entries) {
            bytes += char(entry.first);
            bytes += char(entry.second);
        }
        return *this;
    }
    Script &event(int type, Code code, int server = 0, const QByteArray &text = QByteArray())
    {
        op(Event, {type - SocketMessage::ON_START_WORKING, code, server, int(text.size())});
        bytes += text;
        return *this;
    }
    Script &raw(Op code, const QByteArray &data, int server = -1)
    {
        bytes += char(code);
        if (server >= 0)
            bytes += char(server);
        bytes += char(data.size());
        bytes += data;
        return *this;
    }
};

bool relaySessions()
{
    const QString t = QStringLiteral("fuzz_relay_stream");
    using M = SocketMessage;
    Script normal;
    normal.op(Start, {0}).list({{0, 0}}).event(M::ON_PARAMS_ACK, Accepted).op(Audio, {1, 20}).op(Audio, {1, 20})
        .event(M::ON_START_WORKING, Zero).event(M::ON_FLUSH, Zero, 0, "ab").op(Burst, {80, 1})
        .event(M::ON_FINISH, Zero, 0, "abc").op(Stop).op(Timer, {DrainTimer}).event(M::ON_LONG_SPEECH_END, Zero)
        .event(M::ON_END_ACK, Zero);
    Script failover;
    failover.op(Start, {1}).list({{0, 3}, {1, 1}, {2, 1}}).event(M::ON_PARAMS_ACK, Refused, 1)
        .event(M::ON_PARAMS_ACK, Accepted, 2).op(Audio, {2, 30}).op(Timer, {StartTimer})
        .event(M::ON_FLUSH, Zero, 2, "x").op(Stop).op(Timer, {DrainTimer}).op(Timer, {EndTimer});
    Script noPorts;
    noPorts.op(Start, {2}).list({{3, 0}, {3, 1}}).op(Stop).op(Start, {2}).list({}).op(Timer, {ListTimer});
    Script silentList;
    silentList.op(Start, {3}).op(Burst, {60, 40}).op(Stop).op(Timer, {DrainTimer}).op(Timer, {ListTimer});
    Script split;
    split.op(Start, {4})
        .raw(ControlRaw, "[{\"port\":1,\"cou")
        .raw(ControlRaw, "nt\":0},{\"port\":70000,\"count\":0}]")
        .list({{0, 0}})
        .event(M::ON_PARAMS_ACK, Accepted)
        .raw(EventsRaw, "{\"type\":51,\"code\":0,\"data\":\"{\\\"results_recognition\\\":[\\\"a\\\"]}\"}\n{\"ty", 0)
        .raw(EventsRaw, "pe\":52,\"code\":0,\"data\":\"\"}", 0)
        .op(CloseRecognition, {0});
    Script errors;
    errors.op(Start, {5}).list({{0, 0}}).event(M::ON_PARAMS_ACK, Accepted).event(M::ON_ERROR, Restart)
        .event(M::ON_ERROR, Failure).op(Audio, {0, 90}).op(CloseRecognition, {0}).op(Start, {5}).op(CloseControl);
    Script skipped;
    skipped.op(Start, {6}).list({{1, 0}}).event(M::ON_PARAMS_ACK, Accepted, 1).event(M::ON_FLUSH, Zero, 1, "hi")
        .op(Skip).event(M::ON_FINISH, Zero, 1, "hi").event(M::ON_LONG_SPEECH_END, Zero, 1).op(Timer, {EndTimer})
        .op(Start, {6});
    return write(t, "session", normal.bytes) && write(t, "session_failover", failover.bytes)
           && write(t, "session_no_ports", noPorts.bytes) && write(t, "session_silent_list", silentList.bytes)
           && write(t, "session_split_reads", split.bytes) && write(t, "session_errors", errors.bytes)
           && write(t, "session_skipped", skipped.bytes);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    if (!SbcReference::available()) {
        std::fprintf(stderr, "libsbc is needed to encode the SBC seeds\n");
        return 1;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);
    return deviceMessages() && sbcFrames() && bleNotifications() && relaySessions() ? 0 : 1;
}
