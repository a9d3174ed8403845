// The Bluetooth LE notification parser on a stream of arbitrary notifications:
// each input is cut into notifications whose lengths come from the input itself.
#include "device/BleVoiceParser.h"
#include "device/SbcDecoder.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static BleVoiceParser parser;
    static bool initialised = false;
    if (!initialised) {
        SBC_Init_Decoder();
        initialised = true;
    }
    // Voice markers are rare among random first bytes: a first byte with the top
    // bit set is turned into one of them.
    static const uint8_t kMarkers[] = {0x07, 0x0F, 0x26, 0x12, 0x32, 0x52, 0x72, 0x0E, 0x2E, 0x4E};
    size_t offset = 0;
    while (offset < size) {
        const size_t length = data[offset] % 131;
        ++offset;
        const size_t take = length < size - offset ? length : size - offset;
        QByteArray notification(reinterpret_cast<const char *>(data + offset), int(take));
        if (!notification.isEmpty() && (uint8_t(notification[0]) & 0x80))
            notification[0] = char(kMarkers[uint8_t(notification[0]) % sizeof kMarkers]);
        offset += take;

        QList<QByteArray> frames;
        bool streaming = false;
        const bool voice = parser.parse(notification, &frames, &streaming);
        if (!voice && (!frames.isEmpty() || streaming))
            std::abort();
        for (const QByteArray &frame : frames) {
            if (frame.size() != 256)
                std::abort();
        }
        if (parser.bufferedBytes() > BleVoiceParser::kMaxBufferSize)
            std::abort();
    }
    return 0;
}
