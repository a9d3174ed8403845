#include "VelmoraTest.h"

#include "audio/SbcReference.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/DeviceManager.h"
#include "device/SbcDecoder.h"

#include <QSignalSpy>
#include <QtTest>

// The Bluetooth LE path through the device manager: open, writes, voice frames.
class tst_BleDeviceLink : public QObject
{
    Q_OBJECT

private:
    FakeBleBackend *mBackend = nullptr;

private slots:
    void initTestCase()
    {
        if (!SbcReference::available())
            QSKIP("libsbc (the reference codec) is not installed");
        BLEManager::setDefaultBackend(new FakeBleBackend());
        mBackend = BLEManager::getInstance()->findChild<FakeBleBackend *>();
        if (!mBackend)
            QSKIP("the Bluetooth LE transport was already made with another backend in this process");
    }

    void voiceStopsWritesAndArrivesAsAudio()
    {
        DeviceManager *device = DeviceManager::getInstance();
        const QString mouse = QStringLiteral("{C8:47:8C:10:20:30}");
        mBackend->connected = {QBluetoothAddress(QStringLiteral("C8:47:8C:10:20:30"))};
        QSignalSpy connectState(device, &DeviceManager::signalBLEDeviceConnectState);
        device->openBLEDevice(mouse);
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->lastController(), 5000);
        FakeBleController *controller = mBackend->lastController();
        controller->finishConnect();
        controller->announceServices();
        QVERIFY(controller->service);
        controller->service->finishDetails();
        QTRY_COMPARE_WITH_TIMEOUT(connectState.count(), 1, 5000);
        QCOMPARE(connectState.first(), QVariantList({true, mouse}));
        QVERIFY(device->state());

        FakeBleService *service = controller->service;
        device->getDpi();
        QTRY_COMPARE_WITH_TIMEOUT(service->writes.size(), 1, 5000);
        QCOMPARE(service->writes.first().first, QBluetoothUuid(quint16(0x2B01)));
        QCOMPARE(service->writes.first().second.size(), 20);

        // A bitpool-6 voice packet: its frame decoded, as the audio signal.
        const SbcReference::Config config{0, 3, 1, 0, 0, 6};
        const QByteArray frame = SbcReference::encode(config, SbcReference::testSignal(1, 128, 9000)).first();
        SBC_Init_Decoder();
        QByteArray expected(256, '\0');
        int length = expected.size();
        SBC_Decode(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(),
                   reinterpret_cast<int16_t *>(expected.data()), &length);

        QSignalSpy audio(device, &DeviceManager::signalAudioData);
        SBC_Init_Decoder();
        service->notify(QBluetoothUuid(quint16(0x2B00)), QByteArray::fromHex("2600") + frame.mid(3));
        QCOMPARE(audio.count(), 1);
        QCOMPARE(audio.first().first().toByteArray(), expected);

        // While voice streams nothing is written.
        device->getDpi();
        QTest::qWait(50);
        QCOMPARE(service->writes.size(), 1);
    }
};

VELMORA_TEST(tst_BleDeviceLink)
#include "tst_BleDeviceLink.moc"
