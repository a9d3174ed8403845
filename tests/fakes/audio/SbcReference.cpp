#include "audio/SbcReference.h"

#include <cmath>

#ifdef VELMORA_HAVE_LIBSBC
#include <sbc/sbc.h>
#endif

bool SbcReference::available()
{
#ifdef VELMORA_HAVE_LIBSBC
    return true;
#else
    return false;
#endif
}

int SbcReference::channels(const Config &config)
{
    return config.mode == 0 ? 1 : 2;
}

int SbcReference::frameSamples(const Config &config)
{
    static const int blocks[4] = {4, 8, 12, 16};
    return blocks[config.blocks & 3] * (config.subbands ? 8 : 4) * channels(config);
}

QList<QByteArray> SbcReference::encode(const Config &config, const QVector<int16_t> &pcm)
{
    QList<QByteArray> frames;
#ifdef VELMORA_HAVE_LIBSBC
    sbc_t sbc;
    sbc_init(&sbc, 0);
    sbc.frequency = uint8_t(config.frequency);
    sbc.blocks = uint8_t(config.blocks);
    sbc.subbands = uint8_t(config.subbands);
    sbc.mode = uint8_t(config.mode);
    sbc.allocation = uint8_t(config.allocation);
    sbc.bitpool = uint8_t(config.bitpool);
    sbc.endian = SBC_LE;
    const int samples = frameSamples(config);
    for (int start = 0; start + samples <= pcm.size(); start += samples) {
        QByteArray frame(1024, '\0');
        ssize_t written = 0;
        sbc_encode(&sbc, pcm.constData() + start, size_t(samples) * 2, frame.data(), size_t(frame.size()), &written);
        frame.resize(int(written));
        frames.append(frame);
    }
    sbc_finish(&sbc);
#else
    Q_UNUSED(config);
    Q_UNUSED(pcm);
#endif
    return frames;
}

QVector<int16_t> SbcReference::decode(const QList<QByteArray> &frames)
{
    QVector<int16_t> pcm;
#ifdef VELMORA_HAVE_LIBSBC
    sbc_t sbc;
    sbc_init(&sbc, 0);
    sbc.endian = SBC_LE;
    for (const QByteArray &frame : frames) {
        int16_t out[512];
        size_t written = 0;
        if (sbc_decode(&sbc, frame.constData(), size_t(frame.size()), out, sizeof out, &written) > 0) {
            for (size_t i = 0; i < written / 2; ++i)
                pcm.append(out[i]);
        }
    }
    sbc_finish(&sbc);
#else
    Q_UNUSED(frames);
#endif
    return pcm;
}

QVector<int16_t> SbcReference::testSignal(int channels, int samplesPerChannel, double amplitude, unsigned seed)
{
    QVector<int16_t> pcm;
    pcm.reserve(channels * samplesPerChannel);
    for (int i = 0; i < samplesPerChannel; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            seed = seed * 1103515245u + 12345u;
            const double noise = double((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
            const double value = 0.55 * std::sin(i * 0.047 * (ch + 1)) + 0.3 * std::sin(i * 0.83 + ch) + 0.15 * noise;
            double sample = amplitude * value;
            if (sample > 32767)
                sample = 32767;
            if (sample < -32768)
                sample = -32768;
            pcm.append(int16_t(sample));
        }
    }
    return pcm;
}
