#include "VelmoraTest.h"

#include "MakerServer.h"
#include "PluggedMouse.h"
#include "PresenterFixture.h"
#include "ToastWatcher.h"

#include "DebugLinesOn.h"
#include "LogCapture.h"

#include "app/CustomTimer.h"
#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "device/DeviceProtocol.h"
#include "dialogs/BLEConnectedDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/USBChangeMessageDialog.h"
#include "hidapi/FakeHidapi.h"
#include "mouse/SimulatedMouse.h"

#include <QBluetoothAddress>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using PresenterFixture::Presenter;

namespace {

const QString kMouseAddress = QStringLiteral("C8:47:8C:01:02:03");
const QString kMouseId = QStringLiteral("{C8:47:8C:01:02:03}");


// What the mouse was asked, by name, in order ("auth", "active", "module", ...).
QStringList mouseRequests(const SimulatedMouse &mouse)
{
    struct Name {
        int msgClass;
        DeviceMsgCode code;
        const char *query;
        const char *set;
    };
    const Name names[] = {
        {MSG_CLASS_USB, USB_CFG_MSG_DEVICE_AUTH, "auth", "auth"},
        {MSG_CLASS_USB, USB_CFG_MSG_RF_LINK_STATUS, "active", "active"},
        {MSG_CLASS_USB, USB_CFG_MSG_DONGLE_FLASH_ID, "dongleFlashId", "dongleFlashId"},
        {MSG_CLASS_REMOTE, CFG_REMOTE_VERSION_MODULE, "module", "module"},
        {MSG_CLASS_REMOTE, CFG_REMOTE_FLASH_ID, "remoteFlashId", "remoteFlashId"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE, "dpiLevels", "dpiLevels"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_DPI, "dpi", "setDpi"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION, "cpi", "setCpi"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT, "lowbatReport", "setLowbatReport"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_SHAKE, "shake", "setShake"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_LAMPLIGHT, "lamplight", "setLamplight"},
        {MSG_CLASS_REMOTE, CFG_SET_REMOTE_MOUSE_SOUND_EFFECT, "soundEffect", "setSoundEffect"},
    };
    QStringList out;
    for (const QByteArray &bytes : mouse.received()) {
        const ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::fromBytes(bytes.constData(), bytes.size());
        for (const Name &name : names) {
            if (msg.msgClass() == name.msgClass && msg.is(name.code)) {
                out << QLatin1String(msg.queryFlag() ? name.query : name.set);
                break;
            }
        }
    }
    return out;
}

} // namespace

// The presenter finds, opens and looks after the mouse by itself, through the
// real device link on the fake hidapi with a simulated mouse, the real server
// client against a loopback server, and a fake view.
class tst_SupervisionEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedMouse> mMouse;
    ToastWatcher mToasts;
    bool mPlugged = false;

    // Plugs or unplugs the receiver while no presenter runs, and waits until the
    // hot-plug watcher has seen it, so that no old report reaches the next presenter.
    void setPlugged(bool plugged)
    {
        if (plugged == mPlugged)
            return;
        QSignalSpy changes(DeviceManager::getInstance(), &DeviceManager::signalUSBChange);
        if (plugged)
            mMouse->plugIn();
        else
            mMouse->unplug();
        mPlugged = plugged;
        QVERIFY(changes.wait(10000));
    }

    static UserPreferences stored() { return PreferencesUtils::getInstance()->getUserPreferences(); }
    int mOpensBefore = 0;
    // Opens of the receiver since the test began.
    int opens() const { return FakeHid::openCount(QStringLiteral("/dev/hidraw-fake-ff00")) - mOpensBefore; }

    static QJsonObject mouseModel() { return MakerServer::model("248a", "8266", "0A1B2C"); }

    static BLEConnentionGuidanceDialog *guide() { return BLEConnentionGuidanceDialog::getInstance(nullptr); }
    static int guidePage() { return guide()->findChild<QStackedWidget *>("stackedWidget")->currentIndex(); }
    static QTimer *guideTimer(const char *name) { return guide()->findChild<QTimer *>(name); }
    static void clickGuide(const char *button) { guide()->findChild<QPushButton *>(button)->click(); }

    // The mouse a controller was made for connects and shows the mouse's service.
    static void finishConnecting(FakeBleController *controller)
    {
        QVERIFY(controller);
        controller->finishConnect();
        controller->announceServices();
        QVERIFY(controller->service);
        controller->service->finishDetails();
    }

    // From page 4 to page 0: register, choose a model, start.
    static void startRegistration()
    {
        clickGuide("mButtonRegisterNewDeviceRegister");
        clickGuide("mButtonMouseRQ17");
        clickGuide("mButtonStartRegister");
        QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::ReConnection));
    }

    // No receiver and nothing saved: the pairing check opens the guide on "register one".
    static void waitForTheGuide(Presenter &p)
    {
        p.view.answers.isShow = true;
        QTRY_VERIFY_WITH_TIMEOUT(guide()->isVisible(), 20000);
        QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::RegisterNewDevice));
    }

private slots:
    void initTestCase()
    {
        PresenterFixture::fakeBluetooth();
        // Made with the receiver present: it counts as there from the start.
        mMouse = PluggedMouse::plugIn();
        mPlugged = true;
        qApp->installEventFilter(&mToasts);
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(&mToasts);
    }

    void init()
    {
        PresenterFixture::resetPreferences();
        DeviceManager::getInstance()->close();
        mMouse->clearReceived();
        mToasts.shown.clear();
        mOpensBefore = opens() + mOpensBefore;
        BLEConnentionGuidanceDialog::getInstance(nullptr)->close();
        PresenterFixture::fakeBluetooth()->connected.clear();
    }

    void cleanup()
    {
        DeviceManager::getInstance()->close();
        guideTimer("mDelayScanTimer")->setInterval(BLEConnentionGuidanceDialog::kDelayScanMs);
        guide()->close();
        BLEConnectedDialog::getInstance(nullptr)->hide();
    }

    void freshProfile()
    {
        setPlugged(true);
        MakerServer server;
        server.answerDeviceList({MakerServer::model("1234", "5678", "FFFFFF"), mouseModel()});
        server.answerOpenDelay(100);
        Presenter p;
        QSignalSpy applications(p.presenter.get(), &MainWindowPresenter::signalDirectUIsToInput);

        // Start-up: the stored preferences, then the CPI choice withdrawn.
        const QStringList startUp{
            "setComboDictationLanguageCurrentIndex", "setComboVoiceTranslateSrcLanguageCurrentIndex",
            "setComboVoiceTranslateTarLanguageCurrentIndex", "setComboTextTranslateLanguageCurrentIndex",
            "setCheckCalendarPhrasesOnOffChecked", "setCheckUpdateHintOnOffChecked",
            "setCheckTextTranslateOnOffChecked", "setCheckVoiceTranslateOnOffChecked", "setComboRestTime",
            "setPreferenceSettingCheckBoxClick", "setPreferenceSettingRadioButtonAutoSend",
            "setPreferenceSettingRadioButtonClickSend", "setPreferenceSettingCheckBoxEnterKeySend",
            "setPreferenceSettingCheckBoxSpaceKeySend", "setPreferenceSettingCheckBoxDelAllSign", "setVipFunction"};
        QCOMPARE(p.view.operations(), startUp);

        // Opened by the server's model, authenticated, identified and ready: registered.
        QTRY_COMPARE_WITH_TIMEOUT(opens(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.count("device/register"), 1, 20000);
        QVERIFY(DeviceManager::getInstance()->isAuth());
        QCOMPARE(p.view.values("setDeviceTypeIcon"), QVariantList{0});
        const UserPreferences saved = stored();
        QCOMPARE(saved.saveVid, 0x248A);
        QCOMPARE(saved.savePid, 0x8266);
        QCOMPARE(saved.saveCustomerCode, QStringLiteral("0A1B2C"));
        QCOMPARE(saved.keyType, 1);
        const QJsonObject registration =
            QJsonDocument::fromJson(server.http.requests(MakerServer::path("device/register")).first().body).object();
        QCOMPARE(registration.value("remoteFlashID").toString(), QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(registration.value("dongleFlashID").toString(), QStringLiteral("FEDCBA9876543210"));
        QCOMPARE(registration.value("customerCode").toString(), QStringLiteral("0A1B2C"));

        // The application list goes to the voice input.
        QTRY_COMPARE_WITH_TIMEOUT(applications.count(), 1, 20000);
        QCOMPARE(applications.first().first().value<QList<DirectUI>>().size(), 1);

        // The sequence: version, device list, open delay (which the step asks for
        // as well until it is answered), then registration and the application list.
        const QStringList calls = server.calls();
        const int version = calls.indexOf("version/appVersion");
        const int devices = calls.indexOf("deviceInfo/query");
        const int delay = calls.lastIndexOf("deviceOpenTime/query");
        const int registration_ = calls.indexOf("device/register");
        const int uis = calls.indexOf("directui/queryAll");
        QVERIFY2(version >= 0 && version < devices && devices < delay && delay < registration_
                     && registration_ < uis,
                 qPrintable(calls.join(' ')));
        QCOMPARE(calls.count("version/appVersion"), 1);
        QCOMPARE(calls.count("deviceInfo/query"), 1);

        // The mouse was asked in the supervision's order (the settings sync asks for the module too).
        const QStringList asked = mouseRequests(*mMouse);
        const QStringList order{"auth", "active", "dongleFlashId", "remoteFlashId", "dpiLevels", "cpi", "shake", "lamplight"};
        int last = -1;
        for (const QString &request : order) {
            const int at = asked.indexOf(request);
            QVERIFY2(at > last, qPrintable(request + " in " + asked.join(' ')));
            last = at;
        }
        QVERIFY(asked.contains("module"));
        QVERIFY(asked.contains("setLowbatReport"));
        QVERIFY(!asked.contains("soundEffect")); // the mouse has none

        // A switch the user changes reaches the mouse.
        QCOMPARE(mMouse->lamplightBit, 0);
        p->onCheckLamplight(false);
        QTRY_COMPARE_WITH_TIMEOUT(mMouse->lamplightBit, 1, 20000);

        // Battery reports: pages, status codes and the device-enabled flag.
        mMouse->sendLowBattery(1, false);
        QTRY_COMPARE_WITH_TIMEOUT(p.view.values("showLowbatView"), QVariantList{0}, 20000);
        QCOMPARE(p->errorStatusList(), QList<int>{4});
        mMouse->sendLowBattery(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(p.view.values("showLowbatView"), (QVariantList{0, 1}), 20000);
        QCOMPARE(p->errorStatusList(), QList<int>{5});
        mMouse->sendCharger(true);
        QTRY_COMPARE_WITH_TIMEOUT(p.view.values("showLowbatView"), (QVariantList{0, 1, 3}), 20000);
        mMouse->sendBattery(3900);
        QTRY_COMPARE_WITH_TIMEOUT(p->errorStatusList(), (QList<int>{6, 0}), 20000);
        QCOMPARE(p.view.values("setDeviceEnable"), (QVariantList{false, false, true}));
        QCOMPARE(p.view.values("updateSystemTray").last(), QVariant(0));

        // Unplugged: toast, closed, the mouse's extras withdrawn.
        p.view.clear();
        mMouse->unplug();
        mPlugged = false;
        QTRY_COMPARE_WITH_TIMEOUT(mToasts.shown, QStringList{"设备拔出"}, 20000);
        QVERIFY(!DeviceManager::getInstance()->state());
        QCOMPARE(p.view.values("setVipFunction"), QVariantList{false});
        QCOMPARE(p.view.values("setExplain"), QVariantList{false});
        QVERIFY(p->errorStatusList().contains(1));

        // Plugged in again: opened by the saved ids after the delay, and authenticated again.
        mMouse->clearReceived();
        mMouse->plugIn();
        mPlugged = true;
        QTRY_COMPARE_WITH_TIMEOUT(opens(), 2, 20000);
        QCOMPARE(mToasts.shown, (QStringList{"设备拔出", "设备插入"}));
        QCOMPARE(p->getCurrentDeviceInfo().vid, QStringLiteral("248a"));
        QCOMPARE(p->getCurrentDeviceInfo().customerCode, QStringLiteral("0A1B2C"));
        QTRY_VERIFY_WITH_TIMEOUT(mouseRequests(*mMouse).contains("auth"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p->errorStatusList().contains(1), 20000);

        QVERIFY(p.view.callsOffThread(QThread::currentThread()).isEmpty());
    }

    void zeroFlashIdIsNotRegistered()
    {
        setPlugged(true);
        const QByteArray flashId = mMouse->flashId;
        mMouse->flashId = QByteArray(8, '\0');
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        Presenter p;
        QSignalSpy applications(p.presenter.get(), &MainWindowPresenter::signalDirectUIsToInput);
        QTRY_COMPARE_WITH_TIMEOUT(applications.count(), 1, 20000);
        QCOMPARE(server.count("device/register"), 0);
        mMouse->flashId = flashId;
    }

    void serverUnreachable_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("savedIds");
        for (const char *server : {"not configured", "failed answers", "connection closed", "silent"}) {
            QTest::addRow("%s, saved ids", server) << server << true;
            QTest::addRow("%s, nothing saved", server) << server << false;
        }
    }

    void serverUnreachable()
    {
        QFETCH(QString, server);
        QFETCH(bool, savedIds);
        setPlugged(true);
        PresenterFixture::setPreferences([&](UserPreferences &p) {
            p.delayOpenDeviceTime = 250;
            if (savedIds) {
                p.saveVid = mMouse->vid();
                p.savePid = mMouse->pid();
            }
        });
        std::unique_ptr<MakerServer> maker;
        if (server != "not configured") {
            maker.reset(new MakerServer);
            FakeHttpServer::Route route;
            route.body = MakerServer::failed();
            if (server != "failed answers")
                route.mode = server == "silent" ? FakeHttpServer::Mode::Silent : FakeHttpServer::Mode::Close;
            for (const char *call : {"version/appVersion", "deviceInfo/query", "deviceOpenTime/query"})
                maker->http.setRoute(MakerServer::path(call), route);
        }
        auto iv = PresenterFixture::testIntervals();
        iv.serverTimeoutMs = 300;
        // Counted whatever the logging rules say.
        DebugLinesOn debugOn;
        LogCapture log;
        Presenter p(iv);

        // The stored delay stands in for the server's.
        QTRY_COMPARE_WITH_TIMEOUT(p.timer("mDelayOpenDeviceTimer")->interval(), 250, 20000);
        if (savedIds) {
            QTRY_COMPARE_WITH_TIMEOUT(opens(), 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
            // Opened by the saved ids: its model is the one they name.
            QCOMPARE(p->getCurrentDeviceInfo().vid, QString::number(mMouse->vid(), 16));
            QCOMPARE(p->getCurrentDeviceInfo().pid, QString::number(mMouse->pid(), 16));
            // Not matched to a model, the mouse still gets the lamp switch.
            QTRY_VERIFY_WITH_TIMEOUT(p.view.count("setCheckLightingEffectOnOffChecked") > 0, 20000);
            const int lamp = mMouse->lamplightBit;
            p->onCheckLamplight(lamp != 0);
            QTRY_COMPARE_WITH_TIMEOUT(mMouse->lamplightBit, lamp != 0 ? 0 : 1, 20000);
        } else {
            // Attempts go on (each lists the receivers) but open nothing; the empty
            // model list is logged once, not on every attempt.
            const int listed = FakeHid::enumerateCount();
            QTRY_VERIFY_WITH_TIMEOUT(FakeHid::enumerateCount() >= listed + 4, 20000);
            QCOMPARE(opens(), 0);
            QVERIFY(mMouse->received().isEmpty());
            QCOMPARE(p.view.count("setDeviceTypeIcon"), 0);
            QCOMPARE(log.count("device info is empty"), 1);
        }
        QVERIFY(p.view.callsOffThread(QThread::currentThread()).isEmpty());
    }

    void plugAfterAFailedAttemptOpens()
    {
        setPlugged(false);
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        server.answerOpenDelay(100);
        Presenter p;
        // No receiver and no Bluetooth identifier: the attempt ends with no device.
        QTRY_VERIFY_WITH_TIMEOUT(p->errorStatusList().contains(1), 20000);
        QCOMPARE(opens(), 0);

        mMouse->plugIn();
        mPlugged = true;
        QTRY_COMPARE_WITH_TIMEOUT(opens(), 1, 20000);
        QCOMPARE(mToasts.shown, QStringList{"设备插入"});
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p->errorStatusList().contains(1), 20000);
    }

    void bluetoothPairing_data()
    {
        QTest::addColumn<bool>("savedId");
        QTest::addColumn<int>("page");
        // A saved mouse whose connection fails opens the guide on "wake it";
        // without one the pairing check opens it on "register one" once the window shows.
        QTest::newRow("saved identifier") << true << 5;
        QTest::newRow("nothing saved") << false << 4;
    }

    void bluetoothPairing()
    {
        QFETCH(bool, savedId);
        QFETCH(int, page);
        setPlugged(false);
        PresenterFixture::setPreferences([&](UserPreferences &p) {
            if (savedId)
                p.saveDeviceUuid = kMouseId;
        });
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        FakeBleBackend *bluetooth = PresenterFixture::fakeBluetooth();
        BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::getInstance(nullptr);
        guide->findChild<QTimer *>("mDelayScanTimer")->setInterval(10);
        Presenter p;
        p.view.answers.isShow = true;
        auto *pages = guide->findChild<QStackedWidget *>("stackedWidget");
        QTRY_VERIFY_WITH_TIMEOUT(guide->isVisible(), 20000);
        QCOMPARE(pages->currentIndex(), page);

        // Registering: the guide scans, the mouse is found and connects.
        guide->findChild<QPushButton *>(page == 4 ? "mButtonRegisterNewDeviceRegister" : "mButtonRouseDeviceRegister")
            ->click();
        guide->findChild<QPushButton *>("mButtonMouseRQ17")->click();
        const int scans = bluetooth->discoveryStarts;
        guide->findChild<QPushButton *>("mButtonStartRegister")->click();
        QTRY_COMPARE_WITH_TIMEOUT(bluetooth->discoveryStarts, scans + 1, 20000);
        bluetooth->discover(FakeBleBackend::leDevice(kMouseAddress, "Sorvane"));
        finishConnecting(bluetooth->lastController());
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(guide->isHidden(), 20000);
        QVERIFY(BLEConnectedDialog::getInstance(nullptr)->isVisible());
        QCOMPARE(stored().saveDeviceUuid, kMouseId);
        QCOMPARE(p.view.values("setDeviceTypeIcon"), QVariantList{1});
        QVERIFY(!guide->findChild<QTimer *>("mConnectTimeoutTimer")->isActive());
        BLEConnectedDialog::getInstance(nullptr)->hide();
        guide->findChild<QTimer *>("mDelayScanTimer")->setInterval(BLEConnentionGuidanceDialog::kDelayScanMs);
        QVERIFY(p.view.callsOffThread(QThread::currentThread()).isEmpty());
    }

    // A receiver that opens and authenticates makes the guide needless, unless
    // the user is registering a mouse with it: also while the guide stands aside
    // for a modal window with the restart page's scan owed to its return.
    void guideClosesWhenTheReceiverOpens_data()
    {
        QTest::addColumn<QString>("guideState");
        QTest::newRow("guide idle") << "idle";
        QTest::newRow("registration scan running") << "scanning";
        QTest::newRow("aside for a modal window, a scan owed") << "aside";
    }

    void guideClosesWhenTheReceiverOpens()
    {
        QFETCH(QString, guideState);
        setPlugged(false);
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        server.answerOpenDelay(100);
        FakeBleBackend *bluetooth = PresenterFixture::fakeBluetooth();
        guideTimer("mDelayScanTimer")->setInterval(10);
        Presenter p;
        waitForTheGuide(p);
        const int scans = bluetooth->discoveryStarts;
        if (guideState == "scanning") {
            startRegistration();
            QTRY_COMPARE_WITH_TIMEOUT(bluetooth->discoveryStarts, scans + 1, 20000);
        }
        std::unique_ptr<QDialog> modal;
        if (guideState == "aside") {
            // On the restart page each scan's end starts the next; one ends
            // while the guide stands aside.
            clickGuide("mButtonRegisterNewDeviceRegister");
            clickGuide("mButtonMouseRQ17");
            DeviceManager::getInstance()->onScanFinished();
            QCOMPARE(bluetooth->discoveryStarts, scans + 1);
            modal.reset(new QDialog);
            modal->setWindowModality(Qt::ApplicationModal);
            modal->show();
            QTRY_VERIFY_WITH_TIMEOUT(guide()->isHidden(), 20000);
            DeviceManager::getInstance()->onScanFinished();
        }

        mMouse->plugIn();
        mPlugged = true;
        QTRY_COMPARE_WITH_TIMEOUT(opens(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
        if (guideState == "idle") {
            QTRY_VERIFY_WITH_TIMEOUT(guide()->isHidden(), 20000);
            return;
        }
        // The authentication answer has reached the presenter once the settings sync runs.
        QTRY_VERIFY_WITH_TIMEOUT(mouseRequests(*mMouse).contains("module"), 20000);
        if (guideState == "scanning") {
            QVERIFY(guide()->isVisible());
            QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::ReConnection));
            QVERIFY(bluetooth->isDiscoveryActive());
            return;
        }
        // Back once the modal window closes, on the restart page, scanning again.
        modal.reset();
        QTRY_VERIFY_WITH_TIMEOUT(guide()->isVisible(), 20000);
        QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::Reboot));
        QCOMPARE(bluetooth->discoveryStarts, scans + 2);
        QVERIFY(guide()->isRegistering());
    }

    // Without the server's models a mouse saved for Bluetooth LE is still tried,
    // and tried again, until the system holds it and it connects.
    void bluetoothWithoutTheServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("not configured") << "not configured";
        QTest::newRow("not answering") << "not answering";
        QTest::newRow("empty model list") << "empty model list";
    }

    void bluetoothWithoutTheServer()
    {
        QFETCH(QString, server);
        setPlugged(false);
        PresenterFixture::setPreferences([](UserPreferences &p) { p.saveDeviceUuid = kMouseId; });
        std::unique_ptr<MakerServer> maker;
        if (server != "not configured") {
            maker.reset(new MakerServer);
            if (server == "not answering") {
                FakeHttpServer::Route closed;
                closed.mode = FakeHttpServer::Mode::Close;
                for (const char *call : {"version/appVersion", "deviceInfo/query", "deviceOpenTime/query"})
                    maker->http.setRoute(MakerServer::path(call), closed);
            }
        }
        FakeBleBackend *bluetooth = PresenterFixture::fakeBluetooth();
        bluetooth->connected.clear();
        const int controllers = bluetooth->controllers.size();
        QSignalSpy attempts(DeviceManager::getInstance(), &DeviceManager::signalOpenBLEDevice);
        auto iv = PresenterFixture::testIntervals();
        iv.serverTimeoutMs = 300;
        Presenter p(iv);

        // The system holds no mouse: each attempt fails at once, and another follows.
        QTRY_VERIFY_WITH_TIMEOUT(attempts.count() >= 3, 20000);
        QCOMPARE(attempts.first().first().toString(), kMouseId);
        // The first failure offers to wake the saved mouse.
        QTRY_VERIFY_WITH_TIMEOUT(guide()->isVisible(), 20000);
        QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::RouseDevice));

        bluetooth->connected = {QBluetoothAddress(kMouseAddress)};
        QTRY_VERIFY_WITH_TIMEOUT(bluetooth->controllers.size() > controllers, 20000);
        finishConnecting(bluetooth->lastController());
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(p.view.values("setDeviceTypeIcon"), QVariantList{1}, 20000);
        QVERIFY(guide()->isHidden());
        QCOMPARE(opens(), 0);
        QVERIFY(p.view.callsOffThread(QThread::currentThread()).isEmpty());
    }

    // Without the server the saved mouse is tried again and again; while the user
    // registers another one with the guide, those tries wait, so the mouse the
    // guide's scan finds is the one that connects.
    void registrationWithoutTheServer()
    {
        setPlugged(false);
        PresenterFixture::setPreferences([](UserPreferences &p) { p.saveDeviceUuid = kMouseId; });
        FakeBleBackend *bluetooth = PresenterFixture::fakeBluetooth();
        bluetooth->connected.clear();
        guideTimer("mDelayScanTimer")->setInterval(10);
        QSignalSpy attempts(DeviceManager::getInstance(), &DeviceManager::signalOpenBLEDevice);
        Presenter p;
        p.view.answers.isShow = true;
        QTRY_VERIFY_WITH_TIMEOUT(guide()->isVisible(), 20000);
        QCOMPARE(guidePage(), int(BLEConnentionGuidanceDialog::RouseDevice));

        clickGuide("mButtonRouseDeviceRegister");
        clickGuide("mButtonMouseRQ17");
        const int scans = bluetooth->discoveryStarts;
        clickGuide("mButtonStartRegister");
        QTRY_COMPARE_WITH_TIMEOUT(bluetooth->discoveryStarts, scans + 1, 20000);
        // Several supervision steps pass (each lists the receivers) without a try of the saved mouse.
        const int tries = attempts.count();
        const int listed = FakeHid::enumerateCount();
        QTRY_VERIFY_WITH_TIMEOUT(FakeHid::enumerateCount() >= listed + 3, 20000);
        QCOMPARE(attempts.count(), tries);

        const QString newMouse = QStringLiteral("C8:47:8C:0A:0B:0C");
        bluetooth->discover(FakeBleBackend::leDevice(newMouse, "Sorvane"));
        finishConnecting(bluetooth->lastController());
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(guide()->isHidden(), 20000);
        QCOMPARE(stored().saveDeviceUuid, QStringLiteral("{%1}").arg(newMouse));
        QCOMPARE(p.view.values("setDeviceTypeIcon"), QVariantList{1});
        BLEConnectedDialog::getInstance(nullptr)->hide();
    }

    // A registration ends when the guide is left: by Escape (like any close), or
    // by a new showing (the main window hidden and shown), which starts over on
    // the first page with no timer of the earlier showing left. No scan starts
    // later and a running one stops.
    void leavingTheGuideEndsTheRegistration_data()
    {
        QTest::addColumn<bool>("escape"); // else shown again
        QTest::addColumn<bool>("scanning");
        QTest::newRow("Escape before the scan") << true << false;
        QTest::newRow("Escape during the scan") << true << true;
        QTest::newRow("shown again before the scan") << false << false;
        QTest::newRow("shown again during the scan") << false << true;
    }

    void leavingTheGuideEndsTheRegistration()
    {
        QFETCH(bool, escape);
        QFETCH(bool, scanning);
        setPlugged(false);
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        FakeBleBackend *bluetooth = PresenterFixture::fakeBluetooth();
        const int delay = scanning ? 10 : 300;
        guideTimer("mDelayScanTimer")->setInterval(delay);
        Presenter p;
        waitForTheGuide(p);
        const int scans = bluetooth->discoveryStarts;
        startRegistration();
        if (scanning)
            QTRY_COMPARE_WITH_TIMEOUT(bluetooth->discoveryStarts, scans + 1, 20000);

        if (escape) {
            QTest::keyClick(guide(), Qt::Key_Escape);
            QVERIFY(guide()->isHidden());
        } else {
            p->hide();
            QTRY_COMPARE_WITH_TIMEOUT(guidePage(), int(BLEConnentionGuidanceDialog::RegisterNewDevice), 20000);
            QVERIFY(guide()->isVisible());
        }
        QVERIFY(!guide()->isRegistering());
        QVERIFY(!bluetooth->isDiscoveryActive());
        QVERIFY(!guideTimer("mDelayScanTimer")->isActive());
        QVERIFY(!guideTimer("mConnectTimeoutTimer")->isActive());
        QTest::qWait(2 * delay + 300);
        const int scansBefore = scans + (scanning ? 1 : 0);
        QCOMPARE(bluetooth->discoveryStarts, scansBefore);
        if (escape)
            return;

        // One set of timers: a new registration scans once.
        startRegistration();
        QTRY_COMPARE_WITH_TIMEOUT(bluetooth->discoveryStarts, scansBefore + 1, 20000);
        QTest::qWait(2 * delay + 300);
        QCOMPARE(bluetooth->discoveryStarts, scansBefore + 1);
        QVERIFY(guideTimer("mConnectTimeoutTimer")->isActive());
    }

    // Once the mouse is ready and every setting confirmed, the supervision, the
    // settings sync and the server sequence stop; a changed setting, a plug or
    // an unplug wakes what has work again.
    void timersStopWhenIdle()
    {
        setPlugged(true);
        MakerServer server;
        server.answerDeviceList({mouseModel()});
        server.answerOpenDelay(100);
        Presenter p;
        auto *supervision = p->findChild<CustomTimer *>("mDeviceControllerTimer");
        QTimer *sync = p.timer("mDeviceMessageTimer");
        QTimer *sequence = p.timer("mHttpControllerTimer");
        QVERIFY(supervision && sync && sequence);
        auto idle = [&] { return !supervision->isActive() && !sync->isActive() && !sequence->isActive(); };
        QSignalSpy applications(p.presenter.get(), &MainWindowPresenter::signalDirectUIsToInput);
        QTRY_COMPARE_WITH_TIMEOUT(applications.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);

        // A switch and a resolution reach the mouse, then everything sleeps again.
        const int lamp = mMouse->lamplightBit;
        p->onCheckLamplight(lamp != 0);
        QTRY_COMPARE_WITH_TIMEOUT(mMouse->lamplightBit, lamp != 0 ? 0 : 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        const int level = mMouse->dpi == 1 ? 0 : 1;
        if (level == 0)
            p->onRadioSelectDpi0(true);
        else
            p->onRadioSelectDpi1(true);
        QTRY_COMPARE_WITH_TIMEOUT(mMouse->dpi, level, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);

        // An inactive mouse is asked nothing until it reports itself active.
        p->onDeviceMouseActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        mMouse->clearReceived();
        QTest::qWait(1000);
        QVERIFY(mouseRequests(*mMouse).isEmpty());
        p->onDeviceMouseActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);

        // The unplug is seen while they sleep; the plug wakes the supervision.
        mMouse->unplug();
        mPlugged = false;
        QTRY_COMPARE_WITH_TIMEOUT(mToasts.shown, QStringList{"设备拔出"}, 20000);
        QVERIFY(p->errorStatusList().contains(1));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        mMouse->plugIn();
        mPlugged = true;
        QTRY_COMPARE_WITH_TIMEOUT(opens(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!p->errorStatusList().contains(1), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    void stopAllReturnsWhileAStepIsQueued()
    {
        PresenterFixture::setPreferences([](UserPreferences &p) { p.delayOpenDeviceTime = 1234; });
        auto iv = PresenterFixture::testIntervals();
        iv.supervisionMs = 20;
        Presenter p(iv);
        // The GUI thread is busy: the supervision thread posts a step and must not wait for it.
        QThread::msleep(100);
        CustomTimer::stopAll();
        // The queued step still runs, on the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(p.timer("mDelayOpenDeviceTimer")->interval(), 1234, 20000);
    }
};

VELMORA_TEST(tst_SupervisionEndToEnd)
#include "tst_SupervisionEndToEnd.moc"
