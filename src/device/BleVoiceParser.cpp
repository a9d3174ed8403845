#include "device/BleVoiceParser.h"
#include "app/Logging.h"

#include "device/SbcDecoder.h"

#include <QDebug>

#include <cstring>

namespace {

constexpr int kPcmFrameBytes = 256;
// Header bytes the mouse leaves out: sync, then 16 kHz, 16 blocks, mono,
// loudness, 8 subbands; the bitpool follows from the packing.
constexpr char kSync = char(0x9C);
constexpr char kHeader = char(0x31);

constexpr int kWholeFrameSpan = 130; // a short 0x07/0x0F packet, copied whole
constexpr int kPacketSpan = 20;      // the other packings use at most 20 bytes
constexpr int kLongPacket = 100;     // 0x07/0x0F from here on carry two bitpool-22 bodies
constexpr int kBitpool22Body = 49;
constexpr int kBitpool6Body = 17;
constexpr int kBitpool15FirstPart = 18;
constexpr int kBitpool15SecondPart = 17;
constexpr int kBitpool15Frame = 38;
constexpr int kBitpool11Piece = 18;
constexpr int kBitpool11Body = 27;

// The first size bytes of the notification; bytes past its end count as zero.
QByteArray leading(const QByteArray &notification, int size)
{
    QByteArray out(size, '\0');
    std::memcpy(out.data(), notification.constData(), size_t(qMin(size, notification.size())));
    return out;
}

QByteArray rebuild(int bitpool, const char *body, int bodyLength)
{
    QByteArray frame;
    frame.reserve(3 + bodyLength);
    frame.append(kSync);
    frame.append(kHeader);
    frame.append(char(bitpool));
    frame.append(body, bodyLength);
    return frame;
}

// 256 bytes of PCM; zeros when the decoder refuses the frame.
QByteArray decode(const char *frame, int length, bool *decoded = nullptr)
{
    QByteArray pcm(kPcmFrameBytes, '\0');
    int pcmLength = kPcmFrameBytes;
    const int result = SBC_Decode(reinterpret_cast<const uint8_t *>(frame), length,
                                  reinterpret_cast<int16_t *>(pcm.data()), &pcmLength);
    if (decoded)
        *decoded = result > 0;
    return pcm;
}

int packetPosition(unsigned char first)
{
    return (first >> 5) & 7;
}

} // namespace

bool BleVoiceParser::parse(const QByteArray &notification, QList<QByteArray> *frames, bool *audioStreaming)
{
    if (notification.isEmpty())
        return false;
    const unsigned char first = static_cast<unsigned char>(notification.at(0));
    QList<QByteArray> decodedFrames;
    bool streaming = false;

    switch (first) {
    case 0x07:
    case 0x0F:
        if (notification.size() < kLongPacket) {
            // One whole frame, header included, from byte 2.
            const QByteArray work = leading(notification, kWholeFrameSpan);
            const int length = ((first >> 2) & 3) == 3 ? 30 : 64;
            decodedFrames.append(decode(work.constData() + 2, length));
        } else {
            for (int i = 0; i < 2; ++i) {
                const QByteArray frame = rebuild(22, notification.constData() + 2 + kBitpool22Body * i, kBitpool22Body);
                bool decoded = false;
                const QByteArray pcm = decode(frame.constData(), frame.size(), &decoded);
                if (decoded)
                    decodedFrames.append(pcm);
            }
        }
        streaming = true;
        break;

    case 0x26: {
        const QByteArray work = leading(notification, kPacketSpan);
        const QByteArray frame = rebuild(6, work.constData() + 2, kBitpool6Body);
        decodedFrames.append(decode(frame.constData(), frame.size()));
        streaming = true;
        break;
    }

    case 0x12:
    case 0x32:
    case 0x52:
    case 0x72: {
        qCDebug(lcDevice) << "###################################";
        const QByteArray work = leading(notification, kPacketSpan);
        const int position = packetPosition(first);
        if (position == 0 || position == 2) {
            append(rebuild(15, work.constData() + 2, kBitpool15FirstPart));
            break;
        }
        append(work.mid(2, kBitpool15SecondPart));
        // Only a first part followed by its second makes a frame; anything else
        // (a second part without its first, two first parts) is silence.
        if (mBleAudioBuffer.size() == kBitpool15Frame)
            decodedFrames.append(decode(mBleAudioBuffer.constData(), kBitpool15Frame));
        else
            decodedFrames.append(QByteArray(kPcmFrameBytes, '\0'));
        streaming = true;
        mBleAudioBuffer.clear();
        break;
    }

    case 0x0E:
    case 0x2E:
    case 0x4E: {
        const QByteArray work = leading(notification, kPacketSpan);
        append(work.mid(2, kBitpool11Piece));
        const int position = packetPosition(first);
        if ((position == 1 || position == 2) && mBleAudioBuffer.size() >= kBitpool11Body) {
            const QByteArray frame = rebuild(11, mBleAudioBuffer.constData(), kBitpool11Body);
            decodedFrames.append(decode(frame.constData(), frame.size()));
            streaming = true;
            mBleAudioBuffer.remove(0, kBitpool11Body);
        }
        break;
    }

    default:
        return false;
    }

    if (frames)
        frames->append(decodedFrames);
    if (audioStreaming && streaming)
        *audioStreaming = true;
    return true;
}

void BleVoiceParser::reset()
{
    mBleAudioBuffer.clear();
}

void BleVoiceParser::append(const QByteArray &piece)
{
    // Pieces that never completed are dropped rather than kept without end.
    if (mBleAudioBuffer.size() + piece.size() > kMaxBufferSize)
        mBleAudioBuffer.clear();
    mBleAudioBuffer.append(piece);
}
