#include "VelmoraTest.h"
#include "CommandWordStore.h"
#include "MainWindowFixture.h"

#include "app/Constants.h"
#include "desktop/UrlCatcher.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/UpdateDialog.h"
#include "server/VersionInfo.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"

#include <QStackedWidget>
#include <QtTest>

using MainWindowFixture::madeWindow;

// The voice input bar (with its popups), the update dialog and the low-battery
// popup are not made with the main window. Before the window has drawn its
// first picture (here: never shown), whatever needs one of them makes it, and
// it gets what it would have received had it been made at start.
class tst_MainWindowFirstUse : public QObject
{
    Q_OBJECT

private:
    MainWindow *mWindow = nullptr;

private slots:
    void initTestCase()
    {
        CommandWordStore::clearWords();
        CommandWordStore::addWord("打开官网", "https://www.velmora.example/");
        mWindow = MainWindowFixture::window();
        QVERIFY(!madeWindow<InputDialog>());
        QVERIFY(!madeWindow<UpdateDialog>());
        QVERIFY(!madeWindow<LowbatDialog>());
    }

    // The receiver and the Bluetooth mouse are opened only after the delayed
    // open starts: the bar's presenter must be listening to the device by then.
    void voiceBarBeforeTheReceiverOpens()
    {
        emit mWindow->presenter()->signalStartDeviceDelayOpen();
        InputDialog *bar = madeWindow<InputDialog>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        // The words loaded at start-up reached it.
        UrlCatcher opened;
        QVERIFY(bar->presenter()->checkLocalCommand("打开官网"));
        QCOMPARE(opened.addresses(), QStringList{"https://www.velmora.example/"});
        QVERIFY(MainWindowFixture::isVoiceBarWired(mWindow, bar));
    }

    // The server's version answer is kept by the update dialog: the first one
    // makes it, later ones reach it too.
    void updateDialogByTheVersionAnswer()
    {
        VersionInfo newer;
        newer.version = QStringLiteral("9.9.9.9");
        newer.description = QStringLiteral("新功能");
        emit mWindow->presenter()->signalAppVersion(newer);
        UpdateDialog *update = madeWindow<UpdateDialog>();
        QVERIFY(update);
        auto *pages = update->findChild<QStackedWidget *>("stackedWidget");
        QCOMPARE(pages->currentIndex(), 1);

        VersionInfo same;
        same.version = APP_VERSION;
        emit mWindow->presenter()->signalAppVersion(same);
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(MainWindowFixture::isWired(update, &UpdateDialog::signalCheckVersion, mWindow->presenter(),
                        &MainWindowPresenter::checkNewestAppVersion));
    }

    void lowBatteryPopupByTheNotice()
    {
        mWindow->showLowbatView(1);
        LowbatDialog *popup = madeWindow<LowbatDialog>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        popup->hide();
    }
};

VELMORA_TEST(tst_MainWindowFirstUse)
#include "tst_MainWindowFirstUse.moc"
