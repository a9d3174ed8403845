/*
 * Checks that each control of the main window reaches what it is wired to when used as a user
 * would: the stacked page it shows, the UserPreferences field it stores, the device indicator it
 * sets, the three menu entries, and the window's close, minimise, drag and pointer signals. One
 * window from MainWindowFixture is shown once and serves all the slots, and the fixture's fake
 * server answers the version and download requests. The helpers act, sendMouse and preference
 * drive the controls and read the results. QuitWatch lets a slot run the application's own loop
 * and see whether a quit was asked for. Slot order matters for the two slots near the end, as
 * their comments say.
 */
#include "VelmoraTest.h"
#include "MainWindowFixture.h"
#include "PlayingClip.h"

#include "app/ServiceConfig.h"
#include "desktop/UrlCatcher.h"
#include "dialogs/AboutUsDialog.h"
#include "dialogs/ExplainDialog.h"
#include "dialogs/UpdateDialog.h"
#include "mainwindow/ComboBox.h"
#include "mainwindow/MainWindowPresenter.h"
#include "platform/WinUtils.h"
#include "popups/PaddleWordsDialog.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>

using MainWindowFixture::child;
using MainWindowFixture::stored;

namespace {

// The preference a control stores, by field name.
int preference(const UserPreferences &p, const QString &field)
{
    // A static map from field name to reader; bool fields come back as 0 or 1. A name not in the
    // map gives an empty std::function, whose call throws std::bad_function_call, so every field
    // named in the data rows must appear here.
    static const QMap<QString, std::function<int(const UserPreferences &)>> fields = {
        {"recognitionLanguage", [](const UserPreferences &p) { return p.recognitionLanguage; }},
        {"voiceTranslateSourceLanguage", [](const UserPreferences &p) { return p.voiceTranslateSourceLanguage; }},
        {"voiceTranslateTargetLanguage", [](const UserPreferences &p) { return p.voiceTranslateTargetLanguage; }},
        {"textTranslateLanguage", [](const UserPreferences &p) { return p.textTranslateLanguage; }},
        {"calendarPhrases", [](const UserPreferences &p) { return p.calendarPhrases; }},
        {"textTranslateMode", [](const UserPreferences &p) { return p.textTranslateMode; }},
        {"checkUpdate", [](const UserPreferences &p) { return p.checkUpdate; }},
        {"checkAppAutoRun", [](const UserPreferences &p) { return p.checkAppAutoRun; }},
        {"dpiValue", [](const UserPreferences &p) { return p.dpiValue; }},
        {"isClickMode", [](const UserPreferences &p) { return p.isClickMode; }},
        {"isAutoSendMode", [](const UserPreferences &p) { return p.isAutoSendMode; }},
        {"isEnterSend", [](const UserPreferences &p) { return p.isEnterSend; }},
        {"isSpaceSend", [](const UserPreferences &p) { return p.isSpaceSend; }},
        {"isDelAllSign", [](const UserPreferences &p) { return p.isDelAllSign; }},
        {"restRemind", [](const UserPreferences &p) { return p.restRemind; }},
        {"workTime", [](const UserPreferences &p) { return p.workTime; }},
    };
    return fields.value(field)(p);
}

int currentPage()
{
    return child<QStackedWidget>("stackedWidget")->currentIndex();
}

void showPage(int page)
{
    child<QStackedWidget>("stackedWidget")->setCurrentIndex(page);
}

// A control acted on as the user would: "click", "emit" (the clicked signal of
// a control the user cannot reach), or "index:N" of a combo box.
void act(const QString &control, const QString &action)
{
    // QVERIFY2 inside a helper returns only from the helper; the failure is still recorded for the
    // running slot.
    QWidget *widget = child(control);
    QVERIFY2(widget, qPrintable(control));
    if (action == "click") {
        qobject_cast<QAbstractButton *>(widget)->click();
    } else if (action == "emit") {
        // Invoking the clicked signal by name fires the control's connections without a mouse,
        // with checked passed as true.
        QVERIFY(QMetaObject::invokeMethod(widget, "clicked", Q_ARG(bool, true)));
    } else {
        auto *combo = qobject_cast<QComboBox *>(widget);
        // For "index:6", section 1 is "6", so the index is 6.
        const int index = action.section(':', 1).toInt();
        {
            // Start from another index so that the change is a change.
            const QSignalBlocker blocker(combo);
            // With index 0 the combo first moves to 1, otherwise to 0, with signals blocked, so
            // the final setCurrentIndex is always a change and emits.
            combo->setCurrentIndex(index == 0 ? 1 : 0);
        }
        combo->setCurrentIndex(index);
    }
}

void sendMouse(QWidget *window, QEvent::Type type, const QPoint &global, Qt::MouseButton button)
{
    // The event carries both positions. A move names no button but still holds it, and a release
    // names the button but holds none, as Qt reports real mouse events.
    const QPoint local = window->mapFromGlobal(global);
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// Counts (and swallows) the application's quit requests; its own event ends the
// application's loop.
class QuitWatch : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Quit events sent to the application are counted and swallowed, so the application does
        // not leave its loop on them.
        if (watched == qApp && event->type() == QEvent::Quit) {
            ++count;
            return true;
        }
        return false;
    }
    bool event(QEvent *event) override
    {
        // A User event posted to this object ends the application's loop with code 0, the value
        // the slot expects.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        QCoreApplication::exit(0);
        return true;
    }
};

} // namespace

// Every control of the window wired as the user meets it: the page it shows,
// the preference it stores, the device setting it asks for; the menu and its
// three entries; the window's own close, minimise, drag and pointer signals.
class tst_MainWindowWiring : public QObject
{
    Q_OBJECT

private:
    MainWindow *mWindow = nullptr;

private slots:
    void initTestCase()
    {
        mWindow = MainWindowFixture::window();
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<int>("page");          // -1: not looked at
        QTest::addColumn<QString>("field");     // preference stored
        QTest::addColumn<int>("value");         // -1: the control's checked state after the click
        QTest::addColumn<QString>("indicator"); // box that shows the wanted device setting

        // The page indices, as the rows and radios give them: 0 home, 1 command list, 2
        // application settings, 3 mouse settings, 4 add, 5 edit, 6 preferences.
        QTest::newRow("home radio") << "mRadioVelmora" << "click" << 3 << 0 << "" << 0 << "";
        QTest::newRow("command list radio") << "mRadioCustomSetting" << "click" << 0 << 1 << "" << 0 << "";
        QTest::newRow("application radio") << "mRadioAppSetting" << "click" << 0 << 2 << "" << 0 << "";
        QTest::newRow("mouse radio") << "mRadioMouseSetting" << "click" << 0 << 3 << "" << 0 << "";
        // The preference button leads from page 2 to page 6, and its OK button leads back to 2.
        QTest::newRow("preference button") << "mButtonPreferenceSetting" << "click" << 2 << 6 << "" << 0 << "";
        QTest::newRow("preference ok") << "mPSButtonOk" << "click" << 6 << 2 << "" << 0 << "";
        QTest::newRow("add button") << "mButtonAdd" << "click" << 1 << 4 << "" << 0 << "";

        QTest::newRow("dictation language") << "mComboDictationLanguage" << "index:2" << 2 << 2
                                            << "recognitionLanguage" << 2 << "";
        QTest::newRow("translation target") << "mComboVoiceTranslateTarLanguage" << "index:6" << 2 << 2
                                            << "voiceTranslateTargetLanguage" << 6 << "";
        QTest::newRow("text translation language")
            << "mComboTextTranslateLanguage" << "index:7" << 2 << 2 << "textTranslateLanguage" << 7 << "";
        // Toggles with value -1 store the box's checked state and are clicked twice, once each
        // way.
        QTest::newRow("daily phrase") << "mCheckCalendarPhrasesOnOff" << "click" << 2 << 2 << "calendarPhrases" << -1
                                      << "";
        QTest::newRow("text translation") << "mCheckTextTranslateOnOff" << "click" << 2 << 2 << "textTranslateMode"
                                          << -1 << "";
        QTest::newRow("update hint") << "mCheckUpdateHintOnOff" << "click" << 2 << 2 << "checkUpdate" << -1 << "";
        QTest::newRow("start at login") << "mCheckAutoRunOnOff" << "click" << 2 << 2 << "checkAppAutoRun" << -1
                                        << "";

        // On the mouse page, each on/off box's click must leave its matching status box in the
        // same checked state.
        QTest::newRow("lamplight") << "mCheckLightingEffectOnOff" << "click" << 3 << 3 << "" << 0
                                   << "mCheckLightingEffectStatus";
        QTest::newRow("vibration") << "mCheckShakeOnOff" << "click" << 3 << 3 << "" << 0 << "mCheckShakeStatus";
        QTest::newRow("sound effect") << "mCheckSoundEffectOnOff" << "click" << 3 << 3 << "" << 0
                                      << "mCheckSoundEffectStatus";
        QTest::newRow("low-battery report") << "mCheckLowbatOnOff" << "click" << 3 << 3 << "" << 0
                                            << "mCheckLowbatStatus";

        QTest::newRow("click mode") << "mPSCheckBoxClick" << "click" << 6 << 6 << "isClickMode" << -1 << "";
        // The two send radios are fired through their clicked signal. Automatic send stores 1 and
        // click send stores 0, both in the same field.
        QTest::newRow("automatic send") << "mPSRadioButtonAutoSend" << "emit" << 6 << 6 << "isAutoSendMode" << 1 << "";
        QTest::newRow("send by click") << "mPSRadioButtonClickSend" << "emit" << 6 << 6 << "isAutoSendMode" << 0 << "";
        QTest::newRow("send with Return") << "mPSCheckBoxEnterKeySend" << "click" << 6 << 6 << "isEnterSend" << -1
                                          << "";
        QTest::newRow("send with Space") << "mPSCheckBoxSpaceKeySend" << "click" << 6 << 6 << "isSpaceSend" << -1
                                         << "";
        QTest::newRow("delete punctuation") << "mPSCheckBoxDelAllSign" << "click" << 6 << 6 << "isDelAllSign" << -1
                                            << "";
    }

    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(int, fromPage);
        QFETCH(int, page);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(QString, indicator);
        showPage(fromPage);
        // Each toggle is tried both ways.
        for (int round = 0; round < (action == "click" && value == -1 ? 2 : 1); ++round) {
            act(control, action);
            if (page >= 0)
                QCOMPARE(currentPage(), page);
            auto *button = qobject_cast<QAbstractButton *>(child(control));
            if (!field.isEmpty()) {
                // With value -1 the expected value is the box's state after this round's click.
                // For example, an unchecked box clicked stores 1, then 0 on the second round.
                const int expected = value >= 0 ? value : int(button->isChecked());
                QCOMPARE(preference(stored(), field), expected);
            }
            if (!indicator.isEmpty())
                QCOMPARE(child<QAbstractButton>(indicator)->isChecked(), button->isChecked());
        }
    }

    // The speed radios do not follow the mouse's numbering: radio 0 is level 2.
    void dpiRadios_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("dpiValue"); // -1: the best CPI value
        QTest::newRow("radio 0") << "mDeviceRadioLevel0" << 2;
        QTest::newRow("radio 1") << "mDeviceRadioLevel1" << 0;
        QTest::newRow("radio 2") << "mDeviceRadioLevel2" << 1;
        QTest::newRow("radio 3 (CPI)") << "mDeviceRadioLevel3" << -1;
        // Going back to radio 0 after the CPI radio shows that a plain level is stored again after
        // the CPI choice.
        QTest::newRow("radio 0 again") << "mDeviceRadioLevel0" << 2;
    }

    void dpiRadios()
    {
        QFETCH(QString, radio);
        QFETCH(int, dpiValue);
        // The mouse's level values offer the CPI choice: mean ratio 1, so the best
        // CPI value is the screen width / 1.2.
        mWindow->presenter()->onDeviceDpiLevelValue(1000, 1200, 1600);
        QVERIFY(!child(radio)->isHidden());
        act(radio, "click");
        // At 1920 pixels wide the best value is int(1920 / 1.2) = 1600; any fraction is cut off.
        const int expected = dpiValue >= 0 ? dpiValue : int(WinUtils::getInstance()->getScreen().width() / 1.2);
        QCOMPARE(stored().dpiValue, expected);
        QVERIFY(child<QAbstractButton>(radio)->isChecked());
    }

    void restTime_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("restRemind");
        QTest::addColumn<int>("workTime"); // -1: left as it was
        // Work time is stored in milliseconds: 3 h = 3 x 3600000 = 10800000, and 2.5 h = 9000000.
        QTest::newRow("3小时") << 0 << 1 << 10800000;
        QTest::newRow("2.5小时") << 1 << 1 << 9000000;
        QTest::newRow("2小时") << 2 << 1 << 7200000;
        QTest::newRow("1小时") << 3 << 1 << 3600000;
        // The last row turns the reminder off and leaves the work time untouched.
        QTest::newRow("不提醒") << 4 << 0 << -1;
    }

    void restTime()
    {
        QFETCH(int, index);
        QFETCH(int, restRemind);
        QFETCH(int, workTime);
        auto *combo = child<ComboBox>("mComboRestTime");
        // The data tag must equal the item text, so a row cannot test an index whose text differs
        // from its tag.
        QCOMPARE(combo->itemText(index), QString(QTest::currentDataTag()));
        UserPreferences start = stored();
        start.restRemind = 1;
        // The run starts with the reminder on and a work time that no item stores, so the off row
        // can show that the time is left unchanged.
        start.workTime = 1234567;
        PreferencesUtils::getInstance()->setUserPreferences(start);
        act("mComboRestTime", QString("index:%1").arg(index));
        QCOMPARE(stored().restRemind, restRemind);
        QCOMPARE(stored().workTime, workTime >= 0 ? workTime : 1234567);
    }

    // A broadcast that moves the dictation combo runs its slot once; the slot's own
    // store changes no index, so the chain ends there.
    void broadcastRunsDictationSlotOnce()
    {
        UserPreferences p = stored();
        p.recognitionLanguage = 0;
        p.voiceTranslateSourceLanguage = 0;
        p.voiceTranslateTargetLanguage = 6;
        PreferencesUtils::getInstance()->setUserPreferences(p);
        QCOMPARE(child<QComboBox>("mComboDictationLanguage")->currentIndex(), 0);

        QSignalSpy broadcasts(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange);
        p.recognitionLanguage = 3;
        PreferencesUtils::getInstance()->setUserPreferences(p);
        // Two broadcasts are expected: the one this store sends and the one from the slot storing
        // the source language. A third would mean the chain went on.
        QCOMPARE(broadcasts.count(), 2);
        QCOMPARE(child<QComboBox>("mComboDictationLanguage")->currentIndex(), 3);
        QCOMPARE(child<QComboBox>("mComboVoiceTranslateSrcLanguage")->currentIndex(), 3);
        // The slot stored the source language with the dictation language.
        QCOMPARE(stored().voiceTranslateSourceLanguage, 3);
    }

    // Turning text translation off stops a reading and hides the selection toolbar.
    void textTranslationOff_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::newRow("toolbar shown") << false;
        QTest::newRow("toolbar shown, a text read aloud") << true;
    }

    void textTranslationOff()
    {
        QFETCH(bool, reading);
        auto *box = child<QAbstractButton>("mCheckTextTranslateOnOff");
        // The box starts checked so that the click turns translation off.
        box->setChecked(true);
        PaddleWordsDialog *toolbar = PaddleWordsDialog::getInstance();
        toolbar->show();
        // With reading set, a clip is started first; where the media player cannot play, the row
        // is skipped.
        if (reading && !velmora_test::startPlayingClip())
            QSKIP("the media player cannot play here");
        box->click();
        QCOMPARE(stored().textTranslateMode, 0);
        QVERIFY(toolbar->isHidden());
        QVERIFY(!SpeechSynthesisUtils::getInstance()->isPlaying());
    }

    void explainButton()
    {
        ExplainDialog::getInstance()->hide();
        // The manual is hidden before and after, so its visibility reflects this click alone.
        child<QPushButton>("mButtonExplain")->click();
        QVERIFY(ExplainDialog::getInstance()->isVisible());
        ExplainDialog::getInstance()->hide();
    }

    void deleteWithoutSelection()
    {
        showPage(1);
        child<QTableWidget>("mCustomTable")->clearSelection();
        child<QPushButton>("mButtonDelete")->click();
        // The hint is cleared by hand so later slots start from an empty label.
        QCOMPARE(child<QLabel>("label")->text(), QString("请选择要删除的命令词！"));
        child<QLabel>("label")->clear();
    }

    void menuButtonOpensMenu()
    {
        QMenu *menu = child<QPushButton>("mButtonMenu")->menu();
        QSignalSpy shown(menu, &QMenu::aboutToShow);
        // A push button's menu opens in its own modal loop inside click(). Closing the menu on the
        // next turn of that loop lets click() return.
        const auto closer = connect(menu, &QMenu::aboutToShow, menu, [menu] { QTimer::singleShot(0, menu, &QMenu::close); });
        child<QPushButton>("mButtonMenu")->click();
        disconnect(closer);
        QVERIFY(shown.count() >= 1);
    }

    void menuCheckUpdate()
    {
        QAction *entry = child<QPushButton>("mButtonMenu")->menu()->actions().at(0);
        UpdateDialog *update = UpdateDialog::getInstance();
        // The start-up request has its answer (the sequence went on), so the next one is the check's.
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowFixture::server().count("deviceInfo/query") >= 1, 20000);
        QSignalSpy versions(mWindow->presenter(), &MainWindowPresenter::signalAppVersion);
        const int versionCalls = MainWindowFixture::server().count("version/appVersion");
        // RejectWhenShown answers the dialog so that trigger() returns, and it records where the
        // dialog appeared.
        MainWindowFixture::RejectWhenShown answer(update);
        entry->trigger();
        QCOMPARE(answer.shown, 1);
        const QPoint centre(mWindow->x() + (mWindow->width() - update->width()) / 2,
                            mWindow->y() + (mWindow->height() - update->height()) / 2);
        QCOMPARE(answer.shownAt, centre);
        // The version request count must rise past its value from before the trigger, which proves
        // the entry sent a new request.
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowFixture::server().count("version/appVersion") > versionCalls, 20000);
        // Checking until the answer (this version: up to date) comes.
        QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 1, 20000);
        // Page 0 is the page the up-to-date answer leaves.
        QCOMPARE(update->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    }

    // Without an answer from the server the dialog says the check failed and
    // offers a retry, which asks the server again.
    void menuCheckUpdateWithoutTheServer()
    {
        QAction *entry = child<QPushButton>("mButtonMenu")->menu()->actions().at(0);
        UpdateDialog *update = UpdateDialog::getInstance();
        auto *pages = update->findChild<QStackedWidget *>("stackedWidget");
        auto *text = update->findChild<QLabel *>("mTextChecking");
        auto *retry = update->findChild<QPushButton *>("mButtonRetry");
        MakerServer &server = MainWindowFixture::server();
        FakeHttpServer::Route down;
        down.mode = FakeHttpServer::Mode::Close;
        // Close mode makes the fake server drop the version request, so the check gets no answer.
        server.http.setRoute(MakerServer::path("version/appVersion"), down);
        {
            // Kept in its own scope so the dialog is answered only while trigger() runs;
            // afterwards its pages can be inspected.
            MainWindowFixture::RejectWhenShown answer(update);
            entry->trigger();
        }
        QTRY_COMPARE_WITH_TIMEOUT(text->text(), QStringLiteral("检查更新失败，请稍后重试"), 20000);
        QCOMPARE(pages->currentIndex(), 3);
        // isVisibleTo checks that the retry button is shown within the dialog, whatever the
        // dialog's own visibility.
        QVERIFY(retry->isVisibleTo(update));

        // A normal answer is restored before the retry. The count taken before the click shows
        // that the retry sends a new request.
        server.answerVersion("2.8.1.0");
        const int versionCalls = server.count("version/appVersion");
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 0, 20000);
        QVERIFY(server.count("version/appVersion") > versionCalls);
        update->hide();
    }

    // A newer version found by the periodic check is the one the update dialog
    // shows and the one "立即更新" fetches.
    void periodicCheckHandsItsVersionToTheDialog()
    {
        MakerServer &server = MainWindowFixture::server();
        QTRY_VERIFY_WITH_TIMEOUT(server.count("deviceInfo/query") >= 1, 20000);
        UpdateDialog *update = UpdateDialog::getInstance();
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        // The download route never answers, so the update click leaves a single request the slot
        // can count and read without any download completing.
        server.http.setRoute(MakerServer::path("version/appDownload"), silent);
        server.answerVersion("2.9.0.0", "新的说明");

        mWindow->presenter()->onCheckVersion();
        auto *notes = update->findChild<QTextEdit *>("mUpdateTextDescription");
        // The first line of the notes names the version found by the periodic check.
        QTRY_COMPARE_WITH_TIMEOUT(notes->toPlainText().split('\n').first(), QStringLiteral("发现新版本:2.9.0.0"), 20000);
        update->findChild<QPushButton *>("mButtonUpdate")->click();
        QTRY_COMPARE_WITH_TIMEOUT(server.count("version/appDownload"), 1, 20000);
        // The download request asks for that same version in its query.
        QCOMPARE(server.http.requests(MakerServer::path("version/appDownload")).first().queryValue("version"),
                 QStringLiteral("2.9.0.0"));

        update->findChild<QPushButton *>("mButtonCancel")->click();
        update->hide();
        // The answer goes back to the current version so that later checks report up to date.
        server.answerVersion("2.8.1.0");
    }

    void menuWebsite_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("configured") << "https://www.velmora.example/" << QStringList{"https://www.velmora.example/"};
        QTest::newRow("not configured") << "" << QStringList{};
    }

    void menuWebsite()
    {
        QFETCH(QString, configured);
        QFETCH(QStringList, opened);
        // The configured address is opened and caught by UrlCatcher; an empty one opens nothing.
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, configured);
        UrlCatcher catcher;
        child<QPushButton>("mButtonMenu")->menu()->actions().at(1)->trigger();
        QCOMPARE(catcher.addresses(), opened);
    }

    void menuAboutUs()
    {
        AboutUsDialog *about = AboutUsDialog::getInstance();
        about->hide();
        child<QPushButton>("mButtonMenu")->menu()->actions().at(2)->trigger();
        QVERIFY(about->isVisible());
        QCOMPARE(about->pos(), QPoint(mWindow->x() + (mWindow->width() - about->width()) / 2,
                                      mWindow->y() + (mWindow->height() - about->height()) / 2));
        about->hide();
    }

    void systemCloseHidesAndShowMainViewRestores_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("radio"); // checked afterwards; empty: unchanged
        QTest::newRow("application settings") << 2 << "mRadioAppSetting";
        QTest::newRow("mouse settings") << 3 << "mRadioMouseSetting";
        QTest::newRow("edit page") << 5 << "";
    }

    void systemCloseHidesAndShowMainViewRestores()
    {
        QFETCH(int, page);
        QFETCH(QString, radio);
        // The home radio is checked first, so a page that selects no radio leaves it checked.
        child<QAbstractButton>("mRadioVelmora")->setChecked(true);
        QVERIFY(!mWindow->close()); // the close is refused: only hidden
        QVERIFY(mWindow->isHidden());
        QVERIFY(!mWindow->isShow());
        // onShowMainView shows the window on the given page. Pages 2 and 3 check their radio, and
        // page 5 leaves the home radio as it was.
        mWindow->onShowMainView(page);
        QVERIFY(mWindow->isVisible());
        QVERIFY(mWindow->isShow());
        QCOMPARE(currentPage(), page);
        const QString checked = radio.isEmpty() ? QString("mRadioVelmora") : radio;
        QVERIFY(child<QAbstractButton>(checked)->isChecked());

        // A minimised window also counts as not shown, and onShowMainView restores it.
        mWindow->showMinimized();
        QVERIFY(!mWindow->isShow());
        mWindow->onShowMainView(page);
        QVERIFY(!mWindow->isMinimized());
    }

    void minimiseButton()
    {
        // showNormal comes first so that the minimised state can only come from the click.
        mWindow->showNormal();
        child<QPushButton>("mButtonMinimize")->click();
        QVERIFY(mWindow->isMinimized());
        mWindow->onShowMainView(0);
        QVERIFY(mWindow->isShow());
    }

    void dragMovesWindow_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }

    void dragMovesWindow()
    {
        QFETCH(int, button);
        mWindow->move(100, 100);
        const QPoint start = mWindow->pos();
        // The press is at (250, 300) inside the window, then a move by (30, 10) and a release
        // after a further (7, -4). The window travels (37, 6), so the release's motion counts too,
        // and both buttons drag.
        QPoint pointer = mWindow->mapToGlobal(QPoint(250, 300));
        // Each event's position is given globally and mapped against the window's current place,
        // so the motion is measured in screen coordinates.
        sendMouse(mWindow, QEvent::MouseButtonPress, pointer, Qt::MouseButton(button));
        pointer += QPoint(30, 10);
        sendMouse(mWindow, QEvent::MouseMove, pointer, Qt::MouseButton(button));
        pointer += QPoint(7, -4);
        sendMouse(mWindow, QEvent::MouseButtonRelease, pointer, Qt::MouseButton(button));
        QCOMPARE(mWindow->pos(), start + QPoint(37, 6));
    }

    // A leave while one of four lists hangs open is the pointer going onto the
    // list, not leaving; the other combo boxes are not consulted.
    void pointerLeave_data()
    {
        QTest::addColumn<QString>("openCombo");
        QTest::addColumn<int>("leaves");
        // Only the translation target, spoken language and the two command type lists hold the
        // leave back.
        QTest::newRow("no list open") << "" << 1;
        QTest::newRow("translation target list") << "mComboVoiceTranslateTarLanguage" << 0;
        QTest::newRow("spoken language list") << "mComboVoiceTranslateSrcLanguage" << 0;
        QTest::newRow("add type list") << "mACComboCommandType" << 0;
        QTest::newRow("edit type list") << "mECComboCommandType" << 0;
        QTest::newRow("dictation list") << "mComboDictationLanguage" << 1;
        QTest::newRow("text translation list") << "mComboTextTranslateLanguage" << 1;
    }

    void pointerLeave()
    {
        QFETCH(QString, openCombo);
        QFETCH(int, leaves);
        QSignalSpy entered(mWindow, &MainWindow::signalsMouseEnter);
        QSignalSpy left(mWindow, &MainWindow::signalsMouseLeave);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(mWindow, &enter);
        QCOMPARE(entered.count(), 1);
        ComboBox *combo = openCombo.isEmpty() ? nullptr : child<ComboBox>(openCombo);
        // showPopup opens the list, the leave is sent while the list hangs open, and the list is
        // closed afterwards.
        if (combo)
            combo->showPopup();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(mWindow, &leave);
        if (combo)
            combo->hidePopup();
        QCOMPARE(left.count(), leaves);
    }

    // With the window hidden by a system close, the manual that a voice command
    // opened is closed: the program keeps running. Near the end: it runs the
    // application's own loop, whose end tells the process's timers to stop.
    void closingADialogWhileHiddenKeepsTheProgram()
    {
        QVERIFY(!mWindow->close());
        ExplainDialog *manual = ExplainDialog::getInstance();
        manual->showNormal();
        QuitWatch quits;
        // The filter on the application sees every quit request made while the loop below runs.
        qApp->installEventFilter(&quits);
        QMetaObject::invokeMethod(
            qApp,
            [manual, &quits] {
                // Nothing else open (the update dialog that an earlier version
                // answer shows, for one).
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    if (window != manual)
                        window->hide();
                }
                // The manual is the only top-level window left shown when its close button is
                // clicked.
                manual->findChild<QPushButton *>("mExplainButtonClose")->click();
                // Posted behind the quit that a last closed window posts.
                QCoreApplication::postEvent(&quits, new QEvent(QEvent::User), Qt::LowEventPriority);
            },
            Qt::QueuedConnection);
        // exec starts the application's loop, runs the queued lambda, and returns the 0 that
        // QuitWatch's User event passes to exit.
        QCOMPARE(qApp->exec(), 0);
        qApp->removeEventFilter(&quits);
        QVERIFY(manual->isHidden());
        // No quit arrived: closing the manual while the main window is hidden does not end the
        // program.
        QCOMPARE(quits.count, 0);
        // The window is shown again on page 0 for the slots that follow.
        mWindow->onShowMainView(0);
    }

    // Last: once the application has been told to quit, no later event loop of
    // this process would run.
    void closeButtonQuitsFromAnEditorPage()
    {
        showPage(5);
        // The edit page gets a type and both fields, so the reset afterwards can be seen.
        child<QComboBox>("mECComboCommandType")->setCurrentIndex(2);
        child<QLineEdit>("mECEditCommand")->setText("下载");
        child<QLineEdit>("mECEditContent")->setText("/tmp");
        QEventLoop loop;
        // The click is queued to run inside the nested loop. The 10 s timer ends the loop with 99
        // if no quit comes, so a result of 0 means the close button quit.
        QTimer::singleShot(0, child<QPushButton>("mButtonClose"), &QPushButton::click);
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        // After the quit, the edit page has given way to the command list on page 1, with its type
        // reset and both fields emptied.
        QCOMPARE(currentPage(), 1);
        QCOMPARE(child<QComboBox>("mECComboCommandType")->currentIndex(), 0);
        QVERIFY(child<QLineEdit>("mECEditCommand")->text().isEmpty());
        QVERIFY(child<QLineEdit>("mECEditContent")->text().isEmpty());
    }

    void closeButtonResetsThePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("after");
        // Closing from the add page goes to page 1 and empties the add fields; closing from
        // preferences goes to page 2; on the mouse page the window stays on page 3.
        QTest::newRow("add page") << 4 << 1;
        QTest::newRow("preferences") << 6 << 2;
        QTest::newRow("mouse settings") << 3 << 3;
    }

    void closeButtonResetsThePage()
    {
        QFETCH(int, page);
        QFETCH(int, after);
        showPage(page);
        // The add fields are filled on every row but checked only for the add page.
        child<QComboBox>("mACComboCommandType")->setCurrentIndex(3);
        child<QLineEdit>("mACEditCommand")->setText("全选");
        child<QPushButton>("mButtonClose")->click();
        QCOMPARE(currentPage(), after);
        if (page == 4) {
            QCOMPARE(child<QComboBox>("mACComboCommandType")->currentIndex(), 0);
            QVERIFY(child<QLineEdit>("mACEditCommand")->text().isEmpty());
        }
    }
};

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp file.
VELMORA_TEST(tst_MainWindowWiring)
#include "tst_MainWindowWiring.moc"
