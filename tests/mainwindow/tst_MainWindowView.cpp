/*
 * Drives the main window through its MainWindowView interface, the calls the presenter makes, and
 * checks what each call leaves on screen: which controls show, which page or dialog appears, and
 * what a table row or label holds. One window from MainWindowFixture is opened once in
 * initTestCase and serves the later slots, so state carries from one test to the next. Rows of a
 * data table run in order against that window, and several tests read what an earlier one left,
 * such as row 0 of the table or the empty warning label. Child widgets are found by object name
 * through the fixture's child helper, and the dialogs are reached through getInstance.
 */
#include "VelmoraTest.h"
#include "LogCapture.h"
#include "MainWindowFixture.h"

#include "dialogs/CalendarPhrasesDialog.h"
#include "dialogs/DeletePopupDialog.h"
#include "dialogs/ExplainDialog.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/RestDialog.h"
#include "dialogs/UpdateDialog.h"
#include "dialogs/VelmoraMessageDialog.h"
#include "mainwindow/MainWindowPresenter.h"
#include "platform/WinUtils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using MainWindowFixture::child;

// The operations through which the presenter drives the window, as the
// presenter's rules use them: what each shows, and the edge cases of the few
// that decide something.
class tst_MainWindowView : public QObject
{
    Q_OBJECT

private:
    // The window under test, kept open across slots, so what one slot changes is what the next one
    // starts from.
    MainWindow *mWindow = nullptr;
    // The same object seen through MainWindowView, so each call goes through the interface the
    // presenter uses.
    MainWindowView *mView = nullptr;

    // Index of the main stacked widget; the page numbers in the rows below are its indices.
    static int page() { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    static void showPage(int index) { child<QStackedWidget>("stackedWidget")->setCurrentIndex(index); }
    // The low-battery popup's own stacked widget, distinct from the main window's widget of the
    // same object name.
    static QStackedWidget *lowbatPages() { return LowbatDialog::getInstance()->findChild<QStackedWidget *>("stackedWidget"); }

private slots:
    // Waiting until the window is exposed gives the later visibility and geometry checks a mapped
    // window to look at.
    void initTestCase()
    {
        mWindow = MainWindowFixture::window();
        mView = mWindow;
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    }

    void vipFunction_data()
    {
        QTest::addColumn<QList<bool>>("calls");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<bool>("fourthShown");
        // With the function offered, four radios sit 114 pixels apart (39, 153, 267, 381); without
        // it, three sit 147 apart (63, 210, 357), all at y = 50. The third row withdraws first, so
        // it shows that the four-radio layout comes back after a change.
        QTest::newRow("offered") << QList<bool>{true} << QList<int>{39, 153, 267, 381} << true;
        QTest::newRow("withdrawn after offered") << QList<bool>{true, false} << QList<int>{63, 210, 357} << false;
        QTest::newRow("offered again") << QList<bool>{false, true} << QList<int>{39, 153, 267, 381} << true;
    }

    void vipFunction()
    {
        QFETCH(QList<bool>, calls);
        QFETCH(QList<int>, xs);
        QFETCH(bool, fourthShown);
        // The calls apply in order, so the last one decides the layout.
        for (bool enable : calls)
            mView->setVipFunction(enable);
        for (int i = 0; i < xs.size(); ++i)
            QCOMPARE(child(QString("mDeviceRadioLevel%1").arg(i))->pos(), QPoint(xs.at(i), 50));
        QCOMPARE(!child("mDeviceRadioLevel3")->isHidden(), fourthShown);
    }

    void cpiValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("band");
        // Each band is named by its inclusive upper bound, and the rows sit on the edges: 853
        // stays in 853, 854 moves to 1066, 1066 stays there and 1067 moves to 1138. 0 falls in the
        // lowest band, 1400 in the top one, and 1401 gets no band, leaving nothing between the two
        // underscores of the image path.
        QTest::newRow("0") << 0 << "853";
        QTest::newRow("853") << 853 << "853";
        QTest::newRow("854") << 854 << "1066";
        QTest::newRow("1066") << 1066 << "1066";
        QTest::newRow("1067") << 1067 << "1138";
        QTest::newRow("1139") << 1139 << "1200";
        QTest::newRow("1201") << 1201 << "1333";
        QTest::newRow("1400") << 1400 << "1400";
        QTest::newRow("1401") << 1401 << "";
    }

    void cpiValue()
    {
        QFETCH(int, value);
        QFETCH(QString, band);
        mView->setCpiValue(value);
        // For a value of 900 the stem ends in optimal_1066_, and the three states append normal,
        // pressed or hover.
        const QString stem = ":/res/MainWindow/DeviceManagement/device_management_btn_optimal_" + band + "_";
        // QString::arg replaces every %1, so the one stem fills all three image URLs.
        QCOMPARE(child("mDeviceRadioLevel3")->styleSheet(),
                 QString("QRadioButton{background:#00000000;}"
                         "QRadioButton::indicator::unchecked{image:url(%1normal.png);}"
                         "QRadioButton::indicator::checked{image:url(%1pressed.png);}"
                         "QRadioButton::hover{image:url(%1hover.png);}")
                     .arg(stem));
    }

    // Only a hidden popup takes a page; one already shown keeps its page.
    void lowbatView_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("shownPage");
        QTest::newRow("low battery") << 0 << -1 << 0;
        QTest::newRow("power shortage") << 1 << -1 << 1;
        QTest::newRow("shut down") << 2 << -1 << 2;
        QTest::newRow("charging") << 3 << -1 << 3;
        // The first call has already shown the popup, so the second call's page 2 or 3 is ignored
        // and the first page stays.
        QTest::newRow("shut down while low is shown") << 0 << 2 << 0;
        QTest::newRow("charging while shortage is shown") << 1 << 3 << 1;
        // Page 7 is not one the popup has, so nothing is shown.
        QTest::newRow("unknown page") << 7 << -1 << -1;
    }

    void lowbatView()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, shownPage);
        LowbatDialog *popup = LowbatDialog::getInstance();
        popup->hide();
        // The popup starts on page 2, so a row that expects another page proves the call picked
        // it. The popup is hidden first, because only a hidden popup takes a page.
        lowbatPages()->setCurrentIndex(2);
        mView->showLowbatView(first);
        if (second >= 0)
            mView->showLowbatView(second);
        if (shownPage < 0) {
            QVERIFY(popup->isHidden());
        } else {
            QVERIFY(!popup->isHidden());
            QCOMPARE(lowbatPages()->currentIndex(), shownPage);
        }
        // Hidden again so the next row starts from a hidden popup.
        popup->hide();
    }

    void deviceTypeIcon_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("receiver");
        // Type 0 shows the receiver image and hides the Bluetooth one; every other type, 5
        // included, does the reverse. The last row switches back, so the call also clears the
        // other image rather than only showing one.
        QTest::newRow("receiver") << 0 << true;
        QTest::newRow("Bluetooth") << 1 << false;
        QTest::newRow("any other type") << 5 << false;
        QTest::newRow("receiver again") << 0 << true;
    }

    void deviceTypeIcon()
    {
        QFETCH(int, type);
        QFETCH(bool, receiver);
        mView->setDeviceTypeIcon(type);
        QCOMPARE(!child("mImage24G")->isHidden(), receiver);
        QCOMPARE(!child("mImageBLE")->isHidden(), !receiver);
    }

    void warningHint_data()
    {
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<bool>("addCleared");
        QTest::addColumn<bool>("editCleared");
        // Only the label of the page on screen is cleared: the add label on page 4, the edit label
        // on page 5. On pages 1 and 0 both labels keep their text.
        QTest::newRow("add page") << 4 << true << false;
        QTest::newRow("edit page") << 5 << false << true;
        QTest::newRow("list page") << 1 << false << false;
        QTest::newRow("home") << 0 << false << false;
    }

    void warningHint()
    {
        QFETCH(int, shownPage);
        QFETCH(bool, addCleared);
        QFETCH(bool, editCleared);
        // Both labels get text on every row, so an empty label shows that the call cleared it.
        mView->setAddCommandWarningText("* 内容不能为空！！！");
        mView->setEditCommandWarningText("* 编辑失败2！！！");
        showPage(shownPage);
        mView->closeWarningHint();
        QCOMPARE(child<QLabel>("mACWarning")->text().isEmpty(), addCleared);
        QCOMPARE(child<QLabel>("mECWarning")->text().isEmpty(), editCleared);
    }

    void selectedRowsWithoutSelection()
    {
        auto *table = child<QTableWidget>("mCustomTable");
        table->clearSelection();
        // An empty selection yields an empty list. As a side effect it puts the delete hint into
        // the shared label and starts the single-shot warning timer.
        QVERIFY(mView->selectedCommandRows().isEmpty());
        auto *label = child<QLabel>("label");
        QCOMPARE(label->text(), QString("请选择要删除的命令词！"));
        auto *timer = mWindow->findChild<QTimer *>("mWarningTimer");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
        QVERIFY(timer->isSingleShot());
        // The wait runs up to 10 s, well past the 2000 ms interval, for the label to empty again;
        // the next slot relies on it being empty.
        QTRY_VERIFY_WITH_TIMEOUT(label->text().isEmpty(), 10000);
    }

    // Both cells of the row are selected: the row counts once.
    void selectedRowsWithSelection()
    {
        auto *table = child<QTableWidget>("mCustomTable");
        CommandWord word;
        word.keyword = "打开下载";
        word.target = "/tmp";
        word.type = 2;
        // Row 0 is filled first so that selecting it selects real cells.
        mView->setQTableWidgetItemIcon(0, word);
        table->selectRow(0);
        // selectRow puts both filled cells of row 0 in the selection, yet the row is listed once.
        QCOMPARE(mView->selectedCommandRows(), QList<int>{0});
        // A non-empty selection writes no hint, and the label is still empty from the previous
        // slot.
        QVERIFY(child<QLabel>("label")->text().isEmpty());
        QCOMPARE(mView->getCurrentCustomTableIndex(), 0);
        table->clearSelection();
        // Clearing the selection alone leaves the current index on row 0; resetting the index is
        // what makes the getter return -1.
        table->setCurrentIndex(QModelIndex());
        QCOMPARE(mView->getCurrentCustomTableIndex(), -1);
    }

    void tableRows()
    {
        auto *table = child<QTableWidget>("mCustomTable");
        CommandWord word;
        word.keyword = "全选";
        word.target = "Control+A";
        word.type = 3;
        // The table's own row count follows the setter, while getCustomTableRowCounts reports 12
        // both before and after clearing, so the two are not the same figure.
        mView->setCustomTableRowCount(3);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(mView->getCustomTableRowCounts(), 12);
        mView->setQTableWidgetItemIcon(2, word);
        // The setter puts no item in column 0; the keyword goes in column 1 and the target in
        // column 2.
        QVERIFY(!table->item(2, 0));
        QCOMPARE(table->item(2, 1)->text(), QString("全选"));
        // 0x80 is Qt::AlignVCenter alone: centred vertically, with no horizontal flag.
        QCOMPARE(int(table->item(2, 1)->textAlignment()), 0x80);
        QCOMPARE(table->item(2, 2)->text(), QString("Control+A"));
        QCOMPARE(table->item(2, 2)->toolTip(), QString("Control+A"));
        // The type icons are not in the resource tree.
        QVERIFY(table->item(2, 1)->icon().pixmap(21, 21).isNull());
        // Clearing removes the items but keeps the three rows.
        mView->clearCustomTableContents();
        QVERIFY(!table->item(2, 1));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(mView->getCustomTableRowCounts(), 12);
    }

    void menuPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("radio");
        QTest::newRow("0") << 0 << "mRadioAppSetting";
        QTest::newRow("1") << 1 << "mRadioCustomSetting";
        QTest::newRow("3") << 3 << "mRadioMouseSetting";
        // Row 2 follows row 3 and expects the same mouse radio checked while page 2 is on screen.
        // Row 0 checks the application radio, and row 1 the command-list radio.
        QTest::newRow("2") << 2 << "mRadioMouseSetting";
    }

    void menuPage()
    {
        QFETCH(int, index);
        QFETCH(QString, radio);
        mView->recvMenuSiganl(index);
        QCOMPARE(page(), index);
        QVERIFY(child<QAbstractButton>(radio)->isChecked());
    }

    void placement()
    {
        // The X getter is the window's x, 40. The Y getter is its y plus 125, so 30 + 125 = 155.
        // The width is 504.
        mWindow->move(40, 30);
        QCOMPARE(mView->getCommandViewPosX(), 40);
        QCOMPARE(mView->getCommandViewPosY(), 155);
        QCOMPARE(mView->getWidth(), 504);
        // toShow centres the window. Its left edge is 252, half of 504, left of the screen centre:
        // 960 - 252 = 708 on a 1920-wide screen. Its top is 360 above the vertical centre: 540 -
        // 360 = 180 on a 1080-high screen.
        mView->toShow();
        const QRect screen = WinUtils::getInstance()->getScreen();
        QCOMPARE(mWindow->pos(), QPoint(screen.width() / 2 - 252, screen.height() / 2 - 360));
        QVERIFY(mView->isShow());
    }

    void settersShowTheirValue()
    {
        // Each setter is checked through the control it drives, found by object name.
        auto checked = [](const char *name) { return child<QAbstractButton>(name)->isChecked(); };
        mView->setCheckTextTranslateOnOffChecked(true);
        QVERIFY(checked("mCheckTextTranslateOnOff"));
        mView->setCheckAutoRunOnOffChecked(true);
        QVERIFY(checked("mCheckAutoRunOnOff"));
        mView->setCheckCalendarPhrasesOnOffChecked(true);
        QVERIFY(checked("mCheckCalendarPhrasesOnOff"));
        mView->setCheckUpdateHintOnOffChecked(false);
        QVERIFY(!checked("mCheckUpdateHintOnOff"));
        // The lighting box is disabled and then enabled again before its checked state is set, so
        // it is left usable for later slots.
        mView->setCheckLightingEffectOnOffEnabled(false);
        QVERIFY(!child("mCheckLightingEffectOnOff")->isEnabled());
        mView->setCheckLightingEffectOnOffEnabled(true);
        mView->setCheckLightingEffectOnOffChecked(true);
        QVERIFY(checked("mCheckLightingEffectOnOff"));
        mView->setCheckShakeOnOffChecked(true);
        QVERIFY(checked("mCheckShakeOnOff"));
        mView->setCheckSoundEffectStatusChecked(true);
        QVERIFY(checked("mCheckSoundEffectStatus"));
        mView->setCheckLowbatOnOffChecked(true);
        QVERIFY(checked("mCheckLowbatOnOff"));
        mView->setDeviceRadioLevel2Checked(true);
        QVERIFY(checked("mDeviceRadioLevel2"));
        mView->setPreferenceSettingCheckBoxDelAllSign(true);
        QVERIFY(checked("mPSCheckBoxDelAllSign"));
        mView->setPreferenceSettingRadioButtonAutoSend(true);
        QVERIFY(checked("mPSRadioButtonAutoSend"));
        // Setting the click-send radio unchecks the automatic-send one, so the two act as a single
        // choice.
        mView->setPreferenceSettingRadioButtonClickSend(true);
        QVERIFY(!checked("mPSRadioButtonAutoSend"));
        mView->setSignalClickModeEnable(false);
        QVERIFY(!child("mPSCheckBoxClick")->isEnabled());
        // Re-enabled so the click-mode box is not left disabled for the slots that follow.
        mView->setSignalClickModeEnable(true);

        // The translation source follows the dictation language; its own setter does nothing.
        mView->setComboDictationLanguageCurrentIndex(1);
        QCOMPARE(child<QComboBox>("mComboVoiceTranslateSrcLanguage")->currentIndex(), 1);
        mView->setComboVoiceTranslateSrcLanguageCurrentIndex(3);
        QCOMPARE(child<QComboBox>("mComboVoiceTranslateSrcLanguage")->currentIndex(), 1);
        mView->setComboVoiceTranslateTarLanguageCurrentIndex(8);
        QCOMPARE(child<QComboBox>("mComboVoiceTranslateTarLanguage")->currentIndex(), 8);
        mView->setComboTextTranslateLanguageCurrentIndex(9);
        QCOMPARE(child<QComboBox>("mComboTextTranslateLanguage")->currentIndex(), 9);
        mView->setComboRestTime(2);
        QCOMPARE(child<QComboBox>("mComboRestTime")->currentIndex(), 2);
    }

    void manualAndLamplight()
    {
        mView->setExplain(true);
        QVERIFY(!child("mButtonExplain")->isHidden());
        mView->setExplain(false);
        QVERIFY(child("mButtonExplain")->isHidden());
        // Module 0 hides both lighting controls and module 2 shows them; no other values are
        // tried.
        mView->showLamplightModule(0);
        QVERIFY(child("mCheckLightingEffectStatus")->isHidden());
        QVERIFY(child("mCheckLightingEffectOnOff")->isHidden());
        mView->showLamplightModule(2);
        QVERIFY(!child("mCheckLightingEffectStatus")->isHidden());
        QVERIFY(!child("mCheckLightingEffectOnOff")->isHidden());
    }

    void pictures()
    {
        // A 20 x 10 red PNG in a temporary directory, removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath("picture.png");
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file));

        mView->setHomeImage(file);
        // The home picture is shown at the file's own size, while the default picture is 504 x
        // 594.
        QCOMPARE(child<QLabel>("VelmoraBg")->pixmap(Qt::ReturnByValue).size(), QSize(20, 10));
        mView->setDefaultHomeImage();
        QCOMPARE(child<QLabel>("VelmoraBg")->pixmap(Qt::ReturnByValue).size(), QSize(504, 594));

        mView->setNavImage(file);
        auto *navigation = child<QLabel>("Navigation");
        // Setting the navigation picture clears the label's style sheet and gives it a 96 x 48
        // pixmap, not the file's 20 x 10.
        QVERIFY(navigation->styleSheet().isEmpty());
        QCOMPARE(navigation->pixmap(Qt::ReturnByValue).size(), QSize(96, 48));

        mView->setExplainImage(file);
        // The manual picture goes to a label in the manual dialog, at the file's own size.
        auto *manual = ExplainDialog::getInstance()->findChild<QLabel *>("mExplainImage");
        QVERIFY(manual);
        QCOMPARE(manual->pixmap(Qt::ReturnByValue).size(), QSize(20, 10));
    }

    // A picture of the server whose contents Qt quotes in its warning (an SVG
    // naming a paint server it lacks): the warning is escaped and cut, so it
    // starts no line of the server's choosing and stays short.
    void pictureWarningsAreEscaped_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("home") << "home";
        QTest::newRow("navigation") << "navigation";
        QTest::newRow("manual") << "manual";
    }

    void pictureWarningsAreEscaped()
    {
        QFETCH(QString, picture);
        QTemporaryDir dir;
        const QString file = dir.filePath("cached");
        QFile svg(file);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        // The fill names a paint server id made of an XML newline reference, the marker text and
        // 3000 x characters. A warning that quoted it unescaped would put the marker at the start
        // of a line and run past 3000 characters.
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                  "height=\"10\" fill=\"url(#a&#10;velmora.app: FORGED " + QByteArray(3000, 'x') + ")\"/></svg>");
        svg.close();
        // LogCapture collects the messages logged while it is in scope, here those raised by
        // loading the picture.
        LogCapture log;
        if (picture == "home")
            mView->setHomeImage(file);
        else if (picture == "navigation")
            mView->setNavImage(file);
        else
            mView->setExplainImage(file);
        // The marker must appear exactly once and never right after a newline, and the longest
        // line must stay under 1200 characters, though the id alone is over 3000.
        QCOMPARE(log.count("velmora.app: FORGED"), 1);
        QVERIFY2(!log.all().contains("\nvelmora.app: FORGED"), qPrintable(log.all().left(300)));
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
    }

    void editorFields()
    {
        // Each setter and getter pair round-trips a value through its field.
        mView->setAddCommandContent("/home/user/a.txt");
        QCOMPARE(mView->getAddCommandCurrentContent(), QString("/home/user/a.txt"));
        mView->setEditCommandContent("/home/user/b");
        QCOMPARE(mView->getEditCommandCurrentContent(), QString("/home/user/b"));
        child<QLineEdit>("mACEditCommand")->setText("打开文件");
        QCOMPARE(mView->getAddCommandCurrentCommand(), QString("打开文件"));
        child<QLineEdit>("mECEditCommand")->setText("打开目录");
        QCOMPARE(mView->getEditCommandCurrentCommand(), QString("打开目录"));
        // The type getters read the indices of the combo boxes directly.
        child<QComboBox>("mACComboCommandType")->setCurrentIndex(1);
        QCOMPARE(mView->getAddCommmandCurrentType(), 1);
        child<QComboBox>("mECComboCommandType")->setCurrentIndex(2);
        QCOMPARE(mView->getEditCommmandCurrentType(), 2);
        showPage(5);
        QCOMPARE(mView->getCurrentStackedWidgetIndex(), 5);
    }

    void dialogs()
    {
        // Product message popup and update dialog pages.
        mView->setVelmoraMessage("电量: 80%");
        QVERIFY(VelmoraMessageDialog::getInstance()->isVisible());
        UpdateDialog *update = UpdateDialog::getInstance();
        // The newest-version text is set before page 1 is chosen, and the dialog is hidden
        // afterwards so later slots find it closed.
        mView->setDiscoverNewestVersionInfo("1. 修复问题");
        mView->setUpdateView(1);
        QVERIFY(update->isVisible());
        QCOMPARE(update->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
        update->hide();

        CalendarPhrases phrases;
        phrases.content = "今天也要加油";
        mView->showCalendarPhrases(phrases);
        // QTRY waits because these two dialogs may appear only once the event loop has run.
        QTRY_VERIFY(CalendarPhrasesDialog::getInstance()->isVisible());
        mView->showRestDialog();
        QTRY_VERIFY(RestDialog::getInstance()->isVisible());
    }

    void modalDialogsAreCentred_data()
    {
        QTest::addColumn<bool>("windowHidden");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }

    void modalDialogsAreCentred()
    {
        QFETCH(bool, windowHidden);
        mWindow->move(60, 20);
        if (windowHidden)
            mWindow->hide();
        // The expected top-left corner of a dialog centred on the window. For example, a 300-wide
        // dialog over the 504-wide window at x = 60 sits at 60 + 102 = 162.
        auto centred = [this](QWidget *dialog) {
            return QPoint(mWindow->x() + (mWindow->width() - dialog->width()) / 2,
                          mWindow->y() + (mWindow->height() - dialog->height()) / 2);
        };
        UpdateDialog *update = UpdateDialog::getInstance();
        // RejectWhenShown answers the dialog when it appears and records how many times and where
        // it was shown.
        MainWindowFixture::RejectWhenShown updateAnswer(update);
        mView->showUpdateView();
        QCOMPARE(updateAnswer.shown, 1);
        // The update dialog is centred on the window only while the window is shown; with the
        // window hidden, the dialog stays at (0, 0).
        QCOMPARE(updateAnswer.shownAt, windowHidden ? QPoint(0, 0) : centred(update));

        DeletePopupDialog *confirm = DeletePopupDialog::getInstance();
        MainWindowFixture::RejectWhenShown confirmAnswer(confirm);
        // The delete confirmation is centred on the window even when the window is hidden, and a
        // rejected confirmation returns false.
        QVERIFY(!mView->execDelPopupView());
        QCOMPARE(confirmAnswer.shownAt, centred(confirm));
        // Shown again for the slots after this one.
        mWindow->show();
    }
};

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp file.
VELMORA_TEST(tst_MainWindowView)
#include "tst_MainWindowView.moc"
