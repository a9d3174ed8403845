#include "VelmoraTest.h"

#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/DeviceManager.h"
#include "platform/SleepNotification.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kMouseAddress = QStringLiteral("C8:47:8C:01:02:03");
const QString kMouseId = QStringLiteral("{C8:47:8C:01:02:03}");
const QString kOtherMouseAddress = QStringLiteral("22:18:3A:0A:0B:0C");

QBluetoothUuid uuid16(quint16 value)
{
    return QBluetoothUuid(value);
}

// Runs a connection attempt through connected, service discovery and details.
void completeConnection(FakeBleController *controller)
{
    QVERIFY(controller);
    controller->finishConnect();
    controller->announceServices();
    QVERIFY(controller->service);
    controller->service->finishDetails();
}

void setTransport(int type)
{
    if (type == 0)
        DeviceManager::getInstance()->openHidDevice(0x7A7A, 0x0001); // no such receiver
    else
        DeviceManager::getInstance()->openBLEDevice(QString());
    QCOMPARE(DeviceManager::getInstance()->getDeviceType(), type);
}

} // namespace

class tst_BLEManager : public QObject
{
    Q_OBJECT

private:
    FakeBleBackend *mBackend = nullptr;
    std::unique_ptr<BLEManager> mManager;
    std::unique_ptr<QSignalSpy> mStates;

    // The time-out of opening the saved device: the manager's one timer.
    QTimer *connectTimer() const
    {
        const QList<QTimer *> timers = mManager->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        return timers.size() == 1 ? timers.first() : nullptr;
    }

    // Connects the mouse at kMouseAddress by opening its saved identifier.
    void openSavedMouse()
    {
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        completeConnection(mBackend->lastController());
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->takeFirst(), QVariantList({true, kMouseId}));
    }

private slots:
    void initTestCase()
    {
        // The device manager's own transport uses a fake as well.
        BLEManager::setDefaultBackend(new FakeBleBackend());
    }

    void init()
    {
        mBackend = new FakeBleBackend();
        mManager = std::make_unique<BLEManager>(mBackend);
        mStates = std::make_unique<QSignalSpy>(mManager.get(), &BLEManager::signalConnectState);
    }

    void cleanup()
    {
        mStates.reset();
        mManager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void scanTakesOnlyTheMouseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lowEnergy");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("Sorvane") << "Sorvane" << true << true;
        QTest::newRow("Pralune") << "Pralune" << true << true;
        QTest::newRow("longer name") << "Sorvane Pro" << true << false;
        QTest::newRow("lower case") << "sorvane" << true << false;
        QTest::newRow("classic only") << "Pralune" << false << false;
        QTest::newRow("other device") << "Keyboard" << true << false;
    }

    void scanTakesOnlyTheMouseNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, lowEnergy);
        QFETCH(bool, candidate);
        mManager->scanDevice();
        QCOMPARE(mBackend->discoveryStarts, 1);
        QBluetoothDeviceInfo info = FakeBleBackend::leDevice(kMouseAddress, name);
        if (!lowEnergy)
            info.setCoreConfigurations(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
        mBackend->discover(info);
        QCOMPARE(mBackend->controllers.size(), candidate ? 1 : 0);
        if (candidate) {
            FakeBleController *controller = mBackend->lastController();
            QVERIFY(controller->randomAddressType);
            QCOMPARE(controller->connectRequests, 1);
            QCOMPARE(controller->device.address(), QBluetoothAddress(kMouseAddress));
        }
    }

    void scanConnectsEachCandidateOnceInOrder()
    {
        mManager->scanDevice();
        mBackend->discover(FakeBleBackend::leDevice(kMouseAddress, "Sorvane"));
        mBackend->discover(FakeBleBackend::leDevice(kMouseAddress, "Sorvane"));
        mBackend->discover(FakeBleBackend::leDevice(kOtherMouseAddress, "Pralune"));
        // One attempt at a time: the second mouse waits for the first to fail.
        QCOMPARE(mBackend->controllers.size(), 1);

        mBackend->lastController()->fail();
        QCOMPARE(mBackend->controllers.size(), 2);
        FakeBleController *second = mBackend->lastController();
        QCOMPARE(second->device.address(), QBluetoothAddress(kOtherMouseAddress));

        completeConnection(second);
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first(), QVariantList({true, QStringLiteral("{22:18:3A:0A:0B:0C}")}));
        QVERIFY(!mBackend->isDiscoveryActive());
        QVERIFY(mManager->isOpen());

        // After the last candidate failed nothing is left to try and nothing is reported.
        second->fail();
        QCOMPARE(mBackend->controllers.size(), 2);
        QCOMPARE(mStates->count(), 1);
        QVERIFY(!mManager->isOpen());
    }

    void connectionSwitchesNotificationsOn()
    {
        openSavedMouse();
        FakeBleController *controller = mBackend->lastController();
        QCOMPARE(controller->serviceDiscoveryRequests, 1);
        QCOMPARE(controller->service->detailRequests, 1);
        QCOMPARE(controller->service->configurationWrites.size(), 1);
        QCOMPARE(controller->service->configurationWrites.first().first, uuid16(0x2B00));
        QCOMPARE(controller->service->configurationWrites.first().second, QByteArray::fromHex("0100"));
    }

    void notificationsOnlyFromTheNotifyCharacteristic()
    {
        openSavedMouse();
        QSignalSpy messages(mManager.get(), &BLEManager::signalReceiverMessage);
        FakeBleService *service = mBackend->lastController()->service;
        const QByteArray value = QByteArray::fromHex("2101020304");
        service->notify(uuid16(0x2B00), value);
        service->notify(uuid16(0x2B01), QByteArray::fromHex("2199"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toByteArray(), value);

        mManager->closeDevice();
        service->notify(uuid16(0x2B00), value);
        QCOMPARE(messages.count(), 1);
    }

    void writesGoWithResponseToTheWriteCharacteristic()
    {
        mManager->serviceWriteMessage(QByteArray(20, '\x01')); // no connection yet
        openSavedMouse();
        FakeBleService *service = mBackend->lastController()->service;
        const QByteArray message = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011121314");
        mManager->serviceWriteMessage(message);
        mManager->serviceWriteMessage(QByteArray());
        QCOMPARE(service->writes.size(), 1);
        QCOMPARE(service->writes.first().first, uuid16(0x2B01));
        QCOMPARE(service->writes.first().second, message);

        mManager->closeDevice();
        mManager->serviceWriteMessage(message);
        QCOMPARE(service->writes.size(), 1);
    }

    void openSavedDeviceFailsAtOnce_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("systemAddress");
        QTest::newRow("empty identifier") << QString() << kMouseAddress;
        QTest::newRow("mouse not connected to the system") << kMouseId << QString();
        QTest::newRow("other device") << kMouseId << "11:22:33:44:55:66";
    }

    void openSavedDeviceFailsAtOnce()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, systemAddress);
        if (!systemAddress.isEmpty())
            mBackend->connected = {QBluetoothAddress(systemAddress)};
        mManager->openDevice(identifier);
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first(), QVariantList({false, QString()}));
        QVERIFY(mBackend->controllers.isEmpty());
    }

    void mouseAddressPrefixes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("mouse");
        QTest::newRow("C8:47:8C") << "C8:47:8C:01:02:03" << true;
        QTest::newRow("22:18:3A") << "22:18:3A:01:02:03" << true;
        QTest::newRow("prefix after the first pair") << "01:C8:47:8C:02:03" << true;
        QTest::newRow("one digit off") << "C8:47:8D:01:02:03" << false;
        QTest::newRow("other device") << "11:22:33:44:55:66" << false;
    }

    // The system's connected list and its connection notices use the same test.
    void mouseAddressPrefixes()
    {
        QFETCH(QString, address);
        QFETCH(bool, mouse);
        mBackend->connected = {QBluetoothAddress(QStringLiteral("11:22:33:44:55:66")), QBluetoothAddress(address)};
        QCOMPARE(mManager->isConnected(), mouse);

        setTransport(1);
        mManager->openDevice(QString()); // mode: open saved device
        mStates->clear();
        mBackend->systemConnects(QBluetoothAddress(address));
        QCOMPARE(mBackend->controllers.size(), mouse ? 1 : 0);
    }

    void openSavedDeviceTimesOut()
    {
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        FakeBleController *controller = mBackend->lastController();
        QVERIFY(controller);
        QVERIFY(controller->randomAddressType);
        QVERIFY(connectTimer());
        QVERIFY(connectTimer()->isActive());
        QVERIFY(connectTimer()->isSingleShot());
        QCOMPARE(connectTimer()->interval(), 6000);
        // A controller error alone is only logged; the timer reports.
        controller->fail();
        QCOMPARE(mStates->count(), 0);
        QVERIFY(mStates->wait(20000));
        QCOMPARE(mStates->first(), QVariantList({false, QString()}));
        QVERIFY(!mManager->isOpen());
    }

    void connectedInTimeIsNotTimedOut_data()
    {
        QTest::addColumn<bool>("connectsAtOnce");
        QTest::newRow("connected later") << false;
        QTest::newRow("already connected by the system") << true;
    }

    void connectedInTimeIsNotTimedOut()
    {
        QFETCH(bool, connectsAtOnce);
        mBackend->connectsAtOnce = connectsAtOnce;
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        FakeBleController *controller = mBackend->lastController();
        QVERIFY(controller);
        if (!connectsAtOnce)
            controller->finishConnect();
        QCOMPARE(controller->serviceDiscoveryRequests, 1);
        controller->announceServices();
        QVERIFY(controller->service);
        controller->service->finishDetails();
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->takeFirst(), QVariantList({true, kMouseId}));
        QVERIFY(connectTimer());
        QVERIFY(!connectTimer()->isActive());
        QVERIFY(mManager->isOpen());
        QCOMPARE(controller->disconnectRequests, 0);
    }

    void missingServiceOrCharacteristicFails_data()
    {
        QTest::addColumn<bool>("withService");
        QTest::addColumn<bool>("withConfiguration");
        QTest::addColumn<bool>("withWrite");
        QTest::newRow("no service") << false << true << true;
        QTest::newRow("no configuration descriptor") << true << false << true;
        QTest::newRow("no write characteristic") << true << true << false;
    }

    void missingServiceOrCharacteristicFails()
    {
        QFETCH(bool, withService);
        QFETCH(bool, withConfiguration);
        QFETCH(bool, withWrite);
        FakeBleController::Profile profile;
        profile.insert(uuid16(0x180F), {}); // another service
        if (withService) {
            QList<FakeBleService::Characteristic> characteristics{{uuid16(0x2B00), withConfiguration}};
            if (withWrite)
                characteristics.append({uuid16(0x2B01), false});
            profile.insert(uuid16(0x1920), characteristics);
        }
        mBackend->profile = profile;

        // Opening the saved device reports the failure and drops the controller.
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        FakeBleController *controller = mBackend->lastController();
        controller->finishConnect();
        controller->announceServices();
        if (controller->service)
            controller->service->finishDetails();
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->takeFirst(), QVariantList({false, QString()}));
        QVERIFY(!mManager->isOpen());

        // In a scan the next candidate is tried instead.
        mManager->scanDevice();
        mBackend->discover(FakeBleBackend::leDevice(kMouseAddress, "Sorvane"));
        mBackend->discover(FakeBleBackend::leDevice(kOtherMouseAddress, "Pralune"));
        const int before = mBackend->controllers.size();
        controller = mBackend->lastController();
        controller->finishConnect();
        controller->announceServices();
        if (controller->service)
            controller->service->finishDetails();
        QCOMPARE(mBackend->controllers.size(), before + 1);
        QCOMPARE(mBackend->lastController()->device.address(), QBluetoothAddress(kOtherMouseAddress));
        QCOMPARE(mStates->count(), 0);
    }

    void newOpenReleasesThePreviousController()
    {
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        QPointer<FakeBleController> first = mBackend->lastController();
        first->finishConnect();
        mManager->openDevice(kMouseId);
        QCOMPARE(mBackend->controllers.size(), 2);
        QCOMPARE(first->disconnectRequests, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());

        completeConnection(mBackend->lastController());
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first(), QVariantList({true, kMouseId}));
    }

    void failedOpenDoesNotBlockALaterScan_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("scan right away") << false;
        QTest::newRow("close, then scan") << true;
    }

    void failedOpenDoesNotBlockALaterScan()
    {
        QFETCH(bool, closeFirst);
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(kMouseId);
        QPointer<FakeBleController> failed = mBackend->lastController();
        failed->fail(); // only logged; the controller stays, unconnected
        if (closeFirst) {
            mManager->closeDevice();
            // A timer left running would drop the scan's connection when it fires.
            QVERIFY(connectTimer());
            QVERIFY(!connectTimer()->isActive());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(failed.isNull());
        }
        mManager->scanDevice();
        mBackend->discover(FakeBleBackend::leDevice(kOtherMouseAddress, "Pralune"));
        QCOMPARE(mBackend->controllers.size(), 2);
        completeConnection(mBackend->lastController());
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first().first().toBool(), true);
    }

    void disconnectionIsSilent()
    {
        openSavedMouse();
        mBackend->lastController()->loseLink();
        QVERIFY(!mManager->isOpen());
        QCOMPARE(mStates->count(), 0);
    }

    void sleepClosesAndWakeReopens()
    {
        setTransport(1);
        openSavedMouse();
        mManager->sleepNotification()->sleep();
        QVERIFY(!mManager->isOpen());

        mManager->sleepNotification()->wake();
        QCOMPARE(mBackend->controllers.size(), 2);
        FakeBleController *reopened = mBackend->lastController();
        QCOMPARE(reopened->device.address(), QBluetoothAddress(kMouseAddress));
        completeConnection(reopened);
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first(), QVariantList({true, kMouseId}));
    }

    void sleepAndWakeIgnoredWhileTheReceiverIsInUse()
    {
        openSavedMouse();
        setTransport(0);
        mManager->sleepNotification()->sleep();
        QVERIFY(mManager->isOpen());
        mManager->sleepNotification()->wake();
        QCOMPARE(mBackend->controllers.size(), 1);
    }

    void systemConnectionReopensTheSavedDevice_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<bool>("cancelledScan");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("Bluetooth LE in use") << 1 << false << true;
        QTest::newRow("receiver in use") << 0 << false << false;
        QTest::newRow("after a cancelled scan") << 1 << true << false;
    }

    void systemConnectionReopensTheSavedDevice()
    {
        QFETCH(int, transport);
        QFETCH(bool, cancelledScan);
        QFETCH(bool, reopened);
        setTransport(transport);
        // The mouse is not connected yet: the identifier is kept for later.
        mManager->openDevice(kMouseId);
        QCOMPARE(mStates->count(), 1);
        if (cancelledScan)
            mManager->scanCancel();

        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mBackend->systemConnects(QBluetoothAddress(QStringLiteral("11:22:33:44:55:66")));
        QCOMPARE(mBackend->controllers.size(), 0);
        mBackend->systemConnects(QBluetoothAddress(kMouseAddress));
        QCOMPARE(mBackend->controllers.size(), reopened ? 1 : 0);
        if (reopened)
            QCOMPARE(mBackend->lastController()->device.address(), QBluetoothAddress(kMouseAddress));
    }

    void scanEndsAreReported()
    {
        QSignalSpy finished(mManager.get(), &BLEManager::signalScanFinished);
        mManager->scanDevice();
        QVERIFY(mManager->isScan());
        mManager->scanCancel();
        QVERIFY(!mManager->isScan());
        emit mBackend->discoveryFinished();
        emit mBackend->discoveryError(QBluetoothDeviceDiscoveryAgent::PoweredOffError);
        QCOMPARE(finished.count(), 3);
    }

    void identifierTextRoundTrips_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("address") << kMouseId;
        QTest::newRow("uuid") << "{6f1c6a43-41a1-4f5e-9a86-5d3b2b7c1e90}";
    }

    void identifierTextRoundTrips()
    {
        QFETCH(QString, identifier);
        mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        mManager->openDevice(identifier);
        completeConnection(mBackend->lastController());
        QCOMPARE(mStates->count(), 1);
        QCOMPARE(mStates->first().at(1).toString(), identifier);
    }
};

VELMORA_TEST(tst_BLEManager)
#include "tst_BLEManager.moc"
