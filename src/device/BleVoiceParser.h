#pragma once

#include <QByteArray>
#include <QList>

// Tells the mouse's voice packets from its messages by their first byte, rebuilds
// the SBC frames they carry (the mouse leaves out each frame's first three bytes
// and spreads some frames over several notifications) and decodes them into
// 256-byte blocks of 16 kHz mono 16-bit PCM. Runs on the thread that receives the
// notifications; uses the process-wide SBC decoder.
class BleVoiceParser
{
public:
    // Most a reassembly ever needs is 38 bytes; beyond this the buffer only holds
    // pieces of frames that can no longer complete.
    static constexpr int kMaxBufferSize = 64;

    // Returns false when the notification is not a voice packet (it is a message).
    // Appends each decoded frame (256 bytes, silence for a frame that does not
    // decode) to *frames and sets *audioStreaming to true when the packet shows
    // that voice is streaming.
    bool parse(const QByteArray &notification, QList<QByteArray> *frames, bool *audioStreaming);

    // Forgets any partial frame.
    void reset();

    int bufferedBytes() const { return mBleAudioBuffer.size(); }

private:
    void append(const QByteArray &piece);

    QByteArray mBleAudioBuffer;
};
