#include "device/SbcDecoder.h"

#include <cstring>

namespace {

// Fixed-point formats. Subband samples carry 12 fraction bits (|value| < 2^17 even
// after the joint-stereo sum), the synthesis history 10; the cosine factors have 28
// and the window 24. Products are summed in 64 bits, so the output is the exactly
// rounded filter result up to well below one least significant bit.
constexpr int kSampleFrac = 12;
constexpr int kCosFrac = 28;
constexpr int kHistoryFrac = 10;
constexpr int kWindowFrac = 24;
constexpr int kHistoryShift = kCosFrac + kSampleFrac - kHistoryFrac;
constexpr int kOutputShift = kHistoryFrac + kWindowFrac;

constexpr int kRing = 10; // blocks of history the window spans

enum ChannelMode { Mono = 0, DualChannel = 1, Stereo = 2, JointStereo = 3 };
enum Allocation { Loudness = 0, Snr = 1 };

constexpr int kBlocks[4] = {4, 8, 12, 16};

// Loudness offsets per sampling frequency (16, 32, 44.1, 48 kHz).
constexpr int kOffset4[4][4] = {
    {-1, 0, 0, 0}, {-2, 0, 0, 1}, {-2, 0, 0, 1}, {-2, 0, 0, 1}};
constexpr int kOffset8[4][8] = {
    {-2, 0, 0, 0, 0, 0, 0, 1},
    {-3, 0, 0, 0, 0, 0, 1, 2},
    {-4, 0, 0, 0, 0, 0, 1, 2},
    {-4, 0, 0, 0, 0, 0, 1, 2}};

// CRC-8, polynomial x^8 + x^4 + x^3 + x^2 + 1.
struct CrcTable {
    uint8_t v[256];
    constexpr CrcTable() : v()
    {
        for (int i = 0; i < 256; ++i) {
            unsigned crc = unsigned(i);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x80) ? ((crc << 1) ^ 0x1D) & 0xFF : (crc << 1) & 0xFF;
            v[i] = uint8_t(crc);
        }
    }
};
constexpr CrcTable kCrc;

// Reciprocals of the level counts 2^bits - 1, scaled by 2^32 and rounded.
struct LevelTable {
    uint64_t v[17];
    constexpr LevelTable() : v()
    {
        for (int b = 1; b <= 16; ++b) {
            const uint64_t levels = (uint64_t(1) << b) - 1;
            v[b] = ((uint64_t(1) << 32) + levels / 2) / levels;
        }
    }
};
constexpr LevelTable kReciprocal;

// Synthesis window: the prototype filter of the standard times -M, Q24.
constexpr int32_t kWindow8[80] = {
    0, -21015, -46071, -74440, -110585, -152998, -198159, -239406,
    -270023, -282357, -267703, -216971, -121085, 23999, 221423, 469383,
    -759605, -1077689, -1403709, -1710905, -1966629, -2134674, -2177125, -2056002,
    -1736399, -1188844, -392464, 659785, 1965002, 3504408, 5244576, 7138679,
    -9126664, -11138026, -13096347, -14924567, -16544288, -17886447, -18891616, -19513895,
    -19723975, -19513895, -18891616, -17886447, -16544288, -14924567, -13096347, -11138026,
    9126664, 7138679, 5244576, 3504408, 1965002, 659785, -392464, -1188844,
    -1736399, -2056002, -2177125, -2134674, -1966629, -1710905, -1403709, -1077689,
    759605, 469383, 221423, 23999, -121085, -216971, -267703, -282357,
    -270023, -239406, -198159, -152998, -110585, -74440, -46071, -21015,
};
constexpr int32_t kWindow4[40] = {
    0, -36007, -100119, -183456, -257510, -261191, -125213, 205361,
    -732410, -1371605, -1937818, -2160498, -1736561, -411542, 1934193, 5210758,
    -9099511, -13085413, -16551506, -18913171, -19751168, -18913171, -16551506, -13085413,
    9099511, 5210758, 1934193, -411542, -1736561, -2160498, -1937818, -1371605,
    732410, 205361, -125213, -261191, -257510, -183456, -100119, -36007,
};

// Matrixing N[k][i] = cos((i + 1/2)(k + M/2) pi / M), Q28. Row k of the 2M rows
// is even or odd in i <-> M-1-i, and the rows repeat with sign changes, so only M
// rows are computed, each on the folded sums or differences of the input:
// 8 subbands: rows 0..3 and 9..12; 4 subbands: rows 0, 1, 5, 6.
constexpr int32_t kCos8[8][4] = {
    {189812531, -189812531, -189812531, 189812531},   // row 0, sums
    {149134749, -263277544, 52369160, 223195925},     // row 1, differences
    {102725802, -248002024, 248002024, -102725802},   // row 2, sums
    {52369160, -149134749, 223195925, -263277544},    // row 3, differences
    {-223195925, 52369160, 263277544, 149134749},     // row 9, differences
    {-248002024, -102725802, 102725802, 248002024},   // row 10, sums
    {-263277544, -223195925, -149134749, -52369160},  // row 11, differences
    {-268435456, -268435456, -268435456, -268435456}, // row 12, sums
};
constexpr int32_t kCos4[4][2] = {
    {189812531, -189812531},  // row 0, sums
    {102725802, -248002024},  // row 1, differences
    {-248002024, -102725802}, // row 5, differences
    {-268435456, -268435456}, // row 6, sums
};

struct DecoderState {
    // Header of the current frame.
    int frequency;
    int blocks;
    int channelMode;
    int allocation;
    int subbands;
    int channels;
    int bitpool;
    uint8_t join[8];
    // Per channel and subband.
    int scaleFactor[2][8];
    int bits[2][8];
    int32_t sample[2][8];
    // Matrixing output of the last ten blocks per channel. Slot p and p + 10 hold
    // the same block so the window reads ten consecutive slots.
    int32_t history[2][2 * kRing][16];
    int ringPos; // slot of the newest block, shared by both channels
};

DecoderState g;

// Reads MSB-first bit fields; bytes past the end read as zero.
class BitReader
{
public:
    BitReader(const uint8_t *data, const uint8_t *end) : mPtr(data), mEnd(end) {}

    uint32_t read(int count) // count <= 16
    {
        if (count == 0)
            return 0;
        if (mCount < count)
            refill();
        mCount -= count;
        mConsumed += count;
        return uint32_t(mCache >> mCount) & ((1u << count) - 1);
    }

    int consumedBits() const { return mConsumed; }

private:
    void refill()
    {
        while (mCount <= 56) {
            mCache = (mCache << 8) | (mPtr < mEnd ? *mPtr++ : 0u);
            mCount += 8;
        }
    }

    const uint8_t *mPtr;
    const uint8_t *mEnd;
    uint64_t mCache = 0;
    int mCount = 0;
    int mConsumed = 0;
};

uint8_t headerCrc(const uint8_t *frame, int bits)
{
    unsigned crc = 0x0F;
    crc = kCrc.v[crc ^ frame[1]];
    crc = kCrc.v[crc ^ frame[2]];
    const uint8_t *p = frame + 4;
    for (; bits >= 8; bits -= 8)
        crc = kCrc.v[crc ^ *p++];
    for (int i = 0; i < bits; ++i) {
        const unsigned bit = (*p >> (7 - i)) & 1u;
        crc = (((crc >> 7) ^ bit) & 1u) ? ((crc << 1) ^ 0x1D) & 0xFF : (crc << 1) & 0xFF;
    }
    return uint8_t(crc);
}

// Bit allocation over n subbands taken in the standard's distribution order.
void allocate(const int *need, int *bits, int n, int bitpool)
{
    int maxNeed = 0;
    int minNeed = need[0];
    for (int i = 0; i < n; ++i) {
        if (need[i] > maxNeed)
            maxNeed = need[i];
        if (need[i] < minNeed)
            minNeed = need[i];
    }
    int bitslice = maxNeed + 1;
    int bitcount = 0;
    int slicecount = 0;
    do {
        --bitslice;
        bitcount += slicecount;
        slicecount = 0;
        for (int i = 0; i < n; ++i) {
            if (need[i] > bitslice + 1 && need[i] < bitslice + 16)
                ++slicecount;
            else if (need[i] == bitslice + 1)
                slicecount += 2;
        }
        // Every subband is at 16 bits: a bitpool larger than that cannot be used up.
        if (slicecount == 0 && bitslice + 16 <= minNeed)
            break;
    } while (bitcount + slicecount < bitpool);
    if (bitcount + slicecount == bitpool) {
        bitcount += slicecount;
        --bitslice;
    }
    for (int i = 0; i < n; ++i) {
        const int b = need[i] - bitslice;
        bits[i] = need[i] < bitslice + 2 ? 0 : (b < 16 ? b : 16);
    }
    for (int i = 0; bitcount < bitpool && i < n; ++i) {
        if (bits[i] >= 2 && bits[i] < 16) {
            ++bits[i];
            ++bitcount;
        } else if (need[i] == bitslice + 1 && bitpool > bitcount + 1) {
            bits[i] = 2;
            bitcount += 2;
        }
    }
    for (int i = 0; bitcount < bitpool && i < n; ++i) {
        if (bits[i] < 16) {
            ++bits[i];
            ++bitcount;
        }
    }
}

void allocateFrame()
{
    const int sbCount = g.subbands;
    int need[2][8];
    for (int ch = 0; ch < g.channels; ++ch) {
        for (int sb = 0; sb < sbCount; ++sb) {
            const int sf = g.scaleFactor[ch][sb];
            if (g.allocation == Snr) {
                need[ch][sb] = sf;
            } else if (sf == 0) {
                need[ch][sb] = -5;
            } else {
                const int offset = sbCount == 4 ? kOffset4[g.frequency][sb] : kOffset8[g.frequency][sb];
                const int loudness = sf - offset;
                need[ch][sb] = loudness > 0 ? loudness / 2 : loudness;
            }
        }
    }
    if (g.channelMode == Mono || g.channelMode == DualChannel) {
        for (int ch = 0; ch < g.channels; ++ch)
            allocate(need[ch], g.bits[ch], sbCount, g.bitpool);
        return;
    }
    // Stereo and joint stereo share the bitpool: left and right alternate per subband.
    int needPairs[16];
    int bitPairs[16];
    for (int sb = 0; sb < sbCount; ++sb) {
        needPairs[2 * sb] = need[0][sb];
        needPairs[2 * sb + 1] = need[1][sb];
    }
    allocate(needPairs, bitPairs, 2 * sbCount, g.bitpool);
    for (int sb = 0; sb < sbCount; ++sb) {
        g.bits[0][sb] = bitPairs[2 * sb];
        g.bits[1][sb] = bitPairs[2 * sb + 1];
    }
}

inline int32_t toHistory(int64_t acc)
{
    return int32_t((acc + (int64_t(1) << (kHistoryShift - 1))) >> kHistoryShift);
}

inline int16_t toPcm(int64_t acc)
{
    constexpr int64_t kMax = int64_t(32767) << kOutputShift;
    constexpr int64_t kMin = -(int64_t(32768) << kOutputShift);
    acc += int64_t(1) << (kOutputShift - 1);
    if (acc > kMax)
        acc = kMax;
    else if (acc < kMin)
        acc = kMin;
    return int16_t(acc >> kOutputShift);
}

// Stores the block's matrixing output v (2M values) as the newest history slot
// and runs the window over the last ten blocks: block t back contributes its first
// half at even t, its second half at odd t.
template <int M>
void windowBlock(int ch, const int32_t (&v)[2 * M], const int32_t *window, int16_t *out, int stride)
{
    const int pos = g.ringPos;
    std::memcpy(g.history[ch][pos], v, sizeof v);
    std::memcpy(g.history[ch][pos + kRing], v, sizeof v);

    const int32_t *h = g.history[ch][pos];
    for (int j = 0; j < M; ++j) {
        int64_t acc = 0;
#pragma GCC unroll 10
        for (int t = 0; t < kRing; ++t)
            acc += int64_t(h[t * 16 + (t & 1) * M + j]) * window[t * M + j];
        out[j * stride] = toPcm(acc);
    }
}

void synthesize8(int ch, int16_t *out, int stride)
{
    const int32_t *s = g.sample[ch];
    int64_t sum[4];
    int64_t diff[4];
    for (int i = 0; i < 4; ++i) {
        sum[i] = int64_t(s[i]) + s[7 - i];
        diff[i] = int64_t(s[i]) - s[7 - i];
    }
    auto dot = [](const int32_t *c, const int64_t *x) {
        return c[0] * x[0] + c[1] * x[1] + c[2] * x[2] + c[3] * x[3];
    };
    const int32_t a0 = toHistory(dot(kCos8[0], sum));
    const int32_t a1 = toHistory(dot(kCos8[1], diff));
    const int32_t a2 = toHistory(dot(kCos8[2], sum));
    const int32_t a3 = toHistory(dot(kCos8[3], diff));
    const int32_t b9 = toHistory(dot(kCos8[4], diff));
    const int32_t b10 = toHistory(dot(kCos8[5], sum));
    const int32_t b11 = toHistory(dot(kCos8[6], diff));
    const int32_t b12 = toHistory(dot(kCos8[7], sum));
    const int32_t v[16] = {a0, a1, a2, a3, 0, -a3, -a2, -a1, -a0, b9, b10, b11, b12, b11, b10, b9};
    windowBlock<8>(ch, v, kWindow8, out, stride);
}

void synthesize4(int ch, int16_t *out, int stride)
{
    const int32_t *s = g.sample[ch];
    const int64_t sum[2] = {int64_t(s[0]) + s[3], int64_t(s[1]) + s[2]};
    const int64_t diff[2] = {int64_t(s[0]) - s[3], int64_t(s[1]) - s[2]};
    auto dot = [](const int32_t *c, const int64_t *x) { return c[0] * x[0] + c[1] * x[1]; };
    const int32_t a0 = toHistory(dot(kCos4[0], sum));
    const int32_t a1 = toHistory(dot(kCos4[1], diff));
    const int32_t b5 = toHistory(dot(kCos4[2], diff));
    const int32_t b6 = toHistory(dot(kCos4[3], sum));
    const int32_t v[8] = {a0, a1, 0, -a1, -a0, b5, b6, b5};
    windowBlock<4>(ch, v, kWindow4, out, stride);
}

} // namespace

void SBC_Init_Decoder()
{
    std::memset(&g, 0, sizeof g);
}

int SBC_Decode(const uint8_t *frame, int length, int16_t *pcm, int *pcmLength)
{
    if (!frame || length < 4)
        return SBC_ERROR_LENGTH;
    if (frame[0] != 0x9C) {
        if (pcmLength)
            *pcmLength = 0;
        return SBC_ERROR_SYNC;
    }

    const int frequency = (frame[1] >> 6) & 3;
    const int blocks = kBlocks[(frame[1] >> 4) & 3];
    const int channelMode = (frame[1] >> 2) & 3;
    const int allocation = (frame[1] >> 1) & 1;
    const int subbands = (frame[1] & 1) ? 8 : 4;
    const int channels = channelMode == Mono ? 1 : 2;
    const int bitpool = frame[2];

    int audioBits = blocks * bitpool;
    if (channelMode == DualChannel)
        audioBits *= 2;
    else if (channelMode == JointStereo)
        audioBits += subbands;
    const int frameLength = 4 + subbands * channels / 2 + (audioBits + 7) / 8;
    if (length < frameLength)
        return SBC_ERROR_LENGTH;

    const int samples = channels * blocks * subbands;
    if (!pcmLength)
        return SBC_ERROR_PCM_SIZE;
    if (!pcm || *pcmLength < 2 * samples) {
        *pcmLength = samples;
        return SBC_ERROR_PCM_SIZE;
    }

    const int crcBits = (channelMode == JointStereo ? subbands : 0) + 4 * subbands * channels;
    if (headerCrc(frame, crcBits) != frame[3]) {
        *pcmLength = 0;
        return SBC_ERROR_CRC;
    }

    g.frequency = frequency;
    g.blocks = blocks;
    g.channelMode = channelMode;
    g.allocation = allocation;
    g.subbands = subbands;
    g.channels = channels;
    g.bitpool = bitpool;

    BitReader reader(frame + 4, frame + length);
    std::memset(g.join, 0, sizeof g.join);
    if (channelMode == JointStereo) {
        // The flag of the last subband is not used.
        for (int sb = 0; sb < subbands; ++sb) {
            const uint32_t flag = reader.read(1);
            if (sb < subbands - 1)
                g.join[sb] = uint8_t(flag);
        }
    }
    for (int ch = 0; ch < channels; ++ch)
        for (int sb = 0; sb < subbands; ++sb)
            g.scaleFactor[ch][sb] = int(reader.read(4));

    allocateFrame();

    // Dequantisation: 2^(sf+1) * ((2q + 1) / (2^bits - 1) - 1), with the division
    // done as a multiplication by the rounded reciprocal.
    uint64_t reciprocal[2][8];
    int shift[2][8];
    int32_t bias[2][8];
    for (int ch = 0; ch < channels; ++ch) {
        for (int sb = 0; sb < subbands; ++sb) {
            const int scale = g.scaleFactor[ch][sb] + 1 + kSampleFrac; // <= 28
            reciprocal[ch][sb] = kReciprocal.v[g.bits[ch][sb]];
            shift[ch][sb] = 32 - scale;
            bias[ch][sb] = int32_t(1) << scale;
        }
    }

    for (int blk = 0; blk < blocks; ++blk) {
        for (int ch = 0; ch < channels; ++ch) {
            for (int sb = 0; sb < subbands; ++sb) {
                const int nbits = g.bits[ch][sb];
                if (nbits == 0) {
                    g.sample[ch][sb] = 0;
                    continue;
                }
                const uint64_t q = reader.read(nbits);
                const int sh = shift[ch][sb];
                const uint64_t scaled = ((2 * q + 1) * reciprocal[ch][sb] + (uint64_t(1) << (sh - 1))) >> sh;
                g.sample[ch][sb] = int32_t(scaled) - bias[ch][sb];
            }
        }
        if (channelMode == JointStereo) {
            for (int sb = 0; sb < subbands; ++sb) {
                if (g.join[sb]) {
                    const int32_t mid = g.sample[0][sb];
                    const int32_t side = g.sample[1][sb];
                    g.sample[0][sb] = mid + side;
                    g.sample[1][sb] = mid - side;
                }
            }
        }
        g.ringPos = g.ringPos == 0 ? kRing - 1 : g.ringPos - 1;
        int16_t *out = pcm + blk * subbands * channels;
        for (int ch = 0; ch < channels; ++ch) {
            if (subbands == 8)
                synthesize8(ch, out + ch, channels);
            else
                synthesize4(ch, out + ch, channels);
        }
    }

    *pcmLength = 2 * samples;
    return (32 + reader.consumedBits() + 7) / 8;
}
