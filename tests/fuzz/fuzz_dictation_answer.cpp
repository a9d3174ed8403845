// The dictation service's answers as the client takes them: the input is cut at
// zero bytes into text messages, which a fresh client (no connection, so nothing
// leaves) assembles into partial and final results, as one session would.
#include "speech/IFlyWebSpeech.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IFlyWebSpeech client;
    int results = 0;
    QObject::connect(&client, &IFlyWebSpeech::signalResult, [&results](QString) { ++results; });
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    int messages = 0;
    for (const QByteArray &message : input.split('\0')) {
        ++messages;
        IFlyWebSpeech::HttpEntry entry;
        IFlyWebSpeech::parse(message, &entry);
        client.onReceiver(QString::fromUtf8(message));
    }
    // A final result comes with an answer, never more than one per answer.
    if (results > messages)
        std::abort();
    return 0;
}
