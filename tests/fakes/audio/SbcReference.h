#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

#include <cstdint>

// libsbc as the reference codec for decoder tests (test-only dependency).
class SbcReference
{
public:
    // Header fields as libsbc names them (SBC_FREQ_*, SBC_BLK_*, SBC_SB_*, ...).
    struct Config {
        int frequency;
        int blocks;
        int subbands;
        int mode;
        int allocation;
        int bitpool;
    };

    static bool available();
    static int channels(const Config &config);
    // PCM samples (all channels) in one frame.
    static int frameSamples(const Config &config);

    // Encodes interleaved PCM; a partial last frame is dropped.
    static QList<QByteArray> encode(const Config &config, const QVector<int16_t> &pcm);
    // Decodes frame after frame with one decoder; a frame libsbc refuses adds nothing.
    static QVector<int16_t> decode(const QList<QByteArray> &frames);

    // Two tones and some noise, interleaved, peaking near amplitude.
    static QVector<int16_t> testSignal(int channels, int samplesPerChannel, double amplitude, unsigned seed = 1);
};
