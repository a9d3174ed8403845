#include "VelmoraTest.h"
#include "CommandWordStore.h"
#include "MainWindowFixture.h"
#include "ToastWatcher.h"
#include "Screenshots.h"

#include "app/ServiceConfig.h"
#include "desktop/UrlCatcher.h"
#include "device/DeviceManager.h"
#include "dialogs/AppAutoRunDialog.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/UpdateDialog.h"
#include "hidapi/FakeHidapi.h"
#include "mainwindow/MainWindowPresenter.h"
#include "mouse/SimulatedMouse.h"
#include "platform/AppAutoRunUtils.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using MainWindowFixture::child;
using namespace CommandWordStore;

Q_DECLARE_METATYPE(QList<CommandWord>)

namespace {

const char *kAuthTable = "0x11111111,0x22222222,0x33333333,0x44444444,0x55555555,0x66666666,0x77777777,0x88888888,"
                         "0x99999999,0xAAAAAAAA,0xBBBBBBBB,0xCCCCCCCC,0xDDDDDDDD,0xEEEEEEEE,0x12345678,0x87654321";

} // namespace

// The program's window built as main builds it, with start at login on, over the
// fake receiver with a simulated mouse and the maker's server on loopback: the
// mouse is found and looked after, its notices reach the popups, the user's
// clicks reach the mouse and the command words reach the database, the list and
// the voice input bar.
class tst_MainWindowEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Which of the windows the first picture does not need existed when the
    // main window painted for the first time.
    class FirstPicture : public QObject
    {
    public:
        bool painted = false;
        QStringList madeBefore;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                if (MainWindowFixture::madeWindow<InputDialog>())
                    madeBefore << "voice bar";
                if (MainWindowFixture::madeWindow<UpdateDialog>())
                    madeBefore << "update dialog";
                if (MainWindowFixture::madeWindow<LowbatDialog>())
                    madeBefore << "low-battery popup";
            }
            return false;
        }
    };

    FirstPicture mFirstPicture;
    std::unique_ptr<SimulatedMouse> mMouse;
    ToastWatcher mToasts;
    MainWindow *mWindow = nullptr;

private slots:
    void initTestCase()
    {
        PresenterFixture::fakeBluetooth();
        ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthTable, kAuthTable);
        ServiceConfig::getInstance().setValue(ServiceConfig::DeviceAuthModulus, "97");
        FakeHid::reset();
        mMouse.reset(new SimulatedMouse());
        mMouse->plugIn();
        const int listed = FakeHid::enumerateCount();
        DeviceManager::getInstance();
        QTRY_VERIFY_WITH_TIMEOUT(FakeHid::enumerateCount() > listed, 20000);

        MakerServer &server = MainWindowFixture::server();
        server.answerDeviceList({MakerServer::model("248a", "8266", "0A1B2C")});
        server.answerOpenDelay(100);
        PresenterFixture::resetPreferences();
        clearWords();
        // Start at login on and the prompt never answered: it is not asked.
        QVERIFY(AppAutoRunUtils::getInstance()->setAppAutoRun(true));
        MainWindowFixture::markAutoRunAsked(false);
        MainWindowPresenter::setIntervals(PresenterFixture::testIntervals());
        qApp->installEventFilter(&mToasts);

        // As main does it.
        mWindow = MainWindow::getInstance(nullptr);
        mWindow->installEventFilter(&mFirstPicture);
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(&mToasts);
        mWindow->removeEventFilter(&mFirstPicture);
        DeviceManager::getInstance()->close();
    }

    void startUp()
    {
        QVERIFY(child<QAbstractButton>("mCheckAutoRunOnOff")->isChecked());
        QCoreApplication::processEvents();
        QVERIFY(!AppAutoRunDialog::getInstance()->isVisible());
        QVERIFY(!MainWindow::isAutoRunAsked());

        // The voice input bar, the update dialog and the low-battery popup are
        // made once the window has drawn its first picture.
        QVERIFY(mFirstPicture.painted);
        QCOMPARE(mFirstPicture.madeBefore, QStringList());
        QTRY_VERIFY(MainWindowFixture::madeWindow<InputDialog>());
        QTRY_VERIFY(MainWindowFixture::madeWindow<UpdateDialog>());
        QTRY_VERIFY(MainWindowFixture::madeWindow<LowbatDialog>());

        // The voice input bar is fed by the presenter and the window.
        InputDialog *bar = InputDialog::getInstance();
        QVERIFY(MainWindowFixture::isVoiceBarWired(mWindow, bar));

        // Found on the receiver, authenticated and registered; the receiver's mark shows.
        QTRY_COMPARE_WITH_TIMEOUT(MainWindowFixture::server().count("device/register"), 1, 30000);
        QVERIFY(DeviceManager::getInstance()->isAuth());
        // The window's view reads the microphone volume the mouse reported to the bar.
        QTRY_COMPARE_WITH_TIMEOUT(mWindow->getCurVolume(), mMouse->volume, 20000);
        QTRY_VERIFY(!child("mImage24G")->isHidden());
        QVERIFY(child("mImageBLE")->isHidden());
    }

    void lowBatteryNotice()
    {
        LowbatDialog *popup = LowbatDialog::getInstance();
        popup->hide();
        mMouse->sendLowBattery(1, false);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 20000);
        QCOMPARE(popup->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        popup->hide();
    }

    void dpiRadioReachesMouse()
    {
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 20000);
        child<QAbstractButton>("mRadioMouseSetting")->click();
        QCOMPARE(mMouse->dpi, 2);
        // Radio 1 is the mouse's level 0; the settings sync sends it on one of its ticks.
        child<QAbstractButton>("mDeviceRadioLevel1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(mMouse->dpi, 0, 20000);
        QCOMPARE(MainWindowFixture::stored().dpiValue, 0);
    }

    void wordAddedOnPage4()
    {
        QSignalSpy toBar(mWindow->presenter(), &MainWindowPresenter::signalLoadUserCommandWord);
        child<QAbstractButton>("mRadioCustomSetting")->click();
        child<QPushButton>("mButtonAdd")->click();
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 4);
        child<QLineEdit>("mACEditCommand")->setText("打开官网");
        child<QLineEdit>("mACEditContent")->setText("https://www.velmora.example/");
        child<QPushButton>("mACButtonSave")->click();
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);

        QCOMPARE(keywords(storedWords()), QStringList{"打开官网"});
        auto *table = child<QTableWidget>("mCustomTable");
        QCOMPARE(table->item(0, 1)->text(), QString("打开官网"));
        QCOMPARE(table->item(0, 2)->text(), QString("https://www.velmora.example/"));
        QVERIFY(!toBar.isEmpty());
        QCOMPARE(keywords(toBar.last().first().value<QList<CommandWord>>()), QStringList{"打开官网"});
        // The bar's presenter holds the word: spoken, it opens the address.
        UrlCatcher opened;
        QVERIFY(InputDialog::getInstance()->presenter()->checkLocalCommand("打开官网"));
        QCOMPARE(opened.addresses(), QStringList{"https://www.velmora.example/"});
        QVERIFY(velmora_test::saveScreenshot(mWindow, "mainwindow-1-words"));
    }

    void unplugAndReplug()
    {
        mToasts.shown.clear();
        mMouse->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(mToasts.shown, QStringList{"设备拔出"}, 20000);
        mMouse->plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(mToasts.shown, (QStringList{"设备拔出", "设备插入"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(DeviceManager::getInstance()->isAuth(), 30000);
        child<QAbstractButton>("mRadioVelmora")->click();
        QVERIFY(velmora_test::saveScreenshot(mWindow, "mainwindow-0-connected"));
    }
};

VELMORA_TEST(tst_MainWindowEndToEnd)
#include "tst_MainWindowEndToEnd.moc"
