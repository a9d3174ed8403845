// The relay's recognition stream as the client reads it: the input is cut into
// reads whose lengths come from the input itself (a length byte, then the read),
// each read goes through the event reader, and every event is parsed as the
// client parses it, with its recognised text taken out. A length byte of 0 makes
// a read of 70 KiB of the next byte, so that the reader's cap comes into play.
#include "speech/BaiduSpeech.h"
#include "speech/RelayEventReader.h"
#include "speech/SocketMessage.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RelayEventReader reader;
    size_t offset = 0;
    while (offset < size) {
        const size_t length = data[offset++];
        QByteArray read;
        if (length == 0) {
            if (offset < size)
                read = QByteArray(70 * 1024, char(data[offset++]));
        } else {
            const size_t take = std::min(length, size - offset);
            read = QByteArray(reinterpret_cast<const char *>(data + offset), int(take));
            offset += take;
        }
        for (const QByteArray &event : reader.read(read)) {
            if (event.isEmpty() || event.contains('\n') || event.contains('\0'))
                std::abort();
            SocketMessage message;
            if (BaiduSpeech::parseMessage(event, &message)
                && (message.type == SocketMessage::ON_FLUSH || message.type == SocketMessage::ON_FINISH))
                BaiduSpeech::resultText(message.data);
        }
        if (reader.pendingSize() > RelayEventReader::kMaxPendingBytes)
            std::abort();
    }
    return 0;
}
