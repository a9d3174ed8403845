#include "VelmoraTest.h"
#include "Screenshots.h"

#include "app/PreferencesUtils.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/DeviceManager.h"
#include "dialogs/AppAutoRunDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "platform/WinUtils.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

const QString kMouseAddress = QStringLiteral("C8:47:8C:01:02:03");
const QString kOtherMouseAddress = QStringLiteral("22:18:3A:0A:0B:0C");

using Guide = BLEConnentionGuidanceDialog;

} // namespace

// The pairing guide: its pages as a state machine over the buttons, the scan's
// end, the system's connection notices and application-modal windows; the
// registration timers, which every close stops; sizes and places of both page
// sizes; a picture of every page.
class tst_BLEConnentionGuidanceDialog : public QObject
{
    Q_OBJECT

private:
    FakeBleBackend *mBackend = nullptr;
    Guide *mGuide = nullptr;
    QList<QPointer<QDialog>> mModals; // opened by "modal", newest last

    template <typename T>
    T *child(const char *name) const
    {
        T *found = mGuide->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    int page() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    QTimer *delayTimer() const { return child<QTimer>("mDelayScanTimer"); }
    QTimer *timeoutTimer() const { return child<QTimer>("mConnectTimeoutTimer"); }

    void setSavedId(const QString &id)
    {
        UserPreferences p = PreferencesUtils::getInstance()->getUserPreferences();
        p.saveDeviceUuid = id;
        PreferencesUtils::getInstance()->setUserPreferences(p);
    }

    // The button of the current page that registers (or registers again).
    QPushButton *registerButton() const
    {
        switch (page()) {
        case Guide::ReConnection:
            return child<QPushButton>("mButtonReRegister");
        case Guide::RegisterNewDevice:
            return child<QPushButton>("mButtonRegisterNewDeviceRegister");
        default:
            return child<QPushButton>("mButtonRouseDeviceRegister");
        }
    }

    // One event of a path through the guide:
    //   show, register, cancel, next, rq14k/rq17/rq19, start, close (its button),
    //   hide (the presenter's close), escape, scanEnd, sys:<address>,
    //   connected/unconnected (the system holds a mouse or not), saved (an identifier is stored),
    //   modal (an application-modal window opens), answer (the newest one closes).
    void apply(const QString &event)
    {
        if (event == "show")
            mGuide->showGuidance();
        else if (event == "register")
            registerButton()->click();
        else if (event == "cancel")
            child<QPushButton>(page() == Guide::RouseDevice ? "mButtonRouseDeviceCancel" : "mButtonRegisterNewDeviceCancel")
                ->click();
        else if (event == "next")
            child<QPushButton>("mButtonNext")->click();
        else if (event == "rq14k")
            child<QPushButton>("mButtonMouseRQ14K")->click();
        else if (event == "rq17")
            child<QPushButton>("mButtonMouseRQ17")->click();
        else if (event == "rq19")
            child<QPushButton>("mButtonMouseRQ19")->click();
        else if (event == "start")
            child<QPushButton>("mButtonStartRegister")->click();
        else if (event == "close")
            child<QPushButton>("mButtonClose")->click();
        else if (event == "hide")
            mGuide->close();
        else if (event == "escape")
            QTest::keyClick(mGuide, Qt::Key_Escape);
        else if (event == "scanEnd")
            DeviceManager::getInstance()->onScanFinished();
        else if (event.startsWith("sys:"))
            mBackend->systemConnects(QBluetoothAddress(event.mid(4)));
        else if (event == "connected")
            mBackend->connected = {QBluetoothAddress(kMouseAddress)};
        else if (event == "unconnected")
            mBackend->connected.clear();
        else if (event == "saved")
            setSavedId(QStringLiteral("{C8:47:8C:01:02:03}"));
        else if (event == "modal")
            openModal();
        else if (event == "answer")
            closeModal();
        else
            QFAIL(qPrintable("unknown event " + event));
    }

    void openModal()
    {
        auto *modal = new QDialog;
        modal->setAttribute(Qt::WA_DeleteOnClose);
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        mModals << modal;
        // The guide makes way from the event loop.
        QCoreApplication::sendPostedEvents();
    }

    void closeModal()
    {
        if (QDialog *modal = mModals.takeLast())
            modal->close();
        QCoreApplication::sendPostedEvents();
    }

    static QMouseEvent mouse(QEvent::Type type, QPoint global, Qt::MouseButton button)
    {
        return QMouseEvent(type, QPointF(5, 5), QPointF(global), QPointF(global), button,
                           type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    }

private slots:
    void initTestCase()
    {
        BLEManager::setDefaultBackend(new FakeBleBackend);
        mBackend = BLEManager::getInstance()->findChild<FakeBleBackend *>();
        QVERIFY(mBackend);
        mGuide = Guide::getInstance(nullptr);
        QVERIFY(mGuide->isHidden());
        QCOMPARE(page(), int(Guide::SelectMouseType));
        QCOMPARE(mGuide->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(mGuide->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(mGuide->windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void init()
    {
        QFile::remove(PreferencesUtils::preferencesFilePath());
        mBackend->connected.clear();
        while (!mModals.isEmpty())
            closeModal();
        mGuide->close();
        delayTimer()->setInterval(Guide::kDelayScanMs);
        timeoutTimer()->setInterval(Guide::kConnectTimeoutMs);
    }

    void pages_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("shown");

        QTest::newRow("no saved mouse: register a new one?") << "show" << 4 << true;
        QTest::newRow("saved mouse: wake it?") << "saved show" << 5 << true;
        QTest::newRow("register: the models") << "show register" << 1 << true;
        QTest::newRow("register with a mouse connected: remove the pairing") << "connected saved show register" << 3 << true;
        QTest::newRow("cancel on 4") << "show cancel" << 4 << false;
        QTest::newRow("cancel on 5") << "saved show cancel" << 5 << false;
        QTest::newRow("next leads to the models even while connected") << "connected show register next" << 1 << true;
        QTest::newRow("a model: restart") << "show register rq17" << 2 << true;
        QTest::newRow("start: registering") << "show register rq14k start" << 0 << true;
        QTest::newRow("start with a mouse connected") << "show register rq19 connected start" << 3 << true;
        QTest::newRow("a mouse connects on the restart page") << "show register rq19 sys:22:18:3A:0A:0B:0C" << 3 << true;
        QTest::newRow("another device connects") << "show register rq19 sys:11:22:33:44:55:66" << 2 << true;
        QTest::newRow("a mouse connects on the models page") << "show register sys:C8:47:8C:01:02:03" << 1 << true;
        QTest::newRow("re-register") << "show register rq17 start register" << 1 << true;
        QTest::newRow("re-register while connected") << "show register rq17 start connected register" << 3 << true;
        QTest::newRow("close button") << "show register rq17 close" << 2 << false;
        QTest::newRow("closed by the presenter") << "show register hide" << 1 << false;
        QTest::newRow("show again returns to 4") << "show register rq17 show" << 4 << true;
        // An application-modal window blocks the guide: it never covers one.
        QTest::newRow("asked while a modal window is up: waits") << "modal show" << 4 << false;
        QTest::newRow("shown once it closes") << "modal show answer" << 4 << true;
        QTest::newRow("two modal windows: waits for both") << "modal modal show answer" << 4 << false;
        QTest::newRow("shown once the last closes") << "modal modal show answer answer" << 4 << true;
        QTest::newRow("closed while it waits") << "modal show hide answer" << 4 << false;
        QTest::newRow("a modal window over the guide: it steps aside") << "show register modal" << 1 << false;
        QTest::newRow("and comes back on its page") << "show register modal answer" << 1 << true;
        QTest::newRow("closed while it stepped aside") << "show register modal hide answer" << 1 << false;
    }

    void pages()
    {
        QFETCH(QString, events);
        QFETCH(int, page);
        QFETCH(bool, shown);
        for (const QString &event : events.split(' '))
            apply(event);
        QCOMPARE(this->page(), page);
        QCOMPARE(mGuide->isVisible(), shown);
    }

    void sizesAndPlaces()
    {
        const QRect screen = WinUtils::getInstance()->getScreen();
        apply("show");
        QCOMPARE(mGuide->size(), QSize(300, 168));
        QCOMPARE(mGuide->pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 168) / 2));

        apply("register");
        QCOMPARE(mGuide->size(), QSize(1156, 405));
        const QPoint bottom((screen.width() - 1156) / 2, screen.height() - 405 - 30);
        QCOMPARE(mGuide->pos(), bottom);

        // A drag by any point with any button; a page of the same size keeps the place.
        const QPoint start(400, 300);
        QMouseEvent press = mouse(QEvent::MouseButtonPress, start, Qt::RightButton);
        QApplication::sendEvent(mGuide, &press);
        QMouseEvent move = mouse(QEvent::MouseMove, start + QPoint(-30, -20), Qt::RightButton);
        QApplication::sendEvent(mGuide, &move);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, start + QPoint(-40, -25), Qt::RightButton);
        QApplication::sendEvent(mGuide, &release);
        QCOMPARE(mGuide->pos(), bottom + QPoint(-40, -25));
        apply("rq17");
        QCOMPARE(mGuide->pos(), bottom + QPoint(-40, -25));

        // The small size puts it back in the middle, the large size back at the bottom.
        apply("show");
        QCOMPARE(mGuide->pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 168) / 2));
        apply("register");
        QCOMPARE(mGuide->pos(), bottom);
    }

    void modelChoosesTheRestartPicture()
    {
        apply("show");
        apply("register");
        apply("rq17");
        QVERIFY(child<QFrame>("RebootLayout")->styleSheet().contains("ble_btn_bg3.png"));
        apply("show");
        apply("register");
        apply("rq19");
        QVERIFY(child<QFrame>("RebootLayout")->styleSheet().contains("ble_btn_bg4.png"));
        QVERIFY(!child<QFrame>("RebootLayout")->styleSheet().contains("ble_btn_bg3.png"));
    }

    void registrationScansThenTimesOut()
    {
        delayTimer()->setInterval(30);
        timeoutTimer()->setInterval(60);
        auto *connecting = child<QLabel>("mTextConnecting");
        auto *failed = child<QLabel>("mTextConnectFailed");
        auto *again = child<QPushButton>("mButtonReRegister");

        for (const char *event : {"show", "register", "rq14k", "start"})
            apply(event);
        const int starts = mBackend->discoveryStarts;
        QVERIFY(connecting->isVisible());
        QVERIFY(!failed->isVisible());
        QVERIFY(!again->isVisible());
        QCOMPARE(connecting->text(), QStringLiteral("正在注册..."));
        QVERIFY(delayTimer()->isActive());

        QTRY_COMPARE_WITH_TIMEOUT(mBackend->discoveryStarts, starts + 1, 10000);
        QVERIFY(timeoutTimer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), 10000);
        QVERIFY(!connecting->isVisible());
        QVERIFY(again->isVisible());
        QCOMPARE(failed->text(), QStringLiteral("设备注册失败, 请尝试重新注册"));
        QCOMPARE(page(), int(Guide::ReConnection));

        // The end of that scan on page 0 starts nothing; entering page 0 again resets the labels.
        apply("scanEnd");
        QCOMPARE(mBackend->discoveryStarts, starts + 1);
        apply("register");
        apply("rq14k");
        apply("start");
        QVERIFY(connecting->isVisible());
        QVERIFY(!failed->isVisible());
    }

    // On the restart page each scan's end starts the next while the guide is
    // shown. One that ends while the guide stands aside for a modal window is
    // started again when it comes back; a closed guide starts none.
    void scanEndOnTheRestartPageScansAgain_data()
    {
        QTest::addColumn<QString>("events"); // after the first scan's end on the restart page
        QTest::addColumn<int>("scans");      // scans started since that end
        QTest::addColumn<bool>("shown");
        QTest::newRow("closed, then the scan ends") << "hide scanEnd" << 0 << false;
        QTest::newRow("aside for a modal window, the scan ends meanwhile") << "modal scanEnd answer" << 1 << true;
        QTest::newRow("aside for a modal window, the scan still runs") << "modal answer" << 0 << true;
        QTest::newRow("aside, then closed, then the modal window closes") << "modal scanEnd hide answer" << 0 << false;
    }

    void scanEndOnTheRestartPageScansAgain()
    {
        QFETCH(QString, events);
        QFETCH(int, scans);
        QFETCH(bool, shown);
        for (const char *event : {"show", "register", "rq17"})
            apply(event);
        const int starts = mBackend->discoveryStarts;
        apply("scanEnd");
        QCOMPARE(mBackend->discoveryStarts, starts + 1);
        QVERIFY(mGuide->isRegistering());
        for (const QString &event : events.split(' '))
            apply(event);
        QTRY_COMPARE(mGuide->isVisible(), shown);
        QCOMPARE(page(), int(Guide::Reboot));
        QCOMPARE(mBackend->discoveryStarts, starts + 1 + scans);
        QCOMPARE(mGuide->isRegistering(), shown);
    }

    // Standing aside for a modal window, the guide is registering as it would be
    // shown: the main window asks it before opening the saved mouse or closing
    // the guide for a device that authenticates. A scan owed to its return
    // counts as running.
    void registeringWhileStandingAside_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("registering");
        QTest::newRow("the restart page's scan runs") << "show register rq17 scanEnd modal" << true;
        QTest::newRow("a scan owed") << "show register rq17 scanEnd modal scanEnd" << true;
        QTest::newRow("a scan owed, a second modal window comes and goes")
            << "show register rq17 scanEnd modal scanEnd modal answer" << true;
        QTest::newRow("a scan owed, then closed") << "show register rq17 scanEnd modal scanEnd hide" << false;
        QTest::newRow("the scan is due") << "show register rq14k start modal" << true;
        QTest::newRow("the restart page before any scan") << "show register rq17 modal" << false;
        QTest::newRow("the models page") << "show register modal" << false;
        QTest::newRow("asked for while a modal window is up") << "modal show" << false;
    }

    void registeringWhileStandingAside()
    {
        QFETCH(QString, events);
        QFETCH(bool, registering);
        for (const QString &event : events.split(' '))
            apply(event);
        QVERIFY(mGuide->isHidden());
        QCOMPARE(mGuide->isRegistering(), registering);
    }

    void everyCloseStopsTheRegistration_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("cancelsScan"); // asks to cancel before any scan runs
        QTest::newRow("close button") << "close" << true;
        QTest::newRow("presenter") << "hide" << false;
        QTest::newRow("escape") << "escape" << false;
        // Shown again over a registration: the earlier one's timers and scan stop.
        QTest::newRow("shown again") << "show" << false;
    }

    void everyCloseStopsTheRegistration()
    {
        QFETCH(QString, closing);
        QFETCH(bool, cancelsScan);
        delayTimer()->setInterval(100);
        timeoutTimer()->setInterval(100);

        // Before the scan: a cancelled registration must not scan and connect a mouse later.
        for (const char *event : {"show", "register", "rq14k", "start"})
            apply(event);
        QVERIFY(delayTimer()->isActive());
        const int starts = mBackend->discoveryStarts;
        const int stops = mBackend->discoveryStops;
        apply(closing);
        QCOMPARE(mGuide->isHidden(), closing != "show");
        QVERIFY(!delayTimer()->isActive());
        QCOMPARE(mBackend->discoveryStops, stops + (cancelsScan ? 1 : 0));

        // During the scan: the scan is cancelled and the time-out no longer runs.
        for (const char *event : {"show", "register", "rq14k", "start"})
            apply(event);
        QTRY_COMPARE_WITH_TIMEOUT(mBackend->discoveryStarts, starts + 1, 10000);
        QVERIFY(timeoutTimer()->isActive());
        QVERIFY(mGuide->isRegistering());
        apply(closing);
        QVERIFY(!timeoutTimer()->isActive());
        QVERIFY(!delayTimer()->isActive());
        QVERIFY(!mBackend->isDiscoveryActive());
        QVERIFY(!mGuide->isRegistering());
        QCOMPARE(mBackend->discoveryStarts, starts + 1);
    }

    // The start-at-login prompt as the main window runs it (exec) and as the
    // user answers it (a click): the guide is not on the screen with it, and is
    // there afterwards, where it was; stepping aside does not end a registration.
    void waitsForTheStartAtLoginPrompt_data()
    {
        QTest::addColumn<QString>("before"); // events before the prompt runs
        QTest::addColumn<QString>("during"); // events while it runs
        QTest::addColumn<int>("page");
        QTest::newRow("guide asked while the prompt is up") << "" << "show" << 4;
        QTest::newRow("prompt over a registration") << "show register rq14k start" << "" << 0;
    }

    void waitsForTheStartAtLoginPrompt()
    {
        QFETCH(QString, before);
        QFETCH(QString, during);
        QFETCH(int, page);
        for (const QString &event : before.split(' ', Qt::SkipEmptyParts))
            apply(event);
        const bool registering = mGuide->isRegistering();

        AppAutoRunDialog *prompt = AppAutoRunDialog::getInstance();
        prompt->setCheckAppAutoRun(false); // no autostart entry from a test
        bool hiddenDuring = false;
        bool registeringDuring = false;
        QTimer::singleShot(0, prompt, [&] {
            for (const QString &event : during.split(' ', Qt::SkipEmptyParts))
                apply(event);
            QCoreApplication::sendPostedEvents();
            hiddenDuring = mGuide->isHidden();
            registeringDuring = mGuide->isRegistering();
            QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("mSetupButtonSubmit")), Qt::LeftButton);
        });
        QCOMPARE(prompt->exec(), 0);
        QVERIFY(hiddenDuring);
        QCOMPARE(registeringDuring, registering);

        QTRY_VERIFY(mGuide->isVisible());
        QCOMPARE(this->page(), page);
        QCOMPARE(mGuide->isRegistering(), registering);
        // Its buttons answer.
        apply("close");
        QVERIFY(mGuide->isHidden());
    }

    void cancelOnlyCloses()
    {
        apply("saved");
        apply("show");
        const int stops = mBackend->discoveryStops;
        apply("cancel");
        QVERIFY(mGuide->isHidden());
        QCOMPARE(mBackend->discoveryStops, stops);
    }

    void formMatchesItsPages()
    {
        QCOMPARE(child<QPushButton>("mButtonClose")->geometry(), QRect(1116, 6, 34, 34));
        QCOMPARE(child<QStackedWidget>("stackedWidget")->geometry(), QRect(0, 0, 1156, 405));
        QCOMPARE(child<QPushButton>("mButtonReRegister")->geometry(), QRect(518, 360, 120, 36));
        QCOMPARE(child<QLabel>("mTextConnecting")->geometry(), QRect(478, 333, 200, 20));
        QCOMPARE(child<QPushButton>("mButtonMouseRQ14K")->geometry(), QRect(120, 90, 240, 240));
        QCOMPARE(child<QPushButton>("mButtonMouseRQ17")->geometry(), QRect(460, 90, 240, 240));
        QCOMPARE(child<QPushButton>("mButtonMouseRQ19")->geometry(), QRect(800, 90, 240, 240));
        QCOMPARE(child<QPushButton>("mButtonStartRegister")->geometry(), QRect(518, 360, 120, 36));
        QCOMPARE(child<QPushButton>("mButtonNext")->geometry(), QRect(518, 360, 120, 36));
        QCOMPARE(child<QFrame>("RegisterNewDeviceLayout")->geometry(), QRect(0, 0, 330, 168));
        QCOMPARE(child<QPushButton>("mButtonRegisterNewDeviceRegister")->geometry(), QRect(80, 120, 64, 24));
        QCOMPARE(child<QPushButton>("mButtonRegisterNewDeviceCancel")->geometry(), QRect(180, 120, 64, 24));
        QCOMPARE(child<QPushButton>("mButtonRouseDeviceRegister")->geometry(), QRect(80, 120, 64, 24));
        QCOMPARE(child<QPushButton>("mButtonRouseDeviceCancel")->geometry(), QRect(180, 120, 64, 24));
        // The close mark lies above the pages.
        apply("show");
        apply("register");
        QVERIFY(mGuide->childAt(1130, 20) == child<QPushButton>("mButtonClose"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("registering") << "show register rq17 start" << "ReConnection" << QSize(1156, 405);
        QTest::newRow("failed") << "show register rq17 start fail" << "ReConnectionFailed" << QSize(1156, 405);
        QTest::newRow("models") << "show register" << "SelectMouseType" << QSize(1156, 405);
        QTest::newRow("restart") << "show register rq17" << "Reboot" << QSize(1156, 405);
        QTest::newRow("remove pairing") << "connected show register" << "DeviceDisconnect" << QSize(1156, 405);
        QTest::newRow("register new") << "show" << "RegisterNewDevice" << QSize(300, 168);
        QTest::newRow("wake") << "saved show" << "RouseDevice" << QSize(300, 168);
    }

    void screenshots()
    {
        QFETCH(QString, events);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        for (const QString &event : events.split(' ')) {
            if (event == "fail")
                mGuide->onConnectTimeout();
            else
                apply(event);
        }
        QVERIFY(QTest::qWaitForWindowExposed(mGuide));
        QCOMPARE(mGuide->size(), size);
        QVERIFY(velmora_test::saveScreenshot(mGuide, "BLEConnentionGuidanceDialog-" + name));
    }
};

VELMORA_TEST(tst_BLEConnentionGuidanceDialog)
#include "tst_BLEConnentionGuidanceDialog.moc"
