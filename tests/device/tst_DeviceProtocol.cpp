#include "VelmoraTest.h"

#include "device/DeviceProtocol.h"

#include <QtTest>

class tst_DeviceProtocol : public QObject
{
    Q_OBJECT
private slots:
    void readsFieldsFromTheirBits_data();
    void readsFieldsFromTheirBits();
    void requestSetsOnlyItsFields();
    void inputIsCutOrZeroFilledTo32();
    void identifiersAsHexText();
};

void tst_DeviceProtocol::readsFieldsFromTheirBits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("msgClass");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("valid");

    QTest::newRow("class in low five bits") << QByteArray::fromHex("21") << 1 << 0 << false << false;
    QTest::newRow("group in low four bits") << QByteArray::fromHex("06000000 00f4") << 6 << 4 << false << false;
    QTest::newRow("query is bit 0") << QByteArray::fromHex("01000000 00060201") << 1 << 6 << true << false;
    QTest::newRow("valid is bit 4") << QByteArray::fromHex("01000000 00060210") << 1 << 6 << false << true;
    QTest::newRow("other flag bits ignored") << QByteArray::fromHex("ff000000 000000ee") << 31 << 0 << false << false;
}

void tst_DeviceProtocol::readsFieldsFromTheirBits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, msgClass);
    QFETCH(int, group);
    QFETCH(bool, query);
    QFETCH(bool, valid);
    const ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::fromBytes(bytes.constData(), bytes.size());
    QCOMPARE(msg.msgClass(), msgClass);
    QCOMPARE(msg.msgGroup(), group);
    QCOMPARE(msg.queryFlag(), query);
    QCOMPARE(msg.validFlag(), valid);
}

void tst_DeviceProtocol::requestSetsOnlyItsFields()
{
    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_REMOTE, CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION, false);
    msg.setWord16At(8, 1600);
    QByteArray expected(32, '\0');
    expected[0] = 1;
    expected[5] = 6;
    expected[6] = 9;
    expected[8] = char(0x40);
    expected[9] = char(0x06);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(msg.data), 32), expected);

    const ST_SMALL_BASE_COM_MSG get = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_RF_LINK_STATUS, true);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(get.data), 8), QByteArray::fromHex("06000000 00030a01"));
}

void tst_DeviceProtocol::inputIsCutOrZeroFilledTo32()
{
    const QByteArray twenty(20, char(0x5A));
    const ST_SMALL_BASE_COM_MSG shortMsg = ST_SMALL_BASE_COM_MSG::fromBytes(twenty.constData(), twenty.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(shortMsg.data), 32), twenty + QByteArray(12, '\0'));

    const QByteArray forty(40, char(0x11));
    const ST_SMALL_BASE_COM_MSG longMsg = ST_SMALL_BASE_COM_MSG::fromBytes(forty.constData(), forty.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(longMsg.data), 32), forty.left(32));

    const ST_SMALL_BASE_COM_MSG empty = ST_SMALL_BASE_COM_MSG::fromBytes(nullptr, 5);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(empty.data), 32), QByteArray(32, '\0'));
}

void tst_DeviceProtocol::identifiersAsHexText()
{
    const QByteArray bytes = QByteArray::fromHex("01000000 000 40b10 0123456789abcdef");
    const ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::fromBytes(bytes.constData(), bytes.size());
    QCOMPARE(msg.hexText(8, 8), QStringLiteral("0123456789ABCDEF"));
    QCOMPARE(msg.hexText(8, 3), QStringLiteral("012345"));
}

VELMORA_TEST(tst_DeviceProtocol)
#include "tst_DeviceProtocol.moc"
