#include "VelmoraTest.h"

#include "audio/SbcReference.h"
#include "device/SbcDecoder.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <vector>

Q_DECLARE_METATYPE(SbcReference::Config)

namespace {

// libsbc's header codes.
enum { F16 = 0, F32 = 1, F44 = 2, F48 = 3 };
enum { B4 = 0, B8 = 1, B12 = 2, B16 = 3 };
enum { SB4 = 0, SB8 = 1 };
enum { Mono = 0, Dual = 1, Stereo = 2, Joint = 3 };
enum { Loudness = 0, Snr = 1 };

// The system's frames: 16 kHz, 16 blocks, mono, loudness, 8 subbands.
SbcReference::Config systemConfig(int bitpool)
{
    return {F16, B16, SB8, Mono, Loudness, bitpool};
}

// Decodes every frame with our decoder from a fresh state.
QVector<int16_t> decodeAll(const QList<QByteArray> &frames, QList<int> *consumed = nullptr)
{
    SBC_Init_Decoder();
    QVector<int16_t> pcm;
    for (const QByteArray &frame : frames) {
        int16_t out[512];
        int length = int(sizeof out);
        const int result = SBC_Decode(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), out, &length);
        if (consumed)
            consumed->append(result);
        if (result < 0)
            continue;
        for (int i = 0; i < length / 2; ++i)
            pcm.append(out[i]);
    }
    return pcm;
}

struct Comparison {
    int maxDifference = 0;
    double snrDb = 0;
};

Comparison compare(const QVector<int16_t> &ours, const QVector<int16_t> &reference)
{
    Comparison result;
    double signal = 0;
    double noise = 0;
    for (int i = 0; i < ours.size(); ++i) {
        const int difference = std::abs(int(ours[i]) - int(reference[i]));
        result.maxDifference = qMax(result.maxDifference, difference);
        signal += double(reference[i]) * reference[i];
        noise += double(difference) * difference;
    }
    result.snrDb = noise > 0 ? 10 * std::log10(signal / noise) : 200;
    return result;
}

// One bitpool-11 frame of the system, 30 bytes, and the PCM it decodes to from a
// fresh decoder.
QByteArray systemFrame()
{
    const SbcReference::Config config = systemConfig(11);
    const QList<QByteArray> frames =
        SbcReference::encode(config, SbcReference::testSignal(1, 128 * 4, 12000));
    return frames.value(3);
}

} // namespace

class tst_SbcDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!SbcReference::available())
            QSKIP("libsbc (the reference codec) is not installed");
    }

    void matchesReference_data()
    {
        QTest::addColumn<SbcReference::Config>("config");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<int>("bound"); // largest difference measured on these signals
        QTest::newRow("system bitpool 6") << systemConfig(6) << 20000.0 << 5;
        QTest::newRow("system bitpool 11") << systemConfig(11) << 20000.0 << 5;
        QTest::newRow("system bitpool 15") << systemConfig(15) << 20000.0 << 5;
        QTest::newRow("system bitpool 22") << systemConfig(22) << 20000.0 << 5;
        QTest::newRow("system bitpool 22, clipping input") << systemConfig(22) << 45000.0 << 8;
        QTest::newRow("stereo 44.1 kHz") << SbcReference::Config{F44, B16, SB8, Stereo, Loudness, 53} << 20000.0 << 5;
        QTest::newRow("joint stereo 48 kHz") << SbcReference::Config{F48, B16, SB8, Joint, Loudness, 51} << 20000.0 << 5;
        QTest::newRow("dual channel 32 kHz") << SbcReference::Config{F32, B8, SB8, Dual, Loudness, 32} << 20000.0 << 5;
        QTest::newRow("SNR allocation") << SbcReference::Config{F16, B16, SB8, Mono, Snr, 22} << 20000.0 << 5;
        QTest::newRow("4 subbands mono") << SbcReference::Config{F16, B4, SB4, Mono, Loudness, 20} << 20000.0 << 5;
        QTest::newRow("4 subbands joint, SNR") << SbcReference::Config{F44, B12, SB4, Joint, Snr, 30} << 20000.0 << 5;
    }

    // Sample by sample against libsbc. Our filter is exact to within rounding;
    // libsbc's own fixed point strays by a few units, which sets the bound.
    void matchesReference()
    {
        QFETCH(SbcReference::Config, config);
        QFETCH(double, amplitude);
        QFETCH(int, bound);
        const int channels = SbcReference::channels(config);
        const QVector<int16_t> input = SbcReference::testSignal(channels, 16000, amplitude);
        const QList<QByteArray> frames = SbcReference::encode(config, input);
        QVERIFY(frames.size() > 100);
        // The frames carry the header asked for.
        const int header =
            config.frequency << 6 | config.blocks << 4 | config.mode << 2 | config.allocation << 1 | config.subbands;
        QCOMPARE(quint8(frames.first().at(0)), quint8(0x9C));
        QCOMPARE(quint8(frames.first().at(1)), quint8(header));
        QCOMPARE(quint8(frames.first().at(2)), quint8(config.bitpool));
        if (config.frequency == F16 && config.blocks == B16 && config.subbands == SB8 && config.mode == Mono
            && config.allocation == Loudness)
            QCOMPARE(quint8(frames.first().at(1)), quint8(0x31));

        QList<int> consumed;
        const QVector<int16_t> ours = decodeAll(frames, &consumed);
        const QVector<int16_t> reference = SbcReference::decode(frames);
        QCOMPARE(ours.size(), reference.size());
        QCOMPARE(ours.size(), frames.size() * SbcReference::frameSamples(config));
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(consumed.at(i), frames.at(i).size());

        const Comparison result = compare(ours, reference);
        qInfo("%s: largest difference %d, SNR against libsbc %.1f dB", QTest::currentDataTag(),
              result.maxDifference, result.snrDb);
        QVERIFY2(result.maxDifference <= bound, qPrintable(QString::number(result.maxDifference)));
        QVERIFY2(result.snrDb >= 75.5, qPrintable(QString::number(result.snrDb)));
    }

    void failuresLeaveTheOutputAlone_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("corruptByte"); // -1: none
        QTest::addColumn<int>("bufferBytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("pcmLengthAfter");
        QTest::newRow("no bytes") << 0 << -1 << 256 << -1 << 256;
        QTest::newRow("shorter than the header") << 3 << -1 << 256 << -1 << 256;
        QTest::newRow("short header, wrong sync") << 2 << 0 << 256 << -1 << 256;
        QTest::newRow("one byte short") << 29 << -1 << 256 << -1 << 256;
        QTest::newRow("buffer too small") << 30 << -1 << 255 << -2 << 128;
        QTest::newRow("wrong sync") << 30 << 0 << 256 << -3 << 0;
        QTest::newRow("wrong CRC") << 30 << 3 << 256 << -4 << 0;
        QTest::newRow("damaged scale factor") << 30 << 5 << 256 << -4 << 0;
    }

    void failuresLeaveTheOutputAlone()
    {
        QFETCH(int, length);
        QFETCH(int, corruptByte);
        QFETCH(int, bufferBytes);
        QFETCH(int, expected);
        QFETCH(int, pcmLengthAfter);
        QByteArray frame = systemFrame();
        QCOMPARE(frame.size(), 30);
        const QVector<int16_t> clean = decodeAll({frame, frame});

        if (corruptByte >= 0)
            frame[corruptByte] = char(frame[corruptByte] ^ 0x41);
        SBC_Init_Decoder();
        std::vector<int16_t> out(200, int16_t(0x5A5A));
        int pcmLength = bufferBytes;
        const int result = SBC_Decode(reinterpret_cast<const uint8_t *>(frame.constData()), length, out.data(), &pcmLength);
        QCOMPARE(result, expected);
        QCOMPARE(pcmLength, pcmLengthAfter);
        for (int16_t sample : out)
            QCOMPARE(sample, int16_t(0x5A5A));

        // The rejected frame left the filter history alone.
        const QByteArray good = systemFrame();
        for (int i = 0; i < 2; ++i) {
            int16_t pcm[128];
            int size = int(sizeof pcm);
            QCOMPARE(SBC_Decode(reinterpret_cast<const uint8_t *>(good.constData()), good.size(), pcm, &size), 30);
            QCOMPARE(size, 256);
            QCOMPARE(QVector<int16_t>(pcm, pcm + 128), clean.mid(i * 128, 128));
        }
    }

    void consumesTheFrameOnly()
    {
        const QByteArray frame = systemFrame();
        QByteArray padded = frame + QByteArray(34, '\x77');
        SBC_Init_Decoder();
        int16_t pcm[128];
        int size = int(sizeof pcm);
        QCOMPARE(SBC_Decode(reinterpret_cast<const uint8_t *>(padded.constData()), padded.size(), pcm, &size), 30);
        QCOMPARE(size, 256);
    }

    void silenceDecodesToZero()
    {
        const QList<QByteArray> frames = SbcReference::encode(systemConfig(22), QVector<int16_t>(128 * 20, 0));
        for (const QByteArray &frame : frames) {
            // All scale factors 0.
            QCOMPARE(frame.mid(4, 4), QByteArray(4, '\0'));
        }
        for (int16_t sample : decodeAll(frames))
            QVERIFY(std::abs(sample) <= 1);
    }

    void fullScaleSaturates()
    {
        // A full-scale square wave overshoots in the filter bank; the output clamps.
        QVector<int16_t> square;
        for (int i = 0; i < 128 * 40; ++i)
            square.append((i / 40) % 2 ? int16_t(-32768) : int16_t(32767));
        const QList<QByteArray> frames = SbcReference::encode(systemConfig(22), square);
        const QVector<int16_t> ours = decodeAll(frames);
        const QVector<int16_t> reference = SbcReference::decode(frames);
        QVERIFY(ours.contains(32767));
        QVERIFY(ours.contains(-32768));
        const Comparison result = compare(ours, reference);
        qInfo("full-scale square: largest difference %d, SNR against libsbc %.1f dB", result.maxDifference,
              result.snrDb);
        QVERIFY(result.maxDifference <= 7);
    }

    void historyCarriesAcrossFrames()
    {
        const QByteArray frame = systemFrame();
        const QVector<int16_t> twice = decodeAll({frame, frame});
        QVERIFY(twice.mid(0, 128) != twice.mid(128, 128));
        // A new start gives the first block again.
        QCOMPARE(decodeAll({frame}), twice.mid(0, 128));
    }
};

VELMORA_TEST(tst_SbcDecoder)
#include "tst_SbcDecoder.moc"
