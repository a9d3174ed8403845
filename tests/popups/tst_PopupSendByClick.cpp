/*
 * Tests that sending a voice translation by clicking the fixed popup's send button, or by a
 * force-finish, types the translation of the newest source text, and that a force-finish hides
 * either popup. Each data row sets auto-send and click mode and shows a translation of "A" in the
 * chosen popup. It then runs the row's space-separated "before" steps and the action, and checks
 * visibility and typed text at once and again after up to five seconds. init resets preferences,
 * the service and the recorder before each row, and cleanup hides every window and stops the close
 * timer so nothing carries into the next row.
 */
#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "Screenshots.h"
#include "platform/CursorSource.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"
#include "popups/FocusFollowDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PopupPresenter.h"
#include "popups/TextEdit.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace popup_test;

// Sending a voice translation by clicking: keys never reach the fixed popup,
// so without automatic sending its send button is the way; what a send or a
// force-finish types is the translation of the newest text. A force-finish
// (a mouse key pressed away from the voice windows) dismisses either popup.
class tst_PopupSendByClick : public QObject
{
    Q_OBJECT

private:
    // Answers each source text with T(text), as showResult expects; rows switch it to slow or
    // closed serving or insert a per-text error answer.
    TranslationService mService;
    // Receives everything the popups type; typedText reads it back and init clears it for each
    // row.
    RecordingInputBackend *mTyped = nullptr;
    // Both popups are singletons fetched once in initTestCase; a row picks one by its popup column
    // and compares pointers against these.
    NoFocusFollowDialog *mFixed = nullptr;
    FocusFollowDialog *mCaret = nullptr;

    // Looks a child up by object name; the QWidget default lets calls such as in(mFixed, "mLine1")
    // omit the type.
    template <typename T = QWidget>
    static T *in(QWidget *popup, const char *name)
    {
        return child<T>(popup, name);
    }

    // Opens the translate view (the fixed popup with true, the caret popup plus its animation),
    // sets the source text and waits until the target box shows T(text), so every row starts from
    // a shown translation.
    void showResult(QWidget *popup, const QString &text)
    {
        if (popup == mFixed) {
            mFixed->setInitTranslateView(true);
        } else {
            mCaret->setInitTranslateView();
            mCaret->startTranslateAnimation();
        }
        QTRY_VERIFY(popup->isVisible());
        setSourceText(popup, text);
        QTRY_COMPARE(in<TextEdit>(popup, "mTextTranslateTargetOut")->toPlainText(), QString("T(%1)").arg(text));
    }

    // Dispatches through each popup's own type, since the two classes are not called through a
    // shared base here.
    void setSourceText(QWidget *popup, const QString &text)
    {
        if (popup == mFixed)
            mFixed->setVoiceTranslateSourceText(text);
        else
            mCaret->setVoiceTranslateSourceText(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mService.start());
        mTyped = installRecorder();
        // Parking the pointer at (-500, -500) keeps it off the voice windows, so a force-finish
        // counts as a press elsewhere.
        CursorSource::setForTest([] { return QPoint(-500, -500); });
        mFixed = NoFocusFollowDialog::getInstance();
        mCaret = FocusFollowDialog::getInstance();
        // A force-finish hides on the next pass of the event loop.
        InputDialog::getInstance()->setIntervals({30, 2000, 0});
    }

    void init()
    {
        // A 20 ms delay lets a new source text be translated almost at once; this also undoes the
        // "quiet" step's 60000 ms from an earlier row.
        PopupPresenter::setTranslateDelayForTest(20);
        startFromDefaults(&mService);
        mTyped->clear();
    }

    void cleanup()
    {
        // The short wait lets timers started by the row run out before the windows are hidden and
        // their results cleared.
        QTest::qWait(60);
        for (QWidget *window : std::initializer_list<QWidget *>{mFixed, mCaret, InputDialog::getInstance()})
            window->hide();
        mFixed->clearTranslateResult();
        mCaret->stopMoveWindow();
        mCaret->clearTranslateResult();
        // The close timer is stopped by object name so a close scheduled in this row cannot hide a
        // window in the next.
        InputDialog::getInstance()->presenter()->findChild<QTimer *>("mTimerCloseTranslateView")->stop();
    }

    void sendByClick_data()
    {
        QTest::addColumn<QString>("popup"); // "fixed" or "caret"
        QTest::addColumn<bool>("autoSend");
        QTest::addColumn<bool>("clickMode");
        QTest::addColumn<QString>("before"); // steps after a shown translation of "A"
        QTest::addColumn<QString>("action"); // "click send", "force-finish" (a mouse key elsewhere), "double click"
        QTest::addColumn<bool>("shownAfter");
        QTest::addColumn<QString>("typedAfter");
        // typedAfter is checked right after the action; typedLater is polled for up to 5 s and
        // checked again 100 ms later.
        QTest::addColumn<QString>("typedLater");

        QTest::newRow("auto-send off: the send row's button types the translation")
            << "fixed" << false << false << "" << "click send" << false << "T(A)" << "T(A)";
        QTest::newRow("click mode: the session's end keeps the translation for the send button")
            << "fixed" << false << true << "end" << "click send" << false << "T(A)" << "T(A)";
        QTest::newRow("click mode: force-finish hides without typing")
            << "fixed" << false << true << "end" << "force-finish" << false << "" << "";
        QTest::newRow("force-finish while the newest text is out: its answer, on arrival")
            << "fixed" << false << false << "slow text:AB" << "double click" << false << "" << "T(AB)";
        QTest::newRow("force-finish while the newest text is out, no auto-send: hides without typing")
            << "fixed" << false << false << "slow text:AB" << "force-finish" << false << "" << "";
        QTest::newRow("click mode: force-finish while the newest text is out hides without typing")
            << "fixed" << false << true << "slow text:AB" << "force-finish" << false << "" << "";
        QTest::newRow("a send while the newest text is out: its answer, on arrival")
            << "fixed" << false << false << "slow text:AB" << "click send" << false << "" << "T(AB)";
        QTest::newRow("a send does not wait out the newest text's quiet second")
            << "fixed" << false << false << "quiet text:AB" << "click send" << false << "" << "T(AB)";
        // The end step keeps T(A) for the send button, but the new session's set-up empties the
        // target box, so the send types nothing.
        QTest::newRow("a new session's set-up drops the last session's translation")
            << "fixed" << false << true << "end new-session" << "click send" << false << "" << "";
        QTest::newRow("an error answer to the newest text leaves nothing to send")
            << "fixed" << false << false << "error:AB" << "click send" << false << "" << "";
        QTest::newRow("no answer to the newest text leaves nothing to send")
            << "fixed" << false << false << "closed:AB" << "click send" << false << "" << "";
        // The caret popup goes the same way when the press is elsewhere.
        QTest::newRow("caret: force-finish while the newest text is out, no auto-send: hides without typing")
            << "caret" << false << false << "slow text:AB" << "force-finish" << false << "" << "";
        QTest::newRow("caret, click mode: force-finish while the newest text is out hides without typing")
            << "caret" << false << true << "slow text:AB" << "force-finish" << false << "" << "";
        // The only row that expects the window still shown right after the force-finish; T(AB) is
        // typed when its slow answer arrives.
        QTest::newRow("caret, auto-send: force-finish while the newest text is out types its answer on arrival")
            << "caret" << true << false << "slow text:AB" << "force-finish" << true << "" << "T(AB)";
    }

    void sendByClick()
    {
        QFETCH(QString, popup);
        QFETCH(bool, autoSend);
        QFETCH(bool, clickMode);
        QFETCH(QString, before);
        QFETCH(QString, action);
        QFETCH(bool, shownAfter);
        QFETCH(QString, typedAfter);
        QFETCH(QString, typedLater);
        changePreferences([&](UserPreferences &p) {
            p.isAutoSendMode = autoSend;
            p.isClickMode = clickMode;
        });
        // The cast gives both branches of the conditional the same type.
        QWidget *window = popup == "fixed" ? static_cast<QWidget *>(mFixed) : mCaret;
        showResult(window, "A");
        auto *send = in<QPushButton>(window, "mButtonSend");
        // The send row's layout is checked only where it is expected: the fixed popup without
        // auto-send.
        if (popup == "fixed" && !autoSend) {
            // Without automatic sending the popup is laid out with its send row.
            QVERIFY(send->isVisible());
            QVERIFY(in(mFixed, "mButtonSetSendMode")->isVisible());
            QVERIFY(in(mFixed, "mLine1")->isVisible());
            // The button sits at height minus 36: at a height of 180 that gives y = 144 + 180 -
            // 180 = 144.
            QCOMPARE(send->y(), 144 + mFixed->height() - 180);
            if (before.isEmpty())
                QVERIFY(velmora_test::saveScreenshot(mFixed, "NoFocusFollowDialog-translation-send-row"));
        }

        auto *target = in<TextEdit>(window, "mTextTranslateTargetOut");
        // Steps run in order, so "slow text:AB" makes answers slow before AB is sent and leaves
        // AB's request out when the action runs.
        for (const QString &step : before.split(' ', Qt::SkipEmptyParts)) {
            if (step == "end") {
                // The end step always goes to the fixed popup; in click mode the popup stays shown
                // so the translation can still be sent.
                mFixed->toHide(); // the session's end
                QVERIFY(mFixed->isVisible());
            } else if (step == "new-session") {
                mFixed->setInitTranslateView(true);
                QTRY_VERIFY(target->toPlainText().isEmpty());
                QTest::qWait(60);
            } else if (step == "slow") {
                // Answers take 800 ms, so the newest text's translation is still out during the
                // action.
                mService.serve(FakeHttpServer::Mode::Slow, 800);
            } else if (step == "quiet") {
                // With a 60 s delay the newest text is not translated on its own; the send must
                // start its request.
                PopupPresenter::setTranslateDelayForTest(60000);
            } else if (step.startsWith("text:")) {
                setSourceText(window, step.mid(5));
            } else if (step.startsWith("error:") || step.startsWith("closed:")) {
                // Takes the text after the first colon: "error:AB" gives "AB".
                const QString text = step.section(':', 1);
                if (step.startsWith("error:"))
                    mService.answers.insert(text, "error");
                else
                    mService.serve(FakeHttpServer::Mode::Close);
                // These rows use the fixed popup only; the wait ends when the hint shows the
                // translation error.
                mFixed->setVoiceTranslateSourceText(text);
                QTRY_COMPARE(in<QLabel>(mFixed, "mLabelShowHint")->text(), QString("翻译错误!"));
            }
        }

        if (action == "click send") {
            QTest::mouseClick(send, Qt::LeftButton);
        } else if (action == "double click") {
            // Stands for a double click: the fixed popup is force-finished, then the session ends.
            mFixed->forceFinishView();
            mFixed->toHide();
        } else {
            // One processEvents pass lets the force-finish's hide happen before visibility is
            // checked.
            InputDialog::getInstance()->forceFinish();
            QCoreApplication::processEvents();
        }
        QCOMPARE(window->isVisible(), shownAfter);
        QCOMPARE(typedText(mTyped), typedAfter);
        QTRY_COMPARE_WITH_TIMEOUT(typedText(mTyped), typedLater, 5000);
        QTest::qWait(100);
        // Checking again after 100 ms catches a second typing or a late, older answer.
        QCOMPARE(typedText(mTyped), typedLater); // once, and nothing older after it
    }

    // Editing the caret popup's source and sending by Return before the
    // re-translation's 500 ms have passed: the edited text's translation is sent.
    void caretReturnSendsTheEditedTextsTranslation()
    {
        mCaret->setInitTranslateView();
        QTRY_VERIFY(mCaret->isVisible());
        mCaret->startTranslateAnimation();
        mCaret->setVoiceTranslateSourceText("src");
        auto *source = in<TextEdit>(mCaret, "mTextTranslateSourceOut");
        QTRY_COMPARE(in<TextEdit>(mCaret, "mTextTranslateTargetOut")->toPlainText(), QString("T(src)"));

        // Releasing the mouse on the source box's viewport makes it editable, which the next line
        // checks.
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!source->isReadOnly());
        source->moveCursor(QTextCursor::End);
        QTest::keyClicks(source, "X");
        QCOMPARE(source->toPlainText(), QString("srcX"));
        QTest::keyClick(source, Qt::Key_Return); // Enter sends
        // Return hides the caret popup at once, before the edited text has been translated.
        QVERIFY(mCaret->isHidden());
        QTRY_COMPARE(typedText(mTyped), QString("T(srcX)"));
        // The last request is for "srcX", so the send translated the edited text rather than
        // reusing T(src).
        QCOMPARE(mService.requestedTexts().last(), QString("srcX"));
    }
};

VELMORA_TEST(tst_PopupSendByClick)
#include "tst_PopupSendByClick.moc"
