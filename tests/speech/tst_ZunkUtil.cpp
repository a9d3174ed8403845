#include "VelmoraTest.h"

#include "speech/ZunkUtil.h"

#include <QtTest>

Q_DECLARE_METATYPE(ZunkUtil::Result)

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString describe(const QList<ZunkUtil::Result> &results)
{
    QStringList parts;
    for (const ZunkUtil::Result &r : results)
        parts << QString("%1|%2|%3").arg(QString::number(uint(r.type), 16), r.data).arg(r.nextOffset);
    return parts.join("; ");
}
} // namespace

class tst_ZunkUtil : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void integers_data();
    void integers();
    void decode_data();
    void decode();
    void decodeOneAtOffset();
};

void tst_ZunkUtil::encode_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("audio padded to a longer len")
        << ZunkUtil::encode(0x5A5B6C11, hex("01020304"), 6) << hex("5A5B6C11 00000006 01020304 0000");
    QTest::newRow("audio cut at a shorter len")
        << ZunkUtil::dataUpload(hex("00112233445566778899"), 4) << hex("5A5B6C11 00000004 00112233");
    QTest::newRow("negative len takes the data size")
        << ZunkUtil::encode(0x5A5B6C11, hex("AABB"), -1) << hex("5A5B6C11 00000002 AABB");
    QTest::newRow("server list request") << ZunkUtil::readServerList() << hex("5A5B6C03 00000000");
    QTest::newRow("data finish") << ZunkUtil::dataFinish() << hex("5A5B6C12 00000000");
    QTest::newRow("end ack") << ZunkUtil::endAck() << hex("5A5B6C13 00000000");
    const QString forty(40, 'x');
    QTest::newRow("parameters, 40 characters") << ZunkUtil::paramUpload(forty)
                                               << hex("5A5B6C10 00000028") + forty.toLatin1();
    QTest::newRow("parameters outside Latin-1 become one '?' each")
        << ZunkUtil::paramUpload(QString::fromUtf8("a中é")) << hex("5A5B6C10 00000003 613FE9");
}

void tst_ZunkUtil::encode()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void tst_ZunkUtil::integers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("-1") << -1 << hex("FFFFFFFF");
    QTest::newRow("256") << 256 << hex("00000100");
    QTest::newRow("most negative") << int(0x80000000) << hex("80000000");
    QTest::newRow("frame type") << 0x5A5B6C03 << hex("5A5B6C03");
}

void tst_ZunkUtil::integers()
{
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ZunkUtil::intToByte(value).toHex(), bytes.toHex());
    QCOMPARE(ZunkUtil::bytesToInt(bytes), value);
    // Missing bytes count as zero.
    QCOMPARE(ZunkUtil::bytesToInt(bytes.left(2)), int(quint32(value) & 0xFFFF0000u));
}

void tst_ZunkUtil::decode_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QString>("expected");

    const QByteArray first = ZunkUtil::paramUpload("hello");        // 13 bytes
    const QByteArray second = ZunkUtil::encode(0x5A5B6C12, "ok", -1); // 10 bytes
    QTest::newRow("shorter than a header") << hex("5A5B6C03 000000") << QString();
    QTest::newRow("two whole frames") << first + second << "5a5b6c10|hello|13; 5a5b6c12|ok|23";
    QTest::newRow("two frames and a truncated third")
        << first + second + hex("5A5B6C11 00000010") + QByteArray("abc")
        << "5a5b6c10|hello|13; 5a5b6c12|ok|23; 5a5b6c11|abc|47";
    QTest::newRow("two frames and half a header") << first + second + hex("5A5B6C")
                                                  << "5a5b6c10|hello|13; 5a5b6c12|ok|23";
    QTest::newRow("payload text ends at a zero byte")
        << ZunkUtil::encode(0x5A5B6C10, QByteArray("ab\0cd", 5), -1) << "5a5b6c10|ab|13";
    QTest::newRow("negative length ends reading")
        << first + hex("5A5B6C11 FFFFFFF8") + second << "5a5b6c10|hello|13";
    QTest::newRow("negative length at the start") << hex("5A5B6C11 80000000 0000") << QString();
    QTest::newRow("huge length keeps what is there")
        << hex("5A5B6C11 7FFFFFFF") + QByteArray("xy") << "5a5b6c11|xy|2147483647";
}

void tst_ZunkUtil::decode()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QString, expected);
    QCOMPARE(describe(ZunkUtil::decode(buffer)), expected);
}

void tst_ZunkUtil::decodeOneAtOffset()
{
    const QByteArray buffer = QByteArray("junk") + ZunkUtil::dataFinish();
    const ZunkUtil::Result r = ZunkUtil::decodeOne(buffer, 4);
    QCOMPARE(r.type, ZunkUtil::TypeDataFinish);
    QVERIFY(r.data.isEmpty());
    QCOMPARE(r.nextOffset, 12);
    QCOMPARE(ZunkUtil::decodeOne(buffer, 5).nextOffset, -1);
    QCOMPARE(ZunkUtil::decodeOne(buffer, -3).nextOffset, -1);
}

VELMORA_TEST(tst_ZunkUtil)
#include "tst_ZunkUtil.moc"
