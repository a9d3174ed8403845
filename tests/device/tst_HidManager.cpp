#include "VelmoraTest.h"

#include "device/HidManager.h"
#include "device/UsbChangeWorker.h"
#include "hidapi/FakeHidapi.h"
#include "hidapi/FakeUdev.h"
#include "mouse/HotPlugWatch.h"
#include "mouse/SimulatedMouse.h"
#include "ThreadSignalCounter.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <mutex>

namespace {
struct Iface {
    QString path;
    int vid;
    int pid;
    int usagePage;
};
} // namespace
Q_DECLARE_METATYPE(QList<Iface>)

class tst_HidManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(HotPlugWatch::start()); }
    void init();
    void cleanup();

    void enumerateListsVendorInterfaces_data();
    void enumerateListsVendorInterfaces();
    void openPicksTheVendorInterface();
    void openWithoutVendorInterfaceFails();
    void openTwiceKeepsOneHandleAndThread();
    void openOtherIdsSwitchesDevice();
    void writeSendsReportIdAndFirst31Bytes();
    void readDeliversWholeZeroFilledReports();
    void pulledOutWhileReadingIsClosed();
    void idleReadWaitsUntilCloseCutsItShort();

    void watcherFollowsDeviceEventsOrTheClock_data();
    void watcherFollowsDeviceEventsOrTheClock();
    void watcherReportsRemovalThenInsertion();
    void watcherTreatsMovedPathAsRemovedThenAdded();
    void watcherIgnoresDuplicateListingAndInitFailure();
};

void tst_HidManager::init()
{
    HidManager::getInstance()->close();
    FakeHid::reset();
}

void tst_HidManager::cleanup()
{
    HidManager::getInstance()->close();
    QTRY_VERIFY(!HidManager::getInstance()->isRunning());
    QCOMPARE(FakeHid::closesDuringRead(), 0);
    FakeHid::reset();
    // The interfaces a test added and removed are logged by the program's
    // hot-plug watcher on its own thread; a test ends only once it has caught up.
    QVERIFY(HotPlugWatch::catchUp());
}

void tst_HidManager::enumerateListsVendorInterfaces_data()
{
    QTest::addColumn<QList<Iface>>("interfaces");
    QTest::addColumn<int>("entries");

    QTest::newRow("keyboard and vendor interface of one receiver")
        << QList<Iface>{{"/k", 0x248A, 0x8266, 0x0001}, {"/v", 0x248A, 0x8266, 0xFF00}} << 1;
    QTest::newRow("two vendor interfaces, two paths")
        << QList<Iface>{{"/v1", 0x248A, 0x8266, 0xFF00}, {"/v2", 0x248A, 0x8266, 0xFF00}} << 2;
    QTest::newRow("the same path listed twice")
        << QList<Iface>{{"/v", 0x248A, 0x8266, 0xFF00}, {"/v", 0x248A, 0x8266, 0xFF00}} << 1;
    QTest::newRow("no vendor interface") << QList<Iface>{{"/m", 0x046D, 0xC077, 0x0001}} << 0;
}

void tst_HidManager::enumerateListsVendorInterfaces()
{
    QFETCH(QList<Iface>, interfaces);
    QFETCH(int, entries);
    for (const Iface &i : interfaces)
        FakeHid::addInterface(i.path, quint16(i.vid), quint16(i.pid), quint16(i.usagePage));

    const QList<HidDevice> list = HidManager::getInstance()->enumerate();
    QCOMPARE(list.size(), entries);
    for (const HidDevice &d : list) {
        QCOMPARE(d.vid, 0x248A);
        QCOMPARE(d.pid, 0x8266);
        QVERIFY(d.path.isEmpty());
    }

    FakeHid::setInitFails(true);
    QVERIFY(HidManager::getInstance()->enumerate().isEmpty());
}

void tst_HidManager::openPicksTheVendorInterface()
{
    SimulatedMouse mouse;
    mouse.plugIn(); // keyboard interface listed first, same ids
    HidManager *hid = HidManager::getInstance();
    QVERIFY(hid->open(mouse.vid(), mouse.pid()));
    QVERIFY(hid->isOpen());
    QCOMPARE(FakeHid::openCount(mouse.path()), 1);
    QCOMPARE(FakeHid::openCount(mouse.path() + "-kbd"), 0);
}

void tst_HidManager::openWithoutVendorInterfaceFails()
{
    FakeHid::addInterface("/k", 0x248A, 0x8266, 0x0001);
    HidManager *hid = HidManager::getInstance();
    QVERIFY(!hid->open(0x248A, 0x8266));
    QVERIFY(!hid->isOpen());
    QVERIFY(!hid->open(0x1111, 0x2222));
    QCOMPARE(FakeHid::openCount("/k"), 0);

    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    FakeHid::setInitFails(true);
    QVERIFY(!hid->open(0x248A, 0x8266));
}

void tst_HidManager::openTwiceKeepsOneHandleAndThread()
{
    SimulatedMouse mouse;
    mouse.plugIn();
    HidManager *hid = HidManager::getInstance();
    const ThreadSignalCounter started(hid, &QThread::started);
    QVERIFY(hid->open(mouse.vid(), mouse.pid()));
    QVERIFY(hid->open(mouse.vid(), mouse.pid()));
    QCOMPARE(FakeHid::openCount(mouse.path()), 1);
    QCOMPARE(FakeHid::openHandles(mouse.path()), 1);
    QTRY_COMPARE(started.count(), 1);
}

void tst_HidManager::openOtherIdsSwitchesDevice()
{
    SimulatedMouse first(0x248A, 0x8266, "/first");
    first.plugIn();
    FakeHid::addInterface("/second", 0x248A, 0x9999, 0xFF00);
    HidManager *hid = HidManager::getInstance();
    QVERIFY(hid->open(0x248A, 0x8266));

    QVERIFY(hid->open(0x248A, 0x9999));
    QCOMPARE(FakeHid::openHandles("/first"), 0);
    QCOMPARE(FakeHid::openHandles("/second"), 1);

    // Ids with nothing to open: the old device is closed and the answer is false.
    QVERIFY(!hid->open(0x1234, 0x5678));
    QVERIFY(!hid->isOpen());
    QCOMPARE(FakeHid::openHandles("/second"), 0);
}

void tst_HidManager::writeSendsReportIdAndFirst31Bytes()
{
    HidManager *hid = HidManager::getInstance();
    unsigned char msg[32];
    for (int i = 0; i < 32; ++i)
        msg[i] = quint8(0xA0 + i);
    QVERIFY(!hid->write(msg)); // nothing open

    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    QVERIFY(hid->open(0x248A, 0x8266));
    QVERIFY(hid->write(msg));
    const QList<QByteArray> writes = FakeHid::writes("/v");
    QCOMPARE(writes.size(), 1);
    QByteArray expected(1, '\0');
    expected.append(reinterpret_cast<const char *>(msg), 31);
    QCOMPARE(writes.first(), expected);
}

void tst_HidManager::readDeliversWholeZeroFilledReports()
{
    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    HidManager *hid = HidManager::getInstance();
    // Filled on the read thread.
    std::mutex gotMutex;
    QList<QByteArray> got;
    auto connection = connect(
        hid, &HidManager::signalReceiveMessage, hid,
        [&](void *msg, int length) {
            std::lock_guard<std::mutex> lock(gotMutex);
            got.append(QByteArray(static_cast<const char *>(msg), length));
        },
        Qt::DirectConnection);
    QVERIFY(hid->open(0x248A, 0x8266));

    FakeHid::queueInput("/v", QByteArray(32, char(0xFF)));
    FakeHid::queueInput("/v", QByteArray::fromHex("0b00000010"));
    QTRY_COMPARE(([&] {
                     std::lock_guard<std::mutex> lock(gotMutex);
                     return got.size();
                 }()),
                 2);
    disconnect(connection);
    QCOMPARE(got.at(0), QByteArray(32, char(0xFF)));
    // The short report does not carry the previous report's tail.
    QCOMPARE(got.at(1), QByteArray::fromHex("0b00000010") + QByteArray(27, '\0'));
}

void tst_HidManager::pulledOutWhileReadingIsClosed()
{
    SimulatedMouse mouse;
    mouse.plugIn();
    HidManager *hid = HidManager::getInstance();
    QVERIFY(hid->open(mouse.vid(), mouse.pid()));
    QTRY_VERIFY(hid->isRunning());

    mouse.unplug();
    QTRY_VERIFY(!hid->isOpen());
    QTRY_VERIFY(!hid->isRunning());
    QCOMPARE(FakeHid::openHandles(mouse.path()), 0);
    QCOMPARE(FakeHid::closesDuringRead(), 0);

    // Plugged back in, it opens again with a fresh read loop.
    mouse.plugIn();
    QVERIFY(hid->open(mouse.vid(), mouse.pid()));
    QTRY_VERIFY(hid->isRunning());
}

void tst_HidManager::idleReadWaitsUntilCloseCutsItShort()
{
    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    HidManager *hid = HidManager::getInstance();
    const ThreadSignalCounter started(hid, &QThread::started);
    QVERIFY(hid->open(0x248A, 0x8266));
    QTRY_VERIFY(hid->isRunning());
    // With nothing to read the thread sleeps in its read: no short time-out
    // wakes it again and again.
    QTRY_VERIFY(FakeHid::lastReadTimeoutMs() >= 10000);

    // The close does not wait the read out: it cuts it short, then releases the handle.
    hid->close();
    QCOMPARE(FakeHid::interruptedReads(), 1);
    QVERIFY(!hid->isOpen());
    QVERIFY(!hid->isRunning());
    QCOMPARE(FakeHid::openHandles("/v"), 0);
    QCOMPARE(FakeHid::closesDuringRead(), 0);

    QVERIFY(hid->open(0x248A, 0x8266));
    QTRY_COMPARE(started.count(), 2);
}

void tst_HidManager::watcherFollowsDeviceEventsOrTheClock_data()
{
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("daemon");
    QTest::addColumn<bool>("udev");
    QTest::newRow("udev monitor: kernel events, no clock") << true << true << true;
    QTest::newRow("no udev monitor: a listing once a second") << false << true << false;
    // The monitor could be made but would never hear of a device.
    QTest::newRow("no udev daemon: a listing once a second") << true << false << false;
}

void tst_HidManager::watcherFollowsDeviceEventsOrTheClock()
{
    QFETCH(bool, monitor);
    QFETCH(bool, daemon);
    QFETCH(bool, udev);
    FakeUdev::setAvailable(monitor);
    FakeUdev::setRunning(daemon);
    const int monitors = FakeUdev::monitors();
    SimulatedMouse mouse;
    UsbChangeWorker worker;
    QSignalSpy changes(&worker, &UsbChangeWorker::signalChange);
    worker.startWatching();

    auto *clock = worker.findChild<QTimer *>(QStringLiteral("mWatcherTimer"));
    if (udev) {
        // Idle, nothing wakes the watcher.
        QVERIFY(!clock || !clock->isActive());
        QCOMPARE(FakeUdev::monitors(), monitors + 1);
    } else {
        QVERIFY(clock && clock->isActive());
        QCOMPARE(clock->interval(), 1000);
        QCOMPARE(FakeUdev::monitors(), monitors);
    }

    mouse.plugIn();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 10000);
    QCOMPARE(changes.at(0), (QVariantList{mouse.vid(), mouse.pid(), true}));
    mouse.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 10000);
    QCOMPARE(changes.at(1), (QVariantList{mouse.vid(), mouse.pid(), false}));
}

void tst_HidManager::watcherReportsRemovalThenInsertion()
{
    SimulatedMouse mouse;
    mouse.plugIn();
    UsbChangeWorker worker;
    QSignalSpy changes(&worker, &UsbChangeWorker::signalChange);

    worker.onCheck(); // present at start: not reported
    QCOMPARE(changes.count(), 0);
    mouse.unplug();
    worker.onCheck();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0), (QVariantList{mouse.vid(), mouse.pid(), false}));
    mouse.plugIn();
    worker.onCheck();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1), (QVariantList{mouse.vid(), mouse.pid(), true}));
    worker.onCheck();
    QCOMPARE(changes.count(), 2);
}

void tst_HidManager::watcherTreatsMovedPathAsRemovedThenAdded()
{
    FakeHid::addInterface("/port1", 0x248A, 0x8266, 0xFF00);
    UsbChangeWorker worker;
    QSignalSpy changes(&worker, &UsbChangeWorker::signalChange);
    worker.onCheck();

    FakeHid::removeInterface("/port1");
    FakeHid::addInterface("/port2", 0x248A, 0x8266, 0xFF00);
    worker.onCheck();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(2).toBool(), false);
    QCOMPARE(changes.at(1).at(2).toBool(), true);
}

void tst_HidManager::watcherIgnoresDuplicateListingAndInitFailure()
{
    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    UsbChangeWorker worker;
    QSignalSpy changes(&worker, &UsbChangeWorker::signalChange);
    worker.onCheck();

    // The same interface listed a second time is not a new receiver.
    FakeHid::addInterface("/v", 0x248A, 0x8266, 0xFF00);
    worker.onCheck();
    QCOMPARE(changes.count(), 0);

    // A failed library start changes nothing, and is not taken as a removal.
    FakeHid::setInitFails(true);
    worker.onCheck();
    QCOMPARE(changes.count(), 0);
    FakeHid::setInitFails(false);
    worker.onCheck();
    QCOMPARE(changes.count(), 0);
}

VELMORA_TEST(tst_HidManager)
#include "tst_HidManager.moc"
