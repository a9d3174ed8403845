#include "VelmoraTest.h"

#include "DeviceSignalLog.h"
#include "FakeBleTransport.h"
#include "app/ServiceConfig.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/DeviceManager.h"

#include <QThread>
#include <QVector>
#include <QtTest>

#include <memory>

namespace {
const QString kMouseAddress = QStringLiteral("C8:47:8C:01:02:03");
const QString kMouseId = QStringLiteral("{C8:47:8C:01:02:03}");
const char *kTable = "11,22,33,44,55,66,77,88,99,111,222,333,444,555,666,0xFFFFFFFF";

QByteArray bytes20(const QByteArray &head)
{
    return head + QByteArray(20 - head.size(), '\0');
}

// A 0x26 voice packet: one bitpool-6 frame body.
QByteArray voicePacket()
{
    return QByteArray::fromHex("2600") + QByteArray(17, char(0x11)) + QByteArray(1, '\0');
}
} // namespace

// The device manager over Bluetooth LE, on the fake Bluetooth backend.
class tst_DeviceManagerBle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestsGoOutAsTheirFirst20Bytes();
    void shortNotificationsAreZeroFilledMessages();
    void correctAnswerSelectsPacketMode();
    void voiceStreamingHoldsBackEveryWrite();
    void streamingEndsWithTheLink_data();
    void streamingEndsWithTheLink();
    void writesFromOtherThreadsKeepTheirOrder();
    void lostLinkReadsAsClosed();
    void scanSelectsBluetoothAtOnce();

private:
    void connectMouse();
    QList<QByteArray> written() const;

    FakeBleBackend *mBackend = nullptr;
    DeviceManager *mDm = nullptr;
    std::unique_ptr<DeviceSignalLog> mLog;
};

void tst_DeviceManagerBle::initTestCase()
{
    ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthTable, kTable);
    ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthModulus, "251");
    mBackend = fakeBleTransport();
    QVERIFY2(mBackend, "the Bluetooth LE transport was made without the fake backend");
    mDm = DeviceManager::getInstance();
}

void tst_DeviceManagerBle::init()
{
    connectMouse();
    mLog.reset(new DeviceSignalLog(mDm));
}

void tst_DeviceManagerBle::cleanup()
{
    mDm->close();
    QCoreApplication::processEvents();
    mLog.reset();
}

void tst_DeviceManagerBle::connectMouse()
{
    mBackend->connected = {QBluetoothAddress(kMouseAddress)};
    mDm->openBLEDevice(kMouseId);
    QTRY_VERIFY(mBackend->lastController());
    FakeBleController *controller = mBackend->lastController();
    controller->finishConnect();
    controller->announceServices();
    QVERIFY(controller->service);
    controller->service->finishDetails();
    QTRY_VERIFY(mDm->state());
    QCOMPARE(mDm->getDeviceType(), 1);
    controller->service->writes.clear();
}

QList<QByteArray> tst_DeviceManagerBle::written() const
{
    QList<QByteArray> out;
    FakeBleController *controller = mBackend->lastController();
    if (!controller || !controller->service)
        return out;
    for (const auto &w : controller->service->writes) {
        if (w.first == QBluetoothUuid(quint16(0x2B01)))
            out << w.second;
    }
    return out;
}

void tst_DeviceManagerBle::requestsGoOutAsTheirFirst20Bytes()
{
    mDm->getDpi();
    mDm->setCpi(1600);
    mDm->setBLEAudioMode(1);
    mDm->setBLEAudioMode(0);
    mDm->setAudioEnable(true);
    QCOMPARE(written(), (QList<QByteArray>{
                            bytes20(QByteArray::fromHex("0100000000060201")),
                            bytes20(QByteArray::fromHex("01000000000609004006")),
                            bytes20(QByteArray::fromHex("01000000000 60b0007")),
                            bytes20(QByteArray::fromHex("01000000000 60b0001")),
                            bytes20(QByteArray::fromHex("06000000000 8060001")),
                        }));
}

void tst_DeviceManagerBle::shortNotificationsAreZeroFilledMessages()
{
    FakeBleService *service = mBackend->lastController()->service;
    const QBluetoothUuid notify(quint16(0x2B00));
    service->notify(notify, QByteArray::fromHex("0b0000007b6e0f"));             // battery, 7 bytes
    service->notify(notify, QByteArray::fromHex("0100000000040a10") + QByteArray(2, '\0')); // module, 10 bytes
    service->notify(notify, QByteArray::fromHex("0b00000078020500"));          // settings key
    QCoreApplication::processEvents();
    QCOMPARE(mLog->lines(), (QStringList{"signalBatteryValue(3950)", "signalModule(0,0,0,0,000000,0)",
                                          "signalVolumeAdjust(false,0,0)"}));
    // The settings key is acknowledged over Bluetooth LE.
    QCOMPARE(written(), QList<QByteArray>{bytes20(QByteArray::fromHex("010000000006070002"))});
}

void tst_DeviceManagerBle::correctAnswerSelectsPacketMode()
{
    mDm->deviceAuth();
    QCOMPARE(written().size(), 1);
    const QByteArray request = written().first();
    const quint32 challenge = quint32(quint8(request[9])) | (quint32(quint8(request[10])) << 8)
                              | (quint32(quint8(request[11])) << 16) | (quint32(quint8(request[12])) << 24);
    QCOMPARE(quint8(request[8]), quint8(qint32(challenge) % 251));

    const quint32 response = 0xFFFFFFFFu ^ challenge; // index 15
    QByteArray answer = QByteArray::fromHex("06000000000205000f");
    for (int i = 0; i < 4; ++i)
        answer.append(char(quint8(response >> (8 * i))));
    mBackend->lastController()->service->writes.clear();
    mBackend->lastController()->service->notify(QBluetoothUuid(quint16(0x2B00)), answer);
    QCoreApplication::processEvents();
    QCOMPARE(mLog->lines(), QStringList{"signalAuthResult(true)"});
    QVERIFY(mDm->isAuth());
    QCOMPARE(written(), QList<QByteArray>{bytes20(QByteArray::fromHex("01000000000 60b0001"))});
}

void tst_DeviceManagerBle::voiceStreamingHoldsBackEveryWrite()
{
    FakeBleService *service = mBackend->lastController()->service;
    const QBluetoothUuid notify(quint16(0x2B00));
    service->notify(notify, voicePacket());
    QCoreApplication::processEvents();
    QCOMPARE(mLog->count("signalAudioData"), 1);
    QCOMPARE(mLog->entries().first().second.first().toByteArray().size(), 256);

    // Settings, acknowledgements and key-press audio requests are all dropped.
    mDm->getDpi();
    mDm->setLamplight(true);
    mDm->setAudioEnable(true);
    service->notify(notify, QByteArray::fromHex("0b00000078010300"));
    service->notify(notify, QByteArray::fromHex("0b000000100601"));
    QVERIFY(written().isEmpty());

    // The release of a voice key ends it.
    service->notify(notify, QByteArray::fromHex("0b000000100600"));
    mDm->getDpi();
    QCOMPARE(written(), QList<QByteArray>{bytes20(QByteArray::fromHex("0100000000060201"))});
}

void tst_DeviceManagerBle::streamingEndsWithTheLink_data()
{
    QTest::addColumn<bool>("closed"); // closed by the program, or the link lost
    QTest::newRow("close") << true;
    QTest::newRow("link lost") << false;
}

void tst_DeviceManagerBle::streamingEndsWithTheLink()
{
    QFETCH(bool, closed);
    mBackend->lastController()->service->notify(QBluetoothUuid(quint16(0x2B00)), voicePacket());
    QCoreApplication::processEvents();
    QVERIFY(mLog->count("signalAudioData") == 1);

    if (closed) {
        mDm->close();
    } else {
        mBackend->lastController()->loseLink();
        QTRY_VERIFY(!mDm->state());
    }
    QCoreApplication::processEvents();
    connectMouse();
    mDm->getDpi();
    QCOMPARE(written().size(), 1);
}

void tst_DeviceManagerBle::writesFromOtherThreadsKeepTheirOrder()
{
    QThread *worker = QThread::create([this] {
        for (int level = 1; level <= 20; ++level)
            mDm->setDpi(level);
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    // Handed over by queued calls: nothing is written on the worker thread.
    QVERIFY(written().isEmpty());
    QTRY_COMPARE(written().size(), 20);
    const QList<QByteArray> writes = written();
    for (int level = 1; level <= 20; ++level)
        QCOMPARE(int(quint8(writes.at(level - 1).at(8))), level);
}

// A lost link reads as closed, and the mouse no longer counts as authenticated.
void tst_DeviceManagerBle::lostLinkReadsAsClosed()
{
    QVERIFY(mDm->state());
    mBackend->lastController()->loseLink();
    QCoreApplication::processEvents();
    QVERIFY(!mDm->state());
    QVERIFY(!mDm->isAuth());
}

void tst_DeviceManagerBle::scanSelectsBluetoothAtOnce()
{
    mDm->openHidDevice(0x7A7A, 0x0001); // no such receiver
    QCOMPARE(mDm->getDeviceType(), 0);
    const int starts = mBackend->discoveryStarts;
    mDm->scanBleDevice();
    QCOMPARE(mDm->getDeviceType(), 1);
    QCOMPARE(mBackend->discoveryStarts, starts + 1);
    QVERIFY(mDm->isScan());
    mDm->cancelScan();
    QVERIFY(!mDm->isScan());
    mDm->close();
    QCOMPARE(mDm->getDeviceType(), 1);
}

VELMORA_TEST(tst_DeviceManagerBle)
#include "tst_DeviceManagerBle.moc"
