#pragma once
// Puts the text-to-speech player into its playing state with a clip of
// silence, so that a test reaches what happens "while a clip plays".

#include "speech/SpeechSynthesisUtils.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>

namespace velmora_test {

// A WAV file of `seconds` of 16 kHz mono silence.
inline QByteArray silentWav(int seconds)
{
    const QByteArray pcm(16000 * 2 * seconds, '\0');
    QByteArray wav;
    auto le32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    auto le16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    le32(36 + pcm.size());
    wav.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(16000);
    le32(32000);
    le16(2);
    le16(16);
    wav.append("data");
    le32(pcm.size());
    wav.append(pcm);
    return wav;
}

// Hands the player a long silent clip as if the speech service had answered;
// true when the player now plays (false without a media service). Answers
// still owed to requests made before a stop are dropped by the service, so
// the clip is handed again until one plays.
inline bool startPlayingClip()
{
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    const QByteArray clip = silentWav(60);
    for (int attempt = 0; attempt < 20 && !speech->isPlaying(); ++attempt) {
        QCoreApplication::processEvents();
        speech->onSpeechSynthesisResult(clip);
    }
    return speech->isPlaying();
}

} // namespace velmora_test
