// Decodes the same 60 s stream of the system's SBC frames (16 kHz, 16 blocks,
// mono, loudness, 8 subbands) with our decoder and with libsbc's sbc_decode, and
// prints both throughputs and their ratio for each bitpool.
#include "device/SbcDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifdef VELMORA_HAVE_LIBSBC
#include <sbc/sbc.h>

namespace {

constexpr int kSeconds = 60;
constexpr int kFrameSamples = 128;
constexpr int kFrames = kSeconds * 16000 / kFrameSamples;

struct Stream {
    std::vector<uint8_t> bytes;
    int frameLength = 0;
};

const Stream &stream(int bitpool)
{
    static std::map<int, Stream> streams;
    Stream &s = streams[bitpool];
    if (!s.bytes.empty())
        return s;
    sbc_t sbc;
    sbc_init(&sbc, 0);
    sbc.frequency = SBC_FREQ_16000;
    sbc.blocks = SBC_BLK_16;
    sbc.subbands = SBC_SB_8;
    sbc.mode = SBC_MODE_MONO;
    sbc.allocation = SBC_AM_LOUDNESS;
    sbc.bitpool = uint8_t(bitpool);
    sbc.endian = SBC_LE;
    s.frameLength = int(sbc_get_frame_length(&sbc));
    unsigned seed = 7;
    for (int f = 0; f < kFrames; ++f) {
        int16_t pcm[kFrameSamples];
        for (int i = 0; i < kFrameSamples; ++i) {
            const int n = f * kFrameSamples + i;
            seed = seed * 1103515245u + 12345u;
            const double noise = double((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
            pcm[i] = int16_t(12000 * std::sin(n * 0.031) + 5000 * std::sin(n * 0.77) + 3000 * noise);
        }
        uint8_t out[128];
        ssize_t written = 0;
        sbc_encode(&sbc, pcm, sizeof pcm, out, sizeof out, &written);
        s.bytes.insert(s.bytes.end(), out, out + written);
    }
    sbc_finish(&sbc);
    return s;
}

void BM_Ours(benchmark::State &state)
{
    const Stream &s = stream(int(state.range(0)));
    int16_t pcm[kFrameSamples];
    for (auto _ : state) {
        SBC_Init_Decoder();
        for (size_t offset = 0; offset < s.bytes.size(); offset += size_t(s.frameLength)) {
            int length = int(sizeof pcm);
            SBC_Decode(s.bytes.data() + offset, s.frameLength, pcm, &length);
            benchmark::DoNotOptimize(pcm);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Libsbc(benchmark::State &state)
{
    const Stream &s = stream(int(state.range(0)));
    int16_t pcm[kFrameSamples];
    for (auto _ : state) {
        sbc_t sbc;
        sbc_init(&sbc, 0);
        sbc.endian = SBC_LE;
        for (size_t offset = 0; offset < s.bytes.size(); offset += size_t(s.frameLength)) {
            size_t written = 0;
            sbc_decode(&sbc, s.bytes.data() + offset, size_t(s.frameLength), pcm, sizeof pcm, &written);
            benchmark::DoNotOptimize(pcm);
        }
        sbc_finish(&sbc);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_Ours)->Arg(6)->Arg(11)->Arg(15)->Arg(22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libsbc)->Arg(6)->Arg(11)->Arg(15)->Arg(22)->Unit(benchmark::kMillisecond);

// Keeps each run's time per 60 s stream so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
    }

    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n60 s of 16 kHz mono audio per run\n");
    std::printf("%-8s %16s %16s %8s\n", "bitpool", "ours (x real)", "libsbc (x real)", "ratio");
    for (int bitpool : {6, 11, 15, 22}) {
        const std::string suffix = "/" + std::to_string(bitpool);
        const auto ours = reporter.seconds.find("BM_Ours" + suffix);
        const auto theirs = reporter.seconds.find("BM_Libsbc" + suffix);
        if (ours == reporter.seconds.end() || theirs == reporter.seconds.end())
            continue;
        std::printf("%-8d %16.0f %16.0f %8.2f\n", bitpool, kSeconds / ours->second, kSeconds / theirs->second,
                    theirs->second / ours->second);
    }
    std::printf("ratio: libsbc time / our time (above 1: ours is faster)\n");
    return 0;
}

#else

int main()
{
    std::printf("libsbc is not installed: nothing to compare with\n");
    return 0;
}

#endif
