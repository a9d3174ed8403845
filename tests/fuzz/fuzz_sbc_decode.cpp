// SBC_Decode on arbitrary bytes. Random bytes rarely carry a valid header check,
// so each input is also tried with the sync byte set and every check byte, which
// takes it through bit allocation and synthesis.
#include "device/SbcDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void decodeChecked(const uint8_t *data, int size, int bufferBytes)
{
    std::vector<int16_t> pcm(size_t(bufferBytes + 1) / 2 + 1, int16_t(0x1234));
    int pcmLength = bufferBytes;
    const int result = SBC_Decode(data, size, pcm.data(), &pcmLength);
    if (result > size)
        std::abort();
    if (result >= 0 && (pcmLength > bufferBytes || pcmLength < 0))
        std::abort();
    if (result < 0 && pcm.front() != int16_t(0x1234))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const int length = int(size);
    const int bufferBytes = size > 0 ? (data[0] & 1 ? 1024 : 256) : 0;
    if (size > 0 && data[0] == 0xFF)
        SBC_Init_Decoder();
    decodeChecked(data, length, bufferBytes);

    if (size < 4)
        return 0;
    // Every buffer size class, with the sync byte in place and each check byte;
    // only the matching one passes the check.
    std::vector<uint8_t> frame(data, data + size);
    frame[0] = 0x9C;
    for (int crc = 0; crc < 256; ++crc) {
        frame[3] = uint8_t(crc);
        decodeChecked(frame.data(), length, 2048);
    }
    return 0;
}
