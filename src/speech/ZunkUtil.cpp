#include "ZunkUtil.h"

#include <limits>

ZunkUtil::ZunkUtil() = default;

QByteArray ZunkUtil::encode(int type, const QByteArray &data, int len)
{
    if (len < 0)
        len = data.size();
    QByteArray frame;
    frame.reserve(HeaderSize + len);
    frame.append(intToByte(type));
    frame.append(intToByte(len));
    frame.append(data.left(len));
    if (data.size() < len)
        frame.append(QByteArray(len - data.size(), '\0'));
    return frame;
}

QByteArray ZunkUtil::readServerList()
{
    return encode(TypeReadServerList, QByteArray(), 0);
}

QByteArray ZunkUtil::paramUpload(const QString &text)
{
    // toLatin1 turns every character outside Latin-1 into one '?'.
    const QByteArray bytes = text.toLatin1();
    return encode(TypeParamUpload, bytes, bytes.size());
}

QByteArray ZunkUtil::dataUpload(const QByteArray &data, int len)
{
    return encode(TypeDataUpload, data, len);
}

QByteArray ZunkUtil::dataFinish()
{
    return encode(TypeDataFinish, QByteArray(), 0);
}

QByteArray ZunkUtil::endAck()
{
    return encode(TypeEndAck, QByteArray(), 0);
}

QByteArray ZunkUtil::intToByte(int value)
{
    const quint32 v = quint32(value);
    QByteArray bytes(4, '\0');
    bytes[0] = char((v >> 24) & 0xFF);
    bytes[1] = char((v >> 16) & 0xFF);
    bytes[2] = char((v >> 8) & 0xFF);
    bytes[3] = char(v & 0xFF);
    return bytes;
}

int ZunkUtil::bytesToInt(const QByteArray &bytes)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 b = i < bytes.size() ? quint8(bytes.at(i)) : 0;
        v = (v << 8) | b;
    }
    return int(v);
}

ZunkUtil::Result ZunkUtil::decodeOne(const QByteArray &buffer, int offset)
{
    Result result;
    if (offset < 0 || qint64(buffer.size()) - offset < HeaderSize)
        return result;
    result.type = bytesToInt(buffer.mid(offset, 4));
    const int length = bytesToInt(buffer.mid(offset + 4, 4));
    if (length < 0) {
        // A negative length would point back into frames already read.
        return result;
    }
    if (length > 0) {
        QByteArray payload = buffer.mid(offset + HeaderSize, length);
        const int zero = payload.indexOf('\0');
        if (zero >= 0)
            payload.truncate(zero);
        result.data = QString::fromUtf8(payload);
    }
    const qint64 next = qint64(offset) + HeaderSize + length;
    result.nextOffset = int(qMin<qint64>(next, std::numeric_limits<int>::max()));
    return result;
}

QList<ZunkUtil::Result> ZunkUtil::decode(const QByteArray &buffer)
{
    QList<Result> results;
    int offset = 0;
    while (offset < buffer.size()) {
        const Result r = decodeOne(buffer, offset);
        if (r.nextOffset < 0)
            break;
        results.append(r);
        offset = r.nextOffset;
    }
    return results;
}
