#include "VelmoraTest.h"

#include "audio/SbcReference.h"
#include "device/BleVoiceParser.h"
#include "device/SbcDecoder.h"

#include <QtTest>

namespace {

// Frames of the system: 16 kHz, 16 blocks, mono, loudness, 8 subbands.
QList<QByteArray> systemFrames(int bitpool, int count)
{
    const SbcReference::Config config{0, 3, 1, 0, 0, bitpool};
    return SbcReference::encode(config, SbcReference::testSignal(1, 128 * count, 15000, unsigned(bitpool)));
}

// What decoding the frames one after another from a fresh decoder gives.
QByteArray decodeDirectly(const QList<QByteArray> &frames)
{
    SBC_Init_Decoder();
    QByteArray pcm;
    for (const QByteArray &frame : frames) {
        QByteArray out(256, '\0');
        int length = out.size();
        SBC_Decode(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(),
                   reinterpret_cast<int16_t *>(out.data()), &length);
        pcm += out;
    }
    return pcm;
}

QByteArray packet(int marker, const QByteArray &payload)
{
    return QByteArray(1, char(marker)) + char(0x5A) + payload;
}

// The notifications the mouse sends for the frames in one packing.
QList<QByteArray> pack(const QString &packing, const QList<QByteArray> &frames)
{
    QList<QByteArray> packets;
    if (packing == "bitpool 6") {
        for (const QByteArray &frame : frames)
            packets.append(packet(0x26, frame.mid(3)));
    } else if (packing == "bitpool 15") {
        for (int i = 0; i < frames.size(); ++i) {
            const bool odd = i % 2;
            packets.append(packet(odd ? 0x52 : 0x12, frames[i].mid(3, 18)));
            packets.append(packet(odd ? 0x72 : 0x32, frames[i].mid(21)));
        }
    } else if (packing == "bitpool 11") {
        QByteArray stream;
        for (const QByteArray &frame : frames)
            stream += frame.mid(3);
        const int markers[3] = {0x0E, 0x2E, 0x4E};
        for (int offset = 0, n = 0; offset < stream.size(); offset += 18, ++n)
            packets.append(packet(markers[n % 3], stream.mid(offset, 18)));
    } else if (packing == "bitpool 22, two bodies") {
        for (int i = 0; i + 1 < frames.size(); i += 2) {
            const int marker = (i / 2) % 2 ? 0x0F : 0x07;
            packets.append(packet(marker, frames[i].mid(3) + frames[i + 1].mid(3) + QByteArray(2, '\x11')));
        }
    } else if (packing == "whole frame, 0x0F") {
        for (const QByteArray &frame : frames)
            packets.append(packet(0x0F, frame + QByteArray(8, '\x22')));
    } else if (packing == "whole frame, 0x07") {
        for (const QByteArray &frame : frames)
            packets.append(packet(0x07, frame));
    }
    return packets;
}

struct Parsed {
    QList<QByteArray> frames;
    bool streaming = false;
    bool voice = true;
};

Parsed parseAll(BleVoiceParser &parser, const QList<QByteArray> &packets)
{
    Parsed result;
    for (const QByteArray &notification : packets)
        result.voice = parser.parse(notification, &result.frames, &result.streaming) && result.voice;
    return result;
}

} // namespace

class tst_BleVoiceParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!SbcReference::available())
            QSKIP("libsbc (the reference codec) is not installed");
    }

    void init()
    {
        SBC_Init_Decoder();
    }

    void everyPackingGivesTheFramesPcm_data()
    {
        QTest::addColumn<QString>("packing");
        QTest::addColumn<int>("bitpool");
        QTest::addColumn<int>("frameBytes");
        QTest::newRow("bitpool 6") << "bitpool 6" << 6 << 20;
        QTest::newRow("bitpool 15") << "bitpool 15" << 15 << 38;
        QTest::newRow("bitpool 11") << "bitpool 11" << 11 << 30;
        QTest::newRow("bitpool 22, two bodies") << "bitpool 22, two bodies" << 22 << 52;
        QTest::newRow("whole frame, 0x0F") << "whole frame, 0x0F" << 11 << 30;
        QTest::newRow("whole frame, 0x07") << "whole frame, 0x07" << 22 << 52;
    }

    void everyPackingGivesTheFramesPcm()
    {
        QFETCH(QString, packing);
        QFETCH(int, bitpool);
        QFETCH(int, frameBytes);
        const QList<QByteArray> frames = systemFrames(bitpool, 24);
        QCOMPARE(frames.size(), 24);
        QCOMPARE(frames.first().size(), frameBytes);
        const QByteArray expected = decodeDirectly(frames);

        SBC_Init_Decoder();
        BleVoiceParser parser;
        const Parsed parsed = parseAll(parser, pack(packing, frames));
        QVERIFY(parsed.voice);
        QVERIFY(parsed.streaming);
        QCOMPARE(parsed.frames.size(), frames.size());
        QByteArray pcm;
        for (const QByteArray &frame : parsed.frames) {
            QCOMPARE(frame.size(), 256);
            pcm += frame;
        }
        QCOMPARE(pcm, expected);
        QCOMPARE(parser.bufferedBytes(), 0);
    }

    void bitpool11CycleCutsOneFrameAtATime()
    {
        const QList<QByteArray> packets = pack("bitpool 11", systemFrames(11, 2));
        QCOMPARE(packets.size(), 3);
        BleVoiceParser parser;
        const int emitted[3] = {0, 1, 1};
        const int left[3] = {18, 9, 0};
        for (int i = 0; i < 3; ++i) {
            QList<QByteArray> frames;
            bool streaming = false;
            QVERIFY(parser.parse(packets[i], &frames, &streaming));
            QCOMPARE(frames.size(), emitted[i]);
            QCOMPARE(streaming, emitted[i] > 0);
            QCOMPARE(parser.bufferedBytes(), left[i]);
        }
    }

    void damagedPacketsGiveSilenceOrNothing_data()
    {
        QTest::addColumn<QList<QByteArray>>("packets");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("silent"); // every frame emitted is zeros

        const QByteArray frame6 = systemFrames(6, 1).first();
        QByteArray badCrc6 = packet(0x26, frame6.mid(3));
        badCrc6[2] = char(badCrc6[2] ^ 0xFF);
        QTest::newRow("bitpool 6, wrong CRC") << QList<QByteArray>{badCrc6} << 1 << true << true;
        QTest::newRow("bitpool 6, 3 bytes") << QList<QByteArray>{QByteArray::fromHex("260102")} << 1 << true << true;

        const QByteArray frame15 = systemFrames(15, 1).first();
        QTest::newRow("second part without its first")
            << QList<QByteArray>{packet(0x32, frame15.mid(21))} << 1 << true << true;
        QTest::newRow("two first parts, then a second")
            << QList<QByteArray>{packet(0x12, frame15.mid(3, 18)), packet(0x52, frame15.mid(3, 18)),
                                 packet(0x32, frame15.mid(21))}
            << 1 << true << true;
        QTest::newRow("first part, 1 byte") << QList<QByteArray>{QByteArray(1, '\x12')} << 0 << false << true;

        QByteArray long22 = pack("bitpool 22, two bodies", systemFrames(22, 2)).first();
        long22[2] = char(long22[2] ^ 0xFF); // CRC of the first body
        QTest::newRow("bitpool 22, first body damaged") << QList<QByteArray>{long22} << 1 << true << false;
        QTest::newRow("whole frame, 1 byte") << QList<QByteArray>{QByteArray(1, '\x07')} << 1 << true << true;
        QTest::newRow("bitpool 11 piece, 1 byte") << QList<QByteArray>{QByteArray(1, '\x2E')} << 0 << false << true;
    }

    void damagedPacketsGiveSilenceOrNothing()
    {
        QFETCH(QList<QByteArray>, packets);
        QFETCH(int, frames);
        QFETCH(bool, streaming);
        QFETCH(bool, silent);
        BleVoiceParser parser;
        const Parsed parsed = parseAll(parser, packets);
        QVERIFY(parsed.voice);
        QCOMPARE(parsed.streaming, streaming);
        QCOMPARE(parsed.frames.size(), frames);
        for (const QByteArray &pcm : parsed.frames) {
            QCOMPARE(pcm.size(), 256);
            if (silent)
                QCOMPARE(pcm, QByteArray(256, '\0'));
        }
    }

    // A short 0x07/0x0F packet holds a whole frame from byte 2; the decoder gets
    // 64 bytes for 0x07 and 30 for 0x0F, and bytes past the packet's end are zero.
    void wholeFramePacketDecodeLengths_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<int>("bitpool");
        QTest::addColumn<int>("packetBytes");
        QTest::addColumn<bool>("decodes");
        // The scale factors end at frame byte 7: a packet cut after them still
        // passes the check, and the missing samples read as zero.
        QTest::newRow("0x07, 20-byte packet") << 0x07 << 11 << 20 << true;
        QTest::newRow("0x07, bitpool 22 frame") << 0x07 << 22 << 54 << true;
        QTest::newRow("0x0F, 40-byte packet") << 0x0F << 11 << 40 << true;
        QTest::newRow("0x0F, bitpool 22 frame is cut at 30 bytes") << 0x0F << 22 << 54 << false;
    }

    void wholeFramePacketDecodeLengths()
    {
        QFETCH(int, marker);
        QFETCH(int, bitpool);
        QFETCH(int, packetBytes);
        QFETCH(bool, decodes);
        const QByteArray frame = systemFrames(bitpool, 1).first();
        QByteArray notification = packet(marker, frame + QByteArray(64, '\x5A'));
        notification.truncate(packetBytes);
        // What the decoder sees: the frame as far as the packet holds it, then zeros.
        QByteArray seen = notification.mid(2, frame.size());
        seen += QByteArray(frame.size() - seen.size(), '\0');
        const QByteArray expected = decodes ? decodeDirectly({seen}) : QByteArray(256, '\0');

        SBC_Init_Decoder();
        BleVoiceParser parser;
        const Parsed parsed = parseAll(parser, {notification});
        QVERIFY(parsed.voice);
        QVERIFY(parsed.streaming);
        QCOMPARE(parsed.frames.size(), 1);
        QCOMPARE(parsed.frames.first(), expected);
        if (decodes)
            QVERIFY(expected != QByteArray(256, '\0'));
    }

    void reassemblyBufferIsBounded()
    {
        const QByteArray frame15 = systemFrames(15, 1).first();
        BleVoiceParser parser;
        QList<QByteArray> frames;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(parser.parse(packet(0x12, frame15.mid(3, 18)), &frames, nullptr));
            QVERIFY(parser.bufferedBytes() <= BleVoiceParser::kMaxBufferSize);
        }
        for (int i = 0; i < 50; ++i) {
            QVERIFY(parser.parse(packet(0x0E, frame15.mid(3, 18)), &frames, nullptr));
            QVERIFY(parser.bufferedBytes() <= BleVoiceParser::kMaxBufferSize);
        }
        QVERIFY(frames.isEmpty());

        // It recovers with the next whole pair.
        parser.reset();
        const QByteArray expected = decodeDirectly({frame15});
        SBC_Init_Decoder();
        const Parsed parsed =
            parseAll(parser, {packet(0x12, frame15.mid(3, 18)), packet(0x32, frame15.mid(21))});
        QCOMPARE(parsed.frames.size(), 1);
        QCOMPARE(parsed.frames.first(), expected);
    }

    void messagesAreNotVoice_data()
    {
        QTest::addColumn<QByteArray>("notification");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("class 1 message") << QByteArray::fromHex("2101000000000000");
        QTest::newRow("class 6 message") << QByteArray::fromHex("0601");
        QTest::newRow("0x13") << QByteArray::fromHex("1300");
    }

    void messagesAreNotVoice()
    {
        QFETCH(QByteArray, notification);
        BleVoiceParser parser;
        QList<QByteArray> frames;
        bool streaming = false;
        QVERIFY(!parser.parse(notification, &frames, &streaming));
        QVERIFY(frames.isEmpty());
        QVERIFY(!streaming);
    }
};

VELMORA_TEST(tst_BleVoiceParser)
#include "tst_BleVoiceParser.moc"
