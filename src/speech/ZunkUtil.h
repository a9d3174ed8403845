#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Frames sent to the speech relay: an 8-byte header (type, payload length, both
// big-endian 32-bit) followed by the payload. Static helpers only.
class ZunkUtil
{
public:
    static constexpr int TypeReadServerList = 0x5A5B6C03;
    static constexpr int TypeParamUpload = 0x5A5B6C10;
    static constexpr int TypeDataUpload = 0x5A5B6C11;
    static constexpr int TypeDataFinish = 0x5A5B6C12;
    static constexpr int TypeEndAck = 0x5A5B6C13;
    static constexpr int HeaderSize = 8;

    // One frame read back from a buffer.
    struct Result {
        int type = 0;
        QString data;
        int nextOffset = -1; // offset of the following frame, -1 when no complete header remains
    };

    ZunkUtil();

    // A negative len means the size of data; data is cut or zero-padded to len.
    static QByteArray encode(int type, const QByteArray &data, int len);
    static QByteArray readServerList();
    static QByteArray paramUpload(const QString &text);
    static QByteArray dataUpload(const QByteArray &data, int len);
    static QByteArray dataFinish();
    static QByteArray endAck();

    static QByteArray intToByte(int value);
    static int bytesToInt(const QByteArray &bytes);

    // A frame with a negative length field ends reading: its result carries next offset -1.
    static Result decodeOne(const QByteArray &buffer, int offset);
    static QList<Result> decode(const QByteArray &buffer);
};
