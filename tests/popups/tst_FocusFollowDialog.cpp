/*
 * Tests the FocusFollowDialog singleton against a TranslationService on loopback. A recording
 * input backend captures what the popup types, and the pointer and caret positions come from
 * mPointer and mCaret. initTestCase wires those sources once and cuts the presenter's translate
 * delay to 20 ms. init resets preferences and answers before each function. cleanup stops speech
 * and caret tracking, then hides and clears the popup, because one popup instance carries over
 * from function to function. showStart and showResult bring the popup to its start and result
 * pages; showResult waits until the target box holds the service's "T(text)" answer.
 */
#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "Screenshots.h"
#include "platform/CursorSource.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/FocusFollowDialog.h"
#include "popups/PopupPresenter.h"
#include "popups/TextEdit.h"
#include "popups/label.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace popup_test;

// The caret-following popup: its pages, placement at the caret, the hide and
// send rules, edit mode, its menus and the level meter's page rule.
class tst_FocusFollowDialog : public QObject
{
    Q_OBJECT

private:
    TranslationService mService;
    // installRecorder hands the backend's unique_ptr to WinUtils; this raw pointer only reads and
    // clears what was typed.
    RecordingInputBackend *mTyped = nullptr;
    FocusFollowDialog *mPopup = nullptr;
    // Both points are read through the lambdas installed in initTestCase, so assigning them
    // changes what the popup sees at its next poll or moveWindow().
    QPoint mPointer;
    QPoint mCaret;

    // child() stops the whole run with qFatal when a name is not found, rather than failing just
    // one function.
    TextEdit *target() { return child<TextEdit>(mPopup, "mTextTranslateTargetOut"); }
    TextEdit *source() { return child<TextEdit>(mPopup, "mTextTranslateSourceOut"); }
    QWidget *widget(const char *name) { return child<QWidget>(mPopup, name); }
    QRect screen() { return WinUtils::getInstance()->getScreen(); }

    void showStart()
    {
        // Waits until the popup is visible, then lets one pointer poll pass, so later position and
        // visibility checks start from a settled popup.
        mPopup->setInitTranslateView();
        QTRY_VERIFY(mPopup->isVisible());
        QTest::qWait(120); // one pointer poll
    }

    void showResult(const QString &text = "src")
    {
        // With init's default answers the target becomes "T(src)"; QTRY_COMPARE fails the function
        // if that answer does not arrive within its default timeout.
        showStart();
        mPopup->startTranslateAnimation();
        mPopup->setVoiceTranslateSourceText(text);
        QTRY_COMPARE(target()->toPlainText(), QString("T(%1)").arg(text));
    }

    static QStringList entries(QMenu *menu)
    {
        // One entry per QAction in menu order; any separator counts too, with an empty text.
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // The recorder and the pointer and caret sources are installed before the singleton is
        // first fetched, so the popup sees them from its first use.
        QVERIFY(mService.start());
        mTyped = installRecorder();
        PopupPresenter::setTranslateDelayForTest(20);
        CursorSource::setForTest([this] { return mPointer; });
        WinUtils::getInstance()->setFocusSourceForTest([this] { return mCaret; }, nullptr);
        mPopup = FocusFollowDialog::getInstance();
    }

    void init()
    {
        // The caret returns to (0, 0) and the recorder is emptied, so nothing typed in one
        // function shows up in the next.
        startFromDefaults(&mService);
        mPointer = QPoint(-500, -500);
        mCaret = QPoint(0, 0);
        mTyped->clear();
    }

    void cleanup()
    {
        // Speech is stopped, and the event loop gets 60 ms to run, before the popup's tracking is
        // stopped and the popup is hidden. The language picker is a singleton too, so it is hidden
        // as well.
        SpeechSynthesisUtils::getInstance()->stop();
        QTest::qWait(60);
        mPopup->stopMoveWindow();
        mPopup->hide();
        mPopup->clearTranslateResult();
        ChangeTranLanguageDialog::getInstance()->hide();
    }

    // Must run first: the popup as it is built.
    void formAsBuilt()
    {
        // These values hold only before any page call, which is why this function must come first:
        // status 3, and the 360 x 215 size that pages_data also expects for the start page without
        // auto-send.
        QCOMPARE(mPopup->size(), QSize(360, 215));
        QCOMPARE(mPopup->getCurrentViewStatus(), 3);
        QVERIFY(!(mPopup->windowFlags() & Qt::WindowDoesNotAcceptFocus));
        QVERIFY(mPopup->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(mPopup->windowTitle(), QString("Velmora"));
        QCOMPARE(child<QLabel>(mPopup, "mLabelShowHint")->text(), QString("翻译中..."));
        QVERIFY(source()->isReadOnly());
        QVERIFY(target()->isReadOnly());
        QCOMPARE(source()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(target()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(widget("mStackedWidget")->contextMenuPolicy(), Qt::CustomContextMenu);
        // Shown only for the screenshot; cleanup hides it again.
        mPopup->show();
        QVERIFY(velmora_test::saveScreenshot(mPopup, "FocusFollowDialog-microphone"));
    }

    void pages_data()
    {
        // size is the popup's size before any text arrives. Auto-send takes 36 pixels off, 215
        // down to 179, matching the 138 versus 102 layout heights checked below.
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("autoSend");
        QTest::addColumn<QSize>("size");
        QTest::newRow("dictation") << "dictation" << true << QSize(124, 131);
        QTest::newRow("translation-start-autosend") << "translation-start-autosend" << true << QSize(360, 179);
        QTest::newRow("translation-start") << "translation-start" << false << QSize(360, 215);
        QTest::newRow("translation-autosend") << "translation-autosend" << true << QSize(360, 179);
        QTest::newRow("translation") << "translation" << false << QSize(360, 215);
    }

    void pages()
    {
        QFETCH(QString, page);
        QFETCH(bool, autoSend);
        QFETCH(QSize, size);
        changePreferences([&](UserPreferences &p) {
            p.isAutoSendMode = autoSend;
            p.voiceTranslateTargetLanguage = page == "dictation" ? 0 : 4;
        });
        if (page == "dictation") {
            mPopup->setInitDictationView();
            QTRY_VERIFY(mPopup->isVisible());
            QCOMPARE(mPopup->getCurrentViewStatus(), 0);
            QCOMPARE(widget("DictationLayout")->geometry(), QRect(8, 17, 108, 108));
            QVERIFY(widget("mDictationImageSpeak")->isVisible());
        } else if (page.startsWith("translation-start")) {
            showStart();
            QCOMPARE(mPopup->getCurrentViewStatus(), 2);
            QCOMPARE(widget("Layout0")->geometry(), QRect(0, 77, 360, autoSend ? 102 : 138));
            // With auto-send the language buttons sit 8 pixels higher (125 against 133) and the
            // speak image 10 higher (90 against 100).
            QCOMPARE(widget("mTranslateChangeSourceLanguage")->pos(), QPoint(145, autoSend ? 125 : 133));
            QCOMPARE(widget("mTranslateChangeTargetLanguage")->pos(), QPoint(195, autoSend ? 125 : 133));
            QCOMPARE(widget("mTranslateImageSpeak")->pos(), QPoint(133, autoSend ? 90 : 100));
            QVERIFY(widget("mButtonInitTranslateEdit2")->isHidden());
        } else {
            showStart();
            mPopup->startTranslateAnimation();
            QCOMPARE(mPopup->getCurrentViewStatus(), 1);
            QCOMPARE(mPopup->size(), size);
            QCOMPARE(widget("Layout2")->geometry(), QRect(0, 77, 360, autoSend ? 102 : 138));
            QCOMPARE(source()->geometry(), QRect(39, 81, 320, 28));
            QCOMPARE(target()->geometry(), QRect(39, 125, 320, 28));
            QCOMPARE(widget("mButtonSend")->isVisible(), !autoSend);
            if (!autoSend)
                QVERIFY(widget("mButtonTranslateEdit2")->isVisible());
            if (!autoSend) {
                QCOMPARE(widget("mButtonSend")->geometry(), QRect(108, 177, 96, 36));
                QCOMPARE(widget("mLine3")->pos(), QPoint(0, 170));
            }
            mService.answers.insert("今天天气很好", "The weather is nice today");
            mPopup->setVoiceTranslateSourceText("今天天气很好");
            QTRY_COMPARE(target()->toPlainText(), QString("The weather is nice today"));
            // Each box taller than its starting 28 pixels adds its excess to the popup. Example:
            // boxes of 28 and 56 on the 215-high page give 215 + 0 + 28 = 243.
            QTRY_COMPARE(mPopup->height(), size.height() + source()->height() - 28 + target()->height() - 28);
            // The grown size replaces the row's size, so the final check and the screenshot use
            // it.
            size = mPopup->size();
        }
        QCOMPARE(mPopup->size(), size);
        QVERIFY(velmora_test::saveScreenshot(mPopup, "FocusFollowDialog-" + page));
    }

    void placement_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("caret");
        // position (-1, -1) means the popup must stay where the test put it. tipX is the tip
        // image's expected x inside the popup. Example, row c: caret x sw/2 centres the 360-wide
        // popup at sw/2 - 180, and the tip lands at 180 - 18 = 162, half its 36 width left of the
        // caret.
        QTest::addColumn<QPoint>("position"); // relative to (sw, sh) when negative
        QTest::addColumn<int>("tipX");
        QTest::addColumn<bool>("tipShown");
        const int sw = WinUtils::getInstance()->getScreen().width();
        const int sh = WinUtils::getInstance()->getScreen().height();
        // Translation page: W 360, H 179, tip 36.
        QTest::newRow("a, result page") << 1 << QPoint(5, 100) << QPoint(2, 100) << 2 << true;
        QTest::newRow("b, result page") << 1 << QPoint(100, 100) << QPoint(2, 100) << 82 << true;
        QTest::newRow("c, result page") << 1 << QPoint(sw / 2, 100) << QPoint(sw / 2 - 180, 100) << 162 << true;
        QTest::newRow("d, result page") << 1 << QPoint(sw - 100, 100) << QPoint(sw - 360, 100) << 360 - (100 + 18) << true;
        QTest::newRow("e, result page") << 1 << QPoint(sw - 10, 100) << QPoint(sw - 362, 100) << 360 - (10 + 18) - 10 << true;
        QTest::newRow("f, result page") << 1 << QPoint(sw + 50, 100) << QPoint(sw - 362, 100) << 320 << true;
        // Near the bottom, the row expects the popup 2 pixels in from the right and bottom edges
        // with the tip hidden.
        QTest::newRow("bottom corner") << 1 << QPoint(sw / 2, sh - 179) << QPoint(sw - 362, sh - 181) << 162 << false;
        QTest::newRow("above the screen") << 1 << QPoint(sw / 2, -40) << QPoint(sw / 2 - 180, 2) << 162 << true;
        QTest::newRow("no caret") << 1 << QPoint(0, 300) << QPoint(-1, -1) << -1 << true;
        // Dictation page: W 124, H 131, tip 21.
        QTest::newRow("a, dictation") << 0 << QPoint(5, 100) << QPoint(2, 100) << 2 << true;
        QTest::newRow("b, dictation") << 0 << QPoint(50, 100) << QPoint(2, 100) << 29 << true;
        QTest::newRow("c, dictation") << 0 << QPoint(sw / 2, 100) << QPoint(sw / 2 - 62, 100) << 51 << true;
        QTest::newRow("d, dictation") << 0 << QPoint(sw - 10, 100) << QPoint(sw - 124, 100) << 124 - (10 + 21) << true;
        QTest::newRow("e, dictation") << 0 << QPoint(sw - 5, 100) << QPoint(sw - 126, 100) << 124 - (5 + 21) - 10 << true;
        QTest::newRow("f, dictation") << 0 << QPoint(sw + 1, 100) << QPoint(sw - 126, 100) << 95 << true;
    }

    void placement()
    {
        QFETCH(int, page);
        QFETCH(QPoint, caret);
        QFETCH(QPoint, position);
        QFETCH(int, tipX);
        QFETCH(bool, tipShown);
        if (page == 0) {
            mPopup->setInitDictationView();
        } else {
            mPopup->setInitTranslateView();
            mPopup->startTranslateAnimation();
        }
        QTRY_VERIFY(mPopup->isVisible());
        // Tracking is stopped first so only the single moveWindow() below can move the popup. The
        // popup starts at (37, 41) and the tip at (-1, 7), so a row that must leave them alone
        // shows it. The tip's y is expected to stay 7 in every row.
        mPopup->stopMoveWindow();
        const QPoint before(37, 41);
        mPopup->move(before);
        QWidget *tip = widget(page == 0 ? "mDictationImageTop" : "mTranslateImageTop");
        tip->move(-1, 7);
        mCaret = caret;
        mPopup->moveWindow();
        QCOMPARE(mPopup->pos(), position == QPoint(-1, -1) ? before : position);
        QCOMPARE(tip->pos(), QPoint(tipX, 7));
        QCOMPARE(tip->isVisible(), tipShown);
    }

    // The rules above hold on the available area of the caret's screen,
    // wherever it lies. Result page, 360 x 179.
    void placementOnTheCaretsScreen_data()
    {
        // Example, the second monitor spans x 1280 to 2304. A caret at 1500 centres the popup at
        // 1500 - 180 = 1320. A caret at 2300 would push it past 2304, so it is pulled back to 2304
        // - 362 = 1942.
        QTest::addColumn<QList<QRect>>("screens"); // available areas, the primary's first
        QTest::addColumn<QPoint>("caret");
        QTest::addColumn<QPoint>("position");
        const QList<QRect> secondRight{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        const QList<QRect> primaryRight{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)};
        QTest::newRow("on the second monitor") << secondRight << QPoint(1500, 100) << QPoint(1320, 100);
        QTest::newRow("at the right edge of the second monitor")
            << secondRight << QPoint(2300, 100) << QPoint(2304 - 362, 100);
        QTest::newRow("at the bottom of the shorter second monitor")
            << secondRight << QPoint(1500, 590) << QPoint(2304 - 362, 600 - 181);
        QTest::newRow("at the left edge of the primary right of another")
            << primaryRight << QPoint(1030, 100) << QPoint(1024 + 2, 100);
        QTest::newRow("under a panel at the top") << QList<QRect>{QRect(0, 32, 1280, 768)} << QPoint(640, 20)
                                                  << QPoint(640 - 180, 32 + 2);
    }

    void placementOnTheCaretsScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, caret);
        QFETCH(QPoint, position);
        reportScreens(screens);
        mPopup->setInitTranslateView();
        mPopup->startTranslateAnimation();
        QTRY_VERIFY(mPopup->isVisible());
        mPopup->stopMoveWindow();
        mCaret = caret;
        mPopup->moveWindow();
        // The desktop's own screens are restored before any check, so a failing QCOMPARE cannot
        // leave the fake screens in place for later functions.
        reportScreens({});
        QCOMPARE(mPopup->pos(), position);
    }

    void caretIsFollowedWhileShown()
    {
        mCaret = QPoint(300, 200);
        showStart();
        // The start page centres the 360-wide popup on the caret, so caret (300, 200) gives (300 -
        // 180, 200).
        QCOMPARE(mPopup->pos(), QPoint(120, 200));
        mCaret = QPoint(400, 250);
        QTRY_COMPARE(mPopup->pos(), QPoint(220, 250));
        mPopup->stopMoveWindow();
        mCaret = QPoint(500, 300);
        // After stopMoveWindow, 250 ms gives tracking ample time to move the popup if it were
        // still running; it must stay put.
        QTest::qWait(250);
        QCOMPARE(mPopup->pos(), QPoint(220, 250));
    }

    void hideRules_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("autoSend");
        // The After columns are checked right after the hide or click, the Later ones once up to 3
        // s have passed. Example, "pending, no auto-send": the answer is still on its way, so the
        // popup stays shown and types nothing, then or later.
        QTest::addColumn<QString>("how"); // "toHide", "send button", "edit", "reading", "pending", "pending+send button"
        QTest::addColumn<bool>("shownAfter");
        QTest::addColumn<bool>("typedAfter");
        QTest::addColumn<bool>("shownLater");
        QTest::addColumn<bool>("typedLater");
        QTest::newRow("dictation") << 0 << true << "toHide" << false << false << false << false;
        QTest::newRow("start page") << 2 << true << "toHide" << false << false << false << false;
        QTest::newRow("result, auto-send") << 1 << true << "toHide" << false << true << false << true;
        QTest::newRow("result, no auto-send") << 1 << false << "toHide" << false << false << false << false;
        QTest::newRow("result, send button") << 1 << false << "send button" << false << true << false << true;
        QTest::newRow("result, edited, auto-send") << 1 << true << "edit" << false << false << false << false;
        QTest::newRow("reading aloud, auto-send") << 1 << true << "reading" << true << false << false << true;
        QTest::newRow("pending, auto-send") << 1 << true << "pending" << true << false << false << true;
        QTest::newRow("pending, no auto-send") << 1 << false << "pending" << true << false << true << false;
        QTest::newRow("pending, send button") << 1 << false << "pending+send button" << false << false << false << true;
    }

    void hideRules()
    {
        QFETCH(int, page);
        QFETCH(bool, autoSend);
        QFETCH(QString, how);
        QFETCH(bool, shownAfter);
        QFETCH(bool, typedAfter);
        QFETCH(bool, shownLater);
        QFETCH(bool, typedLater);
        changePreferences([&](UserPreferences &p) { p.isAutoSendMode = autoSend; });
        if (how.startsWith("pending")) {
            // The answer is spread over about 600 ms, so the hide or send below arrives before the
            // translation has finished.
            mService.serve(FakeHttpServer::Mode::Slow, 600);
            showStart();
            mPopup->startTranslateAnimation();
            mPopup->setVoiceTranslateSourceText("src");
        } else if (page == 1) {
            showResult();
        } else if (page == 0) {
            mPopup->setInitDictationView();
            QTRY_VERIFY(mPopup->isVisible());
        } else {
            showStart();
        }
        if (how == "reading")
            QTest::mouseClick(static_cast<QPushButton *>(widget("mButtonFollowSpeak")), Qt::LeftButton);
        if (how == "edit")
            QTest::mouseRelease(source()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        if (how.endsWith("send button"))
            QTest::mouseClick(static_cast<QPushButton *>(widget("mButtonSend")), Qt::LeftButton);
        else
            mPopup->toHide();

        // Only rows on the result page have a result to type; other pages expect nothing typed,
        // now or later.
        const QString result = page == 1 ? "T(src)" : "";
        QCOMPARE(mPopup->isVisible(), shownAfter);
        QCOMPARE(typedText(mTyped), typedAfter ? result : QString());
        if (shownLater)
            QTest::qWait(1500);
        QTRY_COMPARE_WITH_TIMEOUT(mPopup->isVisible(), shownLater, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(typedText(mTyped), typedLater ? result : QString(), 3000);
    }

    void editModeAddsTheSendRowOnce()
    {
        showResult();
        // Same growth rule as in pages, on the 179-high auto-send result page.
        QCOMPARE(mPopup->height(), 179 + source()->height() - 28 + target()->height() - 28);
        const int height = mPopup->height();
        QVERIFY(widget("mButtonSend")->isHidden());
        QTest::mouseRelease(source()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(mPopup->isOnEditing());
        QVERIFY(!source()->isReadOnly());
        QCOMPARE(mPopup->height(), height + 42);
        const int y0 = widget("Layout2")->y() + widget("Layout2")->height();
        QCOMPARE(widget("mButtonSend")->y(), y0 - 37);
        QCOMPARE(widget("mButtonSetSendMode")->y(), y0 - 37);
        QCOMPARE(widget("mLine3")->y(), y0 - 40);
        QVERIFY(widget("mButtonSend")->isVisible());
        QTest::mouseRelease(source()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(mPopup->height(), height + 42);

        // Space types nothing into the source; Return with Enter-send off ends the
        // editing and asks to send, and the next hide types the result.
        changePreferences([](UserPreferences &p) { p.isEnterSend = 0; });
        const QString text = source()->toPlainText();
        QTest::keyClick(source(), Qt::Key_Space);
        QCOMPARE(source()->toPlainText(), text);
        QTest::keyClick(source(), Qt::Key_Return);
        QVERIFY(source()->isReadOnly());
        QVERIFY(mPopup->isVisible());
        mPopup->toHide();
        // The Return press ended editing without typing. Only this hide types the result, through
        // the recorder.
        QCOMPARE(typedText(mTyped), QString("T(src)"));
    }

    void rightClickMenu_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::addColumn<QStringList>("entries");
        // With a single voice key (keyType 1) the menu drops its middle entry.
        QTest::newRow("two voice keys") << 0 << QStringList{"去除标点符号", "支持单击模式", "退出"};
        QTest::newRow("single voice key") << 1 << QStringList{"去除标点符号", "退出"};
    }

    void rightClickMenu()
    {
        QFETCH(int, keyType);
        QFETCH(QStringList, entries);
        changePreferences([&](UserPreferences &p) { p.keyType = keyType; });
        showResult();
        mPopup->onShortMenu(QPoint());
        // Only a QMenu that is a direct child of the stacked widget is found. The same object is
        // reused: after close(), onShortMenu refills it, so the entries are compared again through
        // the same pointer.
        QMenu *menu = widget("mStackedWidget")->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(menu);
        QCOMPARE(this->entries(menu), entries);
        menu->actions().first()->trigger(); // punctuation on
        // init left isDelAllSign at 0, so the first entry turned it to 1.
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().isDelAllSign, 1);
        menu->close();
        mPopup->onShortMenu(QPoint()); // rebuilt from scratch each time
        QCOMPARE(this->entries(menu), entries);
        menu->actions().last()->trigger(); // "退出"
        QVERIFY(mPopup->isHidden());
    }

    void targetMenuCopiesTheTargetBox()
    {
        showResult();
        QApplication::clipboard()->clear();
        QStringList seen;
        // The timer fires while onTargetMenu's menu is open, so the lambda reads and closes it.
        // The checks after the call then see what the lambda recorded.
        QTimer::singleShot(100, this, [&] {
            QMenu *menu = target()->findChild<QMenu *>();
            seen = entries(menu);
            for (QAction *action : menu->actions()) {
                if (action->text() == "全选并复制")
                    action->trigger();
            }
            menu->close();
        });
        mPopup->onTargetMenu(QPoint());
        QCOMPARE(seen, (QStringList{"去除标点符号", "支持单击模式", "全选并复制", "复制", "退出"}));
        QCOMPARE(QApplication::clipboard()->text(), QString("T(src)"));
        // Copying went through the clipboard, so the input backend recorded no operation.
        QVERIFY(mTyped->operations().isEmpty()); // no keys went to the system
    }

    void pickerPlacement()
    {
        mPopup->setInitDictationView();
        QTRY_VERIFY(mPopup->isVisible());
        auto *picker = ChangeTranLanguageDialog::getInstance();
        mPopup->move(300, 300);
        emit child<label>(mPopup, "mDictationTextLanguage")->signalsMousePress();
        QTRY_VERIFY(picker->isVisible());
        // The picker sits 60 pixels above the popup, with its right edge 8 pixels inside the
        // 124-wide dictation popup: at (300, 300), x = 300 + 124 - width - 8.
        QCOMPARE(picker->pos(), QPoint(300 + 124 - picker->width() - 8, 300 - 60));
        picker->hide();
        mPopup->move(screen().width() - 40, 20); // past the right edge and above the top
        emit child<label>(mPopup, "mDictationTextLanguage")->signalsMousePress();
        QTRY_VERIFY(picker->isVisible());
        // Where that spot would leave the screen, the picker is held at its right edge and at y 0.
        QCOMPARE(picker->pos(), QPoint(screen().width() - picker->width(), 0));
    }

    void meterFollowsThePageRule()
    {
        showResult();
        QLabel *meter = child<QLabel>(mPopup, "mTranslateImageMic");
        // On the result page, levels 2 and 0 hide the meter and 9 shows it.
        mPopup->onRecVolume(2);
        QTRY_VERIFY(meter->isHidden());
        mPopup->onRecVolume(9);
        QTRY_VERIFY(meter->isVisible());
        mPopup->onRecVolume(0);
        QTRY_VERIFY(meter->isHidden());
        // On the start page the translation meter's label only ever hides.
        mPopup->setInitTranslateView();
        QTRY_COMPARE(mPopup->getCurrentViewStatus(), 2);
        mPopup->onRecVolume(12);
        // The 300 ms wait leaves room for a show that must not happen, before checking that the
        // meter stayed hidden.
        QTest::qWait(300);
        QVERIFY(meter->isHidden());
    }
};

VELMORA_TEST(tst_FocusFollowDialog)
#include "tst_FocusFollowDialog.moc"
