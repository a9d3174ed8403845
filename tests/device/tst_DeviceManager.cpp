#include "LogCapture.h"
#include "VelmoraTest.h"

#include "DeviceSignalLog.h"
#include "FakeBleTransport.h"
#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "device/HidManager.h"
#include "hidapi/FakeHidapi.h"
#include "hidapi/FakeUdev.h"
#include "mouse/HotPlugWatch.h"
#include "mouse/SimulatedMouse.h"
#include "mouse/TestAuthentication.h"

#include <QThread>
#include <QtTest>

#include <memory>

namespace {
using TestAuthentication::kModulus;
using TestAuthentication::kTable;

QByteArray bytes32(const QByteArray &head)
{
    return head + QByteArray(32 - head.size(), '\0');
}

using Call = std::function<void(DeviceManager *)>;
} // namespace
Q_DECLARE_METATYPE(Call)

class tst_DeviceManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { mCapture.reset(); }
    void init();
    void cleanup();

    void answersReachTheirSignals_data();
    void answersReachTheirSignals();
    void noticesReachTheirSignals_data();
    void noticesReachTheirSignals();
    void otherAnswersReachTheirSignals_data();
    void otherAnswersReachTheirSignals();
    void badInputChangesNothing_data();
    void badInputChangesNothing();

    void authentication_data();
    void authentication();
    void lateAndRepeatedAnswers_data();
    void lateAndRepeatedAnswers();
    void challengeIsRandomAndCarriesSignedRemainder();
    void missingTableSendsNothingAndLogsOncePerOpen();

    void clickIsDecidedOnTheRunningTick_data();
    void clickIsDecidedOnTheRunningTick();
    void volumeRangeFollowsModuleAnswer();
    void closeResetsVolumeRangeAndEndsRunningClicks();
    void pulledOutReceiverClearsAuthentication();
    void transportInUseFollowsOpenCalls();
    void bluetoothOnlyRequestsStayOffTheReceiver();
    void threeThreadsSendWholeMessages();
    void hotPlugReachesTheGuiThread();

private:
    // Sends a battery notice and waits until its signal arrived: everything the
    // mouse sent before it has been handled and its signals delivered.
    bool settle();

    DeviceManager *mDm = nullptr;
    std::unique_ptr<SimulatedMouse> mMouse;
    std::unique_ptr<DeviceSignalLog> mLog;
    int mSettleValue = 0;
    std::unique_ptr<LogCapture> mCapture;
};

void tst_DeviceManager::initTestCase()
{
    ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthModulus, kModulus);
    // No test here reaches for the system's Bluetooth.
    QVERIFY(fakeBleTransport());
    // The watcher lists once before the first test plugs a receiver in, so
    // that plug is reported (hotPlugReachesTheGuiThread waits for one).
    QVERIFY(HotPlugWatch::start());
    mDm = DeviceManager::getInstance();
    mCapture.reset(new LogCapture);
}

void tst_DeviceManager::init()
{
    ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthTable, kTable);
    mDm->close();
    FakeHid::reset();
    mMouse.reset(new SimulatedMouse());
    mMouse->plugIn();
    QVERIFY(mDm->openHidDevice(mMouse->vid(), mMouse->pid()));
    QCoreApplication::processEvents();
    mLog.reset(new DeviceSignalLog(mDm));
    mCapture->clear();
}

void tst_DeviceManager::cleanup()
{
    mDm->close();
    mLog.reset();
    // Receivers a test plugged in or pulled out are logged by the hot-plug
    // watcher on its own thread; a test ends only once it has reported them.
    QVERIFY(HotPlugWatch::catchUp());
    mMouse.reset();
    FakeHid::reset();
}

bool tst_DeviceManager::settle()
{
    const int value = 60000 + (mSettleValue++ % 1000);
    mMouse->sendBattery(value);
    if (!QTest::qWaitFor([&] { return mLog->has("signalBatteryValue", {value}); }, 10000))
        return false;
    mLog->remove("signalBatteryValue", {value});
    return true;
}

void tst_DeviceManager::answersReachTheirSignals_data()
{
    QTest::addColumn<Call>("request");
    QTest::addColumn<QByteArray>("sent");   // bytes 0-9 of the request as the mouse sees it
    QTest::addColumn<QStringList>("emitted");

    auto row = [](const char *name, Call call, const char *sentHex, QStringList out) {
        QTest::newRow(name) << call << QByteArray::fromHex(sentHex) << out;
    };
    row("getDpi", [](DeviceManager *d) { d->getDpi(); }, "0100000000060201", {"signalDpi(2)"});
    row("setDpi echoes", [](DeviceManager *d) { d->setDpi(3); }, "010000000006020003", {"signalDpi(3)"});
    row("getCpi", [](DeviceManager *d) { d->getCpi(); }, "0100000000060901", {"signalCpi(1600)"});
    row("setCpi echoes", [](DeviceManager *d) { d->setCpi(800); }, "01000000000609002003", {"signalCpi(800)"});
    row("getLowbatReport", [](DeviceManager *d) { d->getLowbatReport(); }, "0100000000060301", {"signalLowbatReport(true)"});
    row("setLowbatReport off", [](DeviceManager *d) { d->setLowbatReport(false); }, "010000000006030000", {"signalLowbatReport(false)"});
    row("getShake, 0 is on", [](DeviceManager *d) { d->getShake(); }, "0100000000060401", {"signalShake(true)"});
    row("setShake off sends 1", [](DeviceManager *d) { d->setShake(false); }, "010000000006040001", {"signalShake(false)"});
    row("setShake on sends 0", [](DeviceManager *d) { d->setShake(true); }, "010000000006040000", {"signalShake(true)"});
    row("getLamplight, 0 is on", [](DeviceManager *d) { d->getLamplight(); }, "0100000000060501", {"signalLamplight(1)"});
    row("setLamplight off sends 1", [](DeviceManager *d) { d->setLamplight(false); }, "010000000006050001", {"signalLamplight(0)"});
    row("getSoundEffect, 0 is on", [](DeviceManager *d) { d->getSoundEffect(); }, "0100000000060601", {"signalSoundEffect(true)"});
    row("setSoundEffect off sends 1", [](DeviceManager *d) { d->setSoundEffect(false); }, "010000000006060001", {"signalSoundEffect(false)"});
    row("setSoundEffect on sends 0", [](DeviceManager *d) { d->setSoundEffect(true); }, "010000000006060000", {"signalSoundEffect(true)"});
    row("getModule", [](DeviceManager *d) { d->getModule(); }, "0100000000040a01",
        {"signalModule(1,1,0,1,0A1B2C,1)", "signalVolumeAdjust(true,50,30)"});
    row("getRemoteFlashID", [](DeviceManager *d) { d->getRemoteFlashID(); }, "0100000000040b01",
        {"signalRemoteFlashID(0123456789ABCDEF)"});
    row("getDongleFlashID", [](DeviceManager *d) { d->getDongleFlashID(); }, "0600000000020b01",
        {"signalDongleFlashID(FEDCBA9876543210)"});
    row("getDPILevelValue", [](DeviceManager *d) { d->getDPILevelValue(); }, "0100000000060a01",
        {"signalDpiLevelValue(1000,1200,1600)"});
    row("getAudioVolume", [](DeviceManager *d) { d->getAudioVolume(); }, "0100000000031801", {"signalAudioVolume(35)"});
    row("setAudioVolume echoes", [](DeviceManager *d) { d->setAudioVolume(30); }, "01000000000318001e", {"signalAudioVolume(30)"});
    row("getActive: any link answer is active", [](DeviceManager *d) { d->getActive(); }, "0600000000030a01",
        {"signalMouseActive(true)"});
    row("getDevicePowerPlugIn goes without the flag", [](DeviceManager *d) { d->getDevicePowerPlugIn(); },
        "0600000000080200", {});
    row("getAudioEnable", [](DeviceManager *d) { d->getAudioEnable(); }, "0600000000080401", {});
}

void tst_DeviceManager::answersReachTheirSignals()
{
    QFETCH(Call, request);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, emitted);

    request(mDm);
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), emitted);
    const QList<QByteArray> received = mMouse->received();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first(), bytes32(sent));
}

void tst_DeviceManager::noticesReachTheirSignals_data()
{
    QTest::addColumn<QByteArray>("notice"); // bytes 4-7 of a class 11 message
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("ackByte"); // -1: no acknowledgement expected

    QTest::newRow("active") << QByteArray::fromHex("0b010000") << QStringList{"signalMouseActive(true)"} << -1;
    QTest::newRow("inactive") << QByteArray::fromHex("0b000000") << QStringList{"signalMouseActive(false)"} << -1;
    QTest::newRow("key 1 pressed") << QByteArray::fromHex("10010100") << QStringList{"signalForeFinishKeyEvent(1,1)"} << -1;
    QTest::newRow("key 7 released") << QByteArray::fromHex("10070000") << QStringList{"signalForeFinishKeyEvent(7,0)"} << -1;
    QTest::newRow("voice key 6, status passed as sent") << QByteArray::fromHex("10060200")
                                                        << QStringList{"signalKeyEvent(6,2)"} << -1;
    QTest::newRow("voice key 3 released") << QByteArray::fromHex("10030000") << QStringList{"signalKeyEvent(3,0)"} << -1;
    QTest::newRow("charger in") << QByteArray::fromHex("6f000008") << QStringList{"signalDevicePowerPlugIn(true)"} << -1;
    QTest::newRow("charger out") << QByteArray::fromHex("6f0000f7") << QStringList{"signalDevicePowerPlugIn(false)"} << -1;
    QTest::newRow("dpi key") << QByteArray::fromHex("78010300") << QStringList{"signalChangeMouseDpiKey(3)"} << 1;
    QTest::newRow("lamplight key") << QByteArray::fromHex("78030000") << QStringList{"signalLamplight(0)"} << 3;
    QTest::newRow("unknown settings key still acknowledged") << QByteArray::fromHex("78020500") << QStringList{} << 2;
    QTest::newRow("battery") << QByteArray::fromHex("7b6e0f00") << QStringList{"signalBatteryValue(3950)"} << -1;
    QTest::newRow("low battery") << QByteArray::fromHex("7c010000") << QStringList{"signalLowbat()"} << -1;
    QTest::newRow("very low battery") << QByteArray::fromHex("7c020000") << QStringList{"signalMinLowbat()"} << -1;
    QTest::newRow("shutting down") << QByteArray::fromHex("7c020004") << QStringList{"signalMouseShutdown()"} << -1;
    QTest::newRow("battery level 3") << QByteArray::fromHex("7c030004") << QStringList{} << -1;
}

void tst_DeviceManager::noticesReachTheirSignals()
{
    QFETCH(QByteArray, notice);
    QFETCH(QStringList, emitted);
    QFETCH(int, ackByte);

    mMouse->sendRaw(bytes32(QByteArray::fromHex("0b000000") + notice));
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), emitted);
    const QList<QByteArray> received = mMouse->received();
    if (ackByte < 0) {
        QVERIFY(received.isEmpty());
    } else {
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first(), bytes32(QByteArray::fromHex("0100000000060700") + QByteArray(1, char(ackByte))));
    }
}

void tst_DeviceManager::otherAnswersReachTheirSignals_data()
{
    // Answers to requests that only go over Bluetooth LE, answers without the valid
    // flag that still count, and fields read from their own bits only.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("emitted");

    QTest::newRow("dpi levels without valid flag") << QByteArray::fromHex("010000000006 0a00 e803b0044006")
                                                   << QStringList{"signalDpiThreeLevelFunction()"};
    QTest::newRow("packet mode 1") << QByteArray::fromHex("010000000006 0b10 03") << QStringList{"signalAudioPacketMode(1)"};
    QTest::newRow("packet mode 0") << QByteArray::fromHex("010000000006 0b10 fd") << QStringList{"signalAudioPacketMode(0)"};
    QTest::newRow("audio streaming on") << QByteArray::fromHex("060000000008 0610 0100")
                                        << QStringList{"signalAudioEnable(true)"};
    QTest::newRow("audio streaming, bit 0 only") << QByteArray::fromHex("060000000008 0610 feff")
                                                 << QStringList{"signalAudioEnable(false)"};
    QTest::newRow("audio streaming without valid flag") << QByteArray::fromHex("060000000008 0600 0100") << QStringList{};
    QTest::newRow("link status without valid flag") << QByteArray::fromHex("060000000003 0a00 00")
                                                    << QStringList{"signalMouseActive(true)"};
    QTest::newRow("class from the low five bits of byte 0") << QByteArray::fromHex("210000000006 0210 04")
                                                            << QStringList{"signalDpi(4)"};
    QTest::newRow("group from the low four bits of byte 5") << QByteArray::fromHex("0100000000f6 0210 05")
                                                            << QStringList{"signalDpi(5)"};
    QTest::newRow("valid flag among other flag bits") << QByteArray::fromHex("010000000006 06fe 01")
                                                      << QStringList{"signalSoundEffect(false)"};
}

void tst_DeviceManager::otherAnswersReachTheirSignals()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, emitted);

    mMouse->sendRaw(bytes32(message));
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), emitted);
    QVERIFY(mMouse->received().isEmpty());
}

void tst_DeviceManager::badInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("empty report") << QByteArray();
    QTest::newRow("one byte") << QByteArray::fromHex("0b");
    QTest::newRow("class 0") << QByteArray::fromHex("00000000000602100a");
    QTest::newRow("class 2") << QByteArray::fromHex("02000000000602100a");
    QTest::newRow("class 31") << QByteArray(32, char(0xFF));
    QTest::newRow("class 1, unknown group") << QByteArray::fromHex("01000000000901100a");
    QTest::newRow("class 1, unknown command") << QByteArray::fromHex("01000000000608100a");
    QTest::newRow("class 1, ack answer") << QByteArray::fromHex("01000000000607100a");
    QTest::newRow("class 1, dpi without valid flag") << QByteArray::fromHex("01000000000602000a");
    QTest::newRow("class 1, module without valid flag") << QByteArray::fromHex("010000000004 0a00 0a0b0c 2b 01 0a3c");
    QTest::newRow("class 6, unknown command") << QByteArray::fromHex("06000000000804100a");
    QTest::newRow("class 6, dongle id without valid flag") << QByteArray::fromHex("060000000002 0b00 0102030405060708");
    QTest::newRow("class 6, unsolicited auth answer") << QByteArray::fromHex("060000000002050000000000");
    QTest::newRow("class 11, unknown notice") << QByteArray::fromHex("0b00000063010101");
    QTest::newRow("class 11, notice 0") << QByteArray::fromHex("0b00000000ffffff");
    QTest::newRow("class 11 in high bits only") << QByteArray::fromHex("e0000000100601");
    QTest::newRow("long report of class 0") << QByteArray(40, char(0x40));
}

void tst_DeviceManager::badInputChangesNothing()
{
    QFETCH(QByteArray, report);
    mMouse->sendRaw(report);
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), QStringList());
    QVERIFY(mMouse->received().isEmpty());
    QVERIFY(!mDm->isAuth());
    // The accepted volume range is still the default one.
    mDm->setAudioVolume(41);
    mDm->setAudioVolume(28);
    QCOMPARE(mMouse->received().size(), 1);
}

void tst_DeviceManager::authentication_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QString>("logged");

    QTest::newRow("correct answer, index 0") << int(SimulatedMouse::AuthMode::Correct) << 0
                                              << QStringList{"signalAuthResult(true)"} << true << "设备认证成功！";
    QTest::newRow("correct answer, index 15") << int(SimulatedMouse::AuthMode::Correct) << 15
                                               << QStringList{"signalAuthResult(true)"} << true << "设备认证成功！";
    QTest::newRow("wrong answer") << int(SimulatedMouse::AuthMode::Wrong) << 5 << QStringList{"signalAuthResult(false)"}
                                  << false << "设备认证失败！";
    QTest::newRow("index 16") << int(SimulatedMouse::AuthMode::BadIndex) << 16 << QStringList{} << false << "进行设备认证";
}

void tst_DeviceManager::authentication()
{
    QFETCH(int, mode);
    QFETCH(int, index);
    QFETCH(QStringList, emitted);
    QFETCH(bool, auth);
    QFETCH(QString, logged);

    mMouse->setAuthMode(SimulatedMouse::AuthMode(mode));
    mMouse->setAuthIndex(index);
    mDm->deviceAuth();
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), emitted);
    QCOMPARE(mDm->isAuth(), auth);
    QCOMPARE(mCapture->count(logged), 1);
    // Over the receiver nothing follows the request.
    QCOMPARE(mMouse->received().size(), 1);

    if (auth) {
        // The wrong answer to a new challenge takes the flag away again.
        mMouse->setAuthMode(SimulatedMouse::AuthMode::Wrong);
        mDm->deviceAuth();
        QVERIFY(settle());
        QVERIFY(!mDm->isAuth());
    }
}

void tst_DeviceManager::lateAndRepeatedAnswers_data()
{
    // Steps: "c" sends a challenge (the supervision repeats it every 600 ms while
    // no answer has come), "aN" is the right answer to the N-th challenge of this
    // test, "wN" a wrong one, "bN" one with an index outside the table, "a0" the
    // right answer to challenge 0, "o" closes and reopens the receiver.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<bool>("auth");
    const QString ok = "signalAuthResult(true)";
    const QString failed = "signalAuthResult(false)";
    QTest::newRow("slow mouse answers both held challenges") << "c c a1 a2" << QStringList{ok, ok} << true;
    QTest::newRow("newer answered first uses up the older") << "c c a2 a1" << QStringList{ok} << true;
    QTest::newRow("repeat of an accepted answer") << "c a1 a1" << QStringList{ok} << true;
    QTest::newRow("repeat while a newer challenge is out") << "c c a1 a1" << QStringList{ok} << true;
    QTest::newRow("wrong answer keeps the challenges") << "c c w1 a2" << QStringList{failed, ok} << true;
    QTest::newRow("wrong answer after success") << "c c a1 w2" << QStringList{ok, failed} << false;
    QTest::newRow("index outside the table") << "c b1 a1" << QStringList{ok} << true;
    QTest::newRow("no challenge sent") << "a0" << QStringList{} << false;
    QTest::newRow("every challenge answered") << "c a1 w1" << QStringList{ok} << true;
    QTest::newRow("reopen forgets the challenges") << "c o a1" << QStringList{} << false;
    QTest::newRow("answer of the earlier opening") << "c o c a1 a2" << QStringList{failed, ok} << true;
    QTest::newRow("only the newest eight are kept") << "c c c c c c c c c a1 a9" << QStringList{failed, ok} << true;
}

void tst_DeviceManager::lateAndRepeatedAnswers()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, emitted);
    QFETCH(bool, auth);
    mMouse->setAuthMode(SimulatedMouse::AuthMode::Silent);
    const int before = mMouse->challenges().size();
    int sent = 0;
    for (const QString &step : steps.split(' ')) {
        if (step == "c") {
            mDm->deviceAuth();
            ++sent;
            QTRY_COMPARE(mMouse->challenges().size(), before + sent);
        } else if (step == "o") {
            mDm->close();
            QVERIFY(mDm->openHidDevice(mMouse->vid(), mMouse->pid()));
        } else {
            const int n = step.mid(1).toInt();
            const quint32 challenge = n == 0 ? 0 : mMouse->challenges().at(before + n - 1);
            mMouse->answerAuth(challenge, step.startsWith('w'), step.startsWith('b') ? 200 : -1);
        }
        QVERIFY(settle());
    }
    QCOMPARE(mLog->lines(), emitted);
    QCOMPARE(mDm->isAuth(), auth);
}

void tst_DeviceManager::challengeIsRandomAndCarriesSignedRemainder()
{
    mMouse->setAuthMode(SimulatedMouse::AuthMode::Silent);
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i)
        mDm->deviceAuth();
    QTRY_COMPARE(mMouse->challenges().size(), rounds);
    const QList<quint32> challenges = mMouse->challenges();
    const QList<quint8> remainders = mMouse->challengeBytes();
    bool negativeSeen = false;
    for (int i = 0; i < rounds; ++i) {
        const qint32 signedChallenge = qint32(challenges.at(i));
        negativeSeen = negativeSeen || signedChallenge < 0;
        QCOMPARE(remainders.at(i), quint8(signedChallenge % 97));
        if (i > 0)
            QVERIFY(challenges.at(i) != challenges.at(i - 1));
    }
    QVERIFY(negativeSeen);
    // The challenge itself is never logged.
    for (const quint32 c : challenges)
        QCOMPARE(mCapture->count(QString::number(c)), 0);
}

void tst_DeviceManager::missingTableSendsNothingAndLogsOncePerOpen()
{
    ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthTable, QString());
    mDm->deviceAuth();
    mDm->deviceAuth();
    QTRY_COMPARE(mLog->count("signalAuthResult"), 2);
    QCOMPARE(mLog->lines(), (QStringList{"signalAuthResult(false)", "signalAuthResult(false)"}));
    QVERIFY(mMouse->received().isEmpty());
    QVERIFY(!mDm->isAuth());
    QCOMPARE(mCapture->count("not configured"), 1);

    mDm->close();
    QVERIFY(mDm->openHidDevice(mMouse->vid(), mMouse->pid()));
    mDm->deviceAuth();
    QCOMPARE(mCapture->count("not configured"), 2);

    // A voice key is still reported as a key, but nothing authenticates it.
    mMouse->sendKey(6, 1);
    QVERIFY(settle());
    QVERIFY(!mDm->isAuth());
}

void tst_DeviceManager::clickIsDecidedOnTheRunningTick_data()
{
    // Keys come from the mouse, so presses reach the click detection on the HID
    // read thread. "down"/"up" of key 6; "held" waits for the long click's start.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("decision"); // the signal that ends the click

    QTest::newRow("click") << QStringList{"down", "up"} << "signalClickListener(6)";
    QTest::newRow("long click") << QStringList{"down", "held", "up"} << "signalLongClickListener(6,0)";
    QTest::newRow("double click") << QStringList{"down", "up", "down", "up"} << "signalDoubleClickListener(6,0)";
}

void tst_DeviceManager::clickIsDecidedOnTheRunningTick()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, decision);

    // The tick runs only while a click is undecided: idle, nothing wakes the program.
    auto *tick = mDm->findChild<QTimer *>(QStringLiteral("mKeyTimer"));
    QVERIFY(tick);
    QTRY_VERIFY_WITH_TIMEOUT(!tick->isActive(), 10000);

    // Nothing but the device manager's own timer moves the click detection here.
    QThread *decidedOn = nullptr;
    auto connection = connect(
        mDm, &DeviceManager::signalClickListener, this, [&](int) { decidedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    for (const QString &step : keys) {
        if (step == QLatin1String("held")) {
            QTRY_VERIFY_WITH_TIMEOUT(mLog->has("signalLongClickListener", {6, 1}), 10000);
            // A key held past the long click's start keeps the tick for its release.
            QVERIFY(tick->isActive());
            continue;
        }
        mMouse->sendKey(6, step == QLatin1String("down") ? 1 : 0);
        if (step == QLatin1String("down"))
            QTRY_VERIFY_WITH_TIMEOUT(tick->isActive(), 10000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(mLog->lines().contains(decision), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!tick->isActive(), 10000);
    disconnect(connection);
    if (decision.startsWith(QLatin1String("signalClickListener"))) {
        QCOMPARE(decidedOn, qApp->thread());
        QCOMPARE(mLog->lines(), (QStringList{"signalKeyEvent(6,1)", "signalKeyEvent(6,0)", "signalClickListener(6)"}));
    }
}

void tst_DeviceManager::volumeRangeFollowsModuleAnswer()
{
    // Default range 28..40 before any module answer.
    mDm->setAudioVolume(27);
    mDm->setAudioVolume(41);
    QVERIFY(mMouse->received().isEmpty());
    mDm->setAudioVolume(28);
    mDm->setAudioVolume(40);
    QCOMPARE(mMouse->received().size(), 2);

    mMouse->volumeMin = 10;
    mMouse->volumeMax = 60;
    mDm->getModule();
    QTRY_COMPARE(mLog->count("signalVolumeAdjust"), 1);
    QVERIFY(mLog->has("signalVolumeAdjust", {true, 60, 10}));
    mMouse->clearReceived();
    mDm->setAudioVolume(61);
    QVERIFY(mMouse->received().isEmpty());
    mDm->setAudioVolume(60);
    mDm->setAudioVolume(10);
    QCOMPARE(mMouse->received().size(), 2);

    // Volume answers outside the range are not reported.
    QVERIFY(settle());
    mLog->clear();
    mMouse->sendRaw(bytes32(QByteArray::fromHex("0100000000031810") + QByteArray(1, char(61))));
    mMouse->sendRaw(bytes32(QByteArray::fromHex("0100000000031810") + QByteArray(1, char(45))));
    QVERIFY(settle());
    QCOMPARE(mLog->lines(), QStringList{"signalAudioVolume(45)"});

    // A module answer without the range bit brings the default range back.
    mMouse->moduleBits = 0x07;
    mDm->getModule();
    QTRY_COMPARE(mLog->count("signalVolumeAdjust"), 1);
    mMouse->clearReceived();
    mDm->setAudioVolume(60);
    QVERIFY(mMouse->received().isEmpty());
}

void tst_DeviceManager::closeResetsVolumeRangeAndEndsRunningClicks()
{
    mMouse->volumeMin = 10;
    mMouse->volumeMax = 60;
    mDm->getModule();
    QTRY_COMPARE(mLog->count("signalVolumeAdjust"), 1);

    // Key 6 in a long click, key 5 in a double click.
    mDm->buildClickType(6, 1);
    mDm->buildClickType(5, 1);
    mDm->buildClickType(5, 0);
    mDm->buildClickType(5, 1);
    for (int i = 0; i < 50; ++i)
        mDm->onKeyCheck();
    QTRY_VERIFY(mLog->has("signalLongClickListener", {6, 1}));
    mLog->clear();

    mDm->close();
    QTRY_COMPARE(mLog->entries().size(), 2);
    QVERIFY(mLog->has("signalLongClickListener", {6, 0}));
    QVERIFY(mLog->has("signalDoubleClickListener", {5, 0}));

    // The releases that come after find nothing to end.
    mLog->clear();
    mDm->buildClickType(6, 0);
    mDm->buildClickType(5, 0);
    QCoreApplication::processEvents();
    QVERIFY(mLog->isEmpty());

    // A new device starts with the default range.
    QVERIFY(mDm->openHidDevice(mMouse->vid(), mMouse->pid()));
    mMouse->clearReceived();
    mDm->setAudioVolume(60);
    QVERIFY(mMouse->received().isEmpty());
    mDm->setAudioVolume(40);
    QCOMPARE(mMouse->received().size(), 1);
}

void tst_DeviceManager::pulledOutReceiverClearsAuthentication()
{
    mDm->deviceAuth();
    QTRY_VERIFY(mDm->isAuth());
    QVERIFY(mDm->state());

    mMouse->unplug();
    QTRY_VERIFY(!mDm->state());
    QVERIFY(!mDm->isAuth());
    QCOMPARE(FakeHid::closesDuringRead(), 0);
}

void tst_DeviceManager::transportInUseFollowsOpenCalls()
{
    QCOMPARE(mDm->getDeviceType(), 0);
    mDm->deviceAuth();
    QTRY_VERIFY(mDm->isAuth());

    mDm->close();
    QCOMPARE(mDm->getDeviceType(), 0);
    QVERIFY(!mDm->isAuth());
    QVERIFY(!mDm->state());

    // Opening absent ids still selects the receiver, and fails.
    QVERIFY(!mDm->openHidDevice(0x1111, 0x2222));
    QCOMPARE(mDm->getDeviceType(), 0);

    // Switching to other ids while authenticated drops the old device's flag.
    QVERIFY(mDm->openHidDevice(mMouse->vid(), mMouse->pid()));
    mDm->deviceAuth();
    QTRY_VERIFY(mDm->isAuth());
    FakeHid::addInterface("/dev/hidraw-other", 0x1111, 0x3333, 0xFF00);
    QVERIFY(mDm->openHidDevice(0x1111, 0x3333));
    QVERIFY(!mDm->isAuth());
    // The same ids again keep the device and its flag.
    QVERIFY(mDm->openHidDevice(0x1111, 0x3333));
    QCOMPARE(FakeHid::openCount("/dev/hidraw-other"), 1);
}

void tst_DeviceManager::bluetoothOnlyRequestsStayOffTheReceiver()
{
    mDm->setBLEAudioMode(0);
    mDm->setBLEAudioMode(1);
    mDm->getBLEAudioMode();
    mDm->setAudioEnable(true);
    mDm->audioEnable(false);
    // A voice key press asks for audio over Bluetooth LE only.
    mMouse->sendKey(6, 1);
    mMouse->sendKey(6, 0);
    QVERIFY(settle());
    QVERIFY(mMouse->received().isEmpty());
    QCOMPARE(FakeHid::writes(mMouse->path()).size(), 0);
}

void tst_DeviceManager::threeThreadsSendWholeMessages()
{
    FakeHid::setWriteDelayMicroseconds(50);
    const int perThread = 150;
    QThread *a = QThread::create([this] {
        for (int i = 0; i < perThread; ++i)
            mDm->setDpi(i & 0x7F);
    });
    QThread *b = QThread::create([this] {
        for (int i = 0; i < perThread; ++i)
            mDm->setCpi(0x0100 + i);
    });
    QThread *c = QThread::create([this] {
        for (int i = 0; i < perThread; ++i)
            mDm->responseAck(0x80 | (i & 0x7F));
    });
    a->start();
    b->start();
    c->start();
    QVERIFY(a->wait(60000) && b->wait(60000) && c->wait(60000));
    delete a;
    delete b;
    delete c;

    QCOMPARE(FakeHid::overlappingWrites(), 0);
    const QList<QByteArray> writes = FakeHid::writes(mMouse->path());
    QCOMPARE(writes.size(), 3 * perThread);
    int dpi = 0, cpi = 0, ack = 0;
    for (const QByteArray &w : writes) {
        QCOMPARE(w.size(), 32);
        QCOMPARE(w.at(0), '\0');
        const QByteArray msg = w.mid(1);
        const QByteArray head = msg.left(8);
        const QByteArray tail = msg.mid(10);
        QCOMPARE(tail, QByteArray(tail.size(), '\0'));
        if (head == QByteArray::fromHex("0100000000060200")) {
            QCOMPARE(msg.at(9), '\0');
            QVERIFY(quint8(msg.at(8)) < 0x80);
            ++dpi;
        } else if (head == QByteArray::fromHex("0100000000060900")) {
            QCOMPARE(quint8(msg.at(9)), quint8(0x01));
            ++cpi;
        } else if (head == QByteArray::fromHex("0100000000060700")) {
            QCOMPARE(msg.at(9), '\0');
            QVERIFY(quint8(msg.at(8)) >= 0x80);
            ++ack;
        } else {
            QFAIL(qPrintable("torn message: " + msg.toHex()));
        }
    }
    QCOMPARE(dpi, perThread);
    QCOMPARE(cpi, perThread);
    QCOMPARE(ack, perThread);
}

void tst_DeviceManager::hotPlugReachesTheGuiThread()
{
    struct Report {
        int vid, pid;
        bool enable, onGuiThread;
    };
    // A receiver of its own ids, so reports about the fixture's mouse (plugged
    // in and out around every test) do not count.
    SimulatedMouse other(0x248A, 0x9999, QStringLiteral("/dev/hidraw-fake-other"));
    QList<Report> reports;
    auto connection = connect(
        mDm, &DeviceManager::signalUSBChange, this,
        [&](int vid, int pid, bool enable) {
            if (pid == other.pid())
                reports.append({vid, pid, enable, QThread::currentThread() == qApp->thread()});
        },
        Qt::DirectConnection);

    // The watcher follows the device events: it lists nothing on a clock.
    QCOMPARE(FakeUdev::monitors(), 1);
    other.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 10000);
    other.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2, 10000);
    disconnect(connection);

    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).vid, other.vid());
    QCOMPARE(reports.at(0).enable, true);
    QCOMPARE(reports.at(1).enable, false);
    QVERIFY(reports.at(0).onGuiThread && reports.at(1).onGuiThread);
}

VELMORA_TEST(tst_DeviceManager)
#include "tst_DeviceManager.moc"
