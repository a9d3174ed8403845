/*
 * Drives the voice input bar singleton through Qt Test cases: its placement and form, the widening
 * of its text field, its input mask, its microphone meter and language glyphs, its right-click
 * menu and language picker, and how it routes operations and forceFinish to the caret, fixed,
 * toolbar and text windows. Every case shares one bar and one set of window singletons, so init
 * hides them all, resets preferences, stops a leftover timer and moves the pointer away before
 * each case. The pointer is never real: the cursor source returns mPointer, so a case places the
 * pointer by assigning to it.
 */
#include "VelmoraTest.h"

#include "LogCapture.h"
#include "app/PreferencesUtils.h"
#include "Screenshots.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"
#include "popups/ChangeSearchLanguageDialog.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"
#include "popups/FocusFollowDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/TextTranslateDialog.h"
#include "popups/label.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"
#include "voice/VoiceRig.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
constexpr int kWait = 10000;
// A pointer position far from every window's place; init and the cases reset mPointer to it so no
// hover check sees the pointer over a window.
const QPoint kAway(3000, 3000);
} // namespace

// The voice input bar: its window, form and own behaviour, and how it routes
// the presenter's operations to the voice windows.
class tst_InputDialog : public QObject
{
    Q_OBJECT

private:
    // Owns the voice test rig for the whole run; it is created in initTestCase and released in
    // cleanupTestCase after the cursor hook is cleared.
    std::unique_ptr<VoiceRig> mRig;
    // The InputDialog singleton, not owned here; every case reuses the same instance.
    InputDialog *mBar = nullptr;
    // Position returned by the test cursor source; a case moves the pointer by assigning to this
    // field.
    QPoint mPointer = kAway;

    // Looks up a child of the bar by object name, cast to T; it yields null when no child has that
    // name and type.
    template <typename T = QWidget>
    T *w(const char *name) const
    {
        return mBar->findChild<T *>(QLatin1String(name));
    }
    // Short names for the window singletons the bar routes to, used by the cases and by
    // windowNamed.
    static FocusFollowDialog *caret() { return FocusFollowDialog::getInstance(); }
    static NoFocusFollowDialog *fixed() { return NoFocusFollowDialog::getInstance(); }
    static PaddleWordsDialog *toolbar() { return PaddleWordsDialog::getInstance(); }
    static TextTranslateDialog *textWindow() { return TextTranslateDialog::getInstance(); }
    static ChangeSearchLanguageDialog *picker() { return ChangeSearchLanguageDialog::getInstance(); }

    // Calls toShow and then waits, since the bar appears after a delay rather than at once.
    void showBar()
    {
        mBar->toShow();
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isVisible(), kWait);
    }
    // A text at least `advance` px wide in the bar's text field.
    QString textOfWidth(int advance) const
    {
        const QFontMetrics metrics = w<QLineEdit>("mTextInputOut")->fontMetrics();
        QString text;
        // Grows the text one 'a' at a time and stops at the first length whose advance reaches the
        // target, so the result can overshoot by less than one glyph; a target of zero or less
        // gives an empty text.
        while (metrics.horizontalAdvance(text) < advance)
            text += QLatin1Char('a');
        return text;
    }
    // Maps the short window names used in data rows to their singletons; any other name gives
    // nullptr, so rows that reach this helper must use one of these four names.
    static QWidget *windowNamed(const QString &name)
    {
        if (name == "fo")
            return caret();
        if (name == "noFo")
            return fixed();
        if (name == "toolbar")
            return toolbar();
        if (name == "text")
            return textWindow();
        return nullptr;
    }
    // True only when the bar and all five other windows it can open are hidden; the forceFinish
    // cases poll this.
    bool allHidden() const
    {
        return mBar->isHidden() && caret()->isHidden() && fixed()->isHidden() && toolbar()->isHidden()
            && textWindow()->isHidden() && picker()->isHidden();
    }
    // Joins the texts of the bar's menu actions with commas, in menu order, so they can be
    // compared with a data row in one step.
    QString menuEntries() const
    {
        QStringList entries;
        for (QAction *action : mBar->findChild<QMenu *>()->actions())
            entries << action->text();
        return entries.join(',');
    }

private slots:
    // Builds the rig before fetching the bar singleton, and hooks the cursor source to mPointer
    // through a lambda that captures this.
    void initTestCase()
    {
        mRig = std::make_unique<VoiceRig>();
        CursorSource::setForTest([this] { return mPointer; });
        mBar = InputDialog::getInstance();
        // The bar's timed steps run on these intervals; the first case relies on toShow leaving
        // the bar hidden until a later tick.
        mBar->setIntervals({30, 100, 30});
    }

    // Clears the cursor hook first, because its lambda captures this, and only then drops the rig.
    void cleanupTestCase()
    {
        CursorSource::setForTest({});
        mRig.reset();
    }

    void init()
    {
        // The pointer is moved away first, because a pointer over the bar would keep it shown
        // through the toHide below.
        mPointer = kAway;
        VoiceRig::resetPreferences();
        // Empty focus sources undo the window name that toolbarOffered installs.
        WinUtils::getInstance()->setFocusSourceForTest({}, {});
        // Clears the over-main-window state that toolbarOffered sets through
        // onMouseEnterMainwindow.
        mBar->onMouseLeaveMainwindow();
        // Closes any reading left over from a case that clicked the toolbar's reading button.
        emit SpeechSynthesisUtils::getInstance()->speechSynthesisOver(); // no reading left over
        // Calls plain hide on every window, then toHide, so the bar's own state, such as the text
        // field's width and position, is reset as well.
        for (QWidget *window : std::initializer_list<QWidget *>{mBar, caret(), fixed(), toolbar(), textWindow(),
                                                                picker(), ChangeTranLanguageDialog::getInstance(),
                                                                ChangeTranMoreLanguageDialog::getInstance()})
            window->hide();
        mBar->toHide();
        // A close-view poll an earlier case started would hide the bar this one shows.
        mBar->presenter()->findChild<QTimer *>("mTimerCloseTranslateView")->stop();
        // Runs the handlers that the resets above queued before the case starts.
        QCoreApplication::processEvents();
    }

    // Drops the mouse that a forceFinish row may have connected; this runs after every case.
    void cleanup() { mRig->disconnectMouse(); }

    void bar_shownAtTheBottomRight()
    {
        mBar->toShow();
        QVERIFY(mBar->isHidden()); // 30 ms later
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isVisible(), kWait);
        // The bar sits 2 px in from the screen's right and bottom edges: an 840 x 54 window placed
        // at width - 842, height - 56.
        const QRect screen = WinUtils::getInstance()->getScreen();
        QCOMPARE(mBar->geometry(), QRect(screen.width() - 842, screen.height() - 56, 840, 54));
        QCOMPARE(mBar->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(mBar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(w("mFrame")->geometry(), QRect(0, 0, 840, 54));
        QCOMPARE(w("gridFrame1")->geometry(), QRect(458, 0, 102, 54));
        QCOMPARE(w("mInputImageMic")->geometry(), QRect(8, 7, 36, 42));
        QCOMPARE(w("mLabelChangeLanguage")->geometry(), QRect(60, 5, 36, 46));
        QCOMPARE(w("mTextInputOut")->geometry(), QRect(560, 0, 280, 56));
        QVERIFY(w<QLineEdit>("mTextInputOut")->isReadOnly());
        QCOMPARE(mBar->getVolumeSample(), 40);

        // A language and a text are set only so the screenshot shows a filled bar.
        mBar->setTextLanguageText(QStringLiteral("普通话"));
        mBar->setContent(QStringLiteral("正在返回桌面..."));
        QVERIFY(velmora_test::saveScreenshot(mBar, "InputDialog-bar"));
        // Style 1 paints the field in the failure colour, which the test detects in the field's
        // stylesheet.
        mBar->setVoiceSearchViewStyle(1);
        mBar->setContent(QString());
        QVERIFY(w("mTextInputOut")->styleSheet().contains("#FF9966"));
        QVERIFY(velmora_test::saveScreenshot(mBar, "InputDialog-failure"));
        mBar->toShow(); // back to the normal look
        QVERIFY(!w("mTextInputOut")->styleSheet().contains("#FF9966"));
        mBar->setVoiceSearchViewStyle(7); // nothing
        QVERIFY(!w("mTextInputOut")->styleSheet().contains("#FF9966"));
    }

    void textWidth_data()
    {
        QTest::addColumn<int>("advance"); // the text's width in the field's font, at least
        QTest::addColumn<bool>("widens");
        // The row names give the range in which the field follows the text: between 260 and 716
        // px. For a 300 px text the field grows to at least 320 px, the text plus a 20 px margin.
        QTest::newRow("300 px: the field follows") << 300 << true;
        QTest::newRow("wider than 716 px: the field keeps its width") << 720 << false;
        QTest::newRow("narrower than 260 px: nothing changes") << 100 << false;
    }

    void textWidth()
    {
        QFETCH(int, advance);
        QFETCH(bool, widens);
        showBar();
        auto *field = w<QLineEdit>("mTextInputOut");
        const QString text = textOfWidth(advance);
        // The expected field width is the text advance plus 20. For an advance of 300 the field
        // becomes 320 px wide, starts at x = 520, and the language frame moves left by 40 to x =
        // 418.
        const int width = field->fontMetrics().horizontalAdvance(text) + 20;
        mBar->setContent(text);
        if (widens) {
            QTRY_COMPARE_WITH_TIMEOUT(field->geometry(), QRect(840 - width, 0, width, 56), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(w("gridFrame1")->x(), 458 - (width - 280), kWait);
        } else {
            QCoreApplication::processEvents(); // the queued width handler
            QCOMPARE(field->geometry(), QRect(560, 0, 280, 56));
        }
        QVERIFY(velmora_test::saveScreenshot(mBar, widens ? "InputDialog-wide" : "InputDialog-narrow"));

        // An empty text clears the field and keeps its width; toHide puts it back.
        const QRect grown = field->geometry();
        mBar->setContent(QString());
        QCoreApplication::processEvents();
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->geometry(), grown);
        // toHide restores the geometry at once, with no wait, while clearing the text did not.
        mBar->toHide();
        QCOMPARE(field->geometry(), QRect(560, 0, 280, 56));
        QCOMPARE(w("gridFrame1")->pos(), QPoint(458, 0));
    }

    void toShow_stopsTheWidening()
    {
        showBar();
        auto *field = w<QLineEdit>("mTextInputOut");
        // A 600 px text lies inside the widening range, so an animation starts.
        const QString text = textOfWidth(600);
        mBar->setContent(text); // about 300 px more: a widening of 1.5 s
        // The test waits until the animation has moved the field, so that toShow is seen stopping
        // a widening that is still running.
        QTRY_VERIFY(field->width() > 280);
        mBar->toShow();
        QCOMPARE(field->geometry(), QRect(560, 0, 280, 56));
        QTest::qWait(200); // the widening would go on moving the field
        QCOMPARE(field->geometry(), QRect(560, 0, 280, 56));
        QCOMPARE(w("gridFrame1")->pos(), QPoint(458, 0));
    }

    // The field's width follows the text the bar shows now: a text cleared,
    // or one set before the bar is shown again, no longer widens it.
    void fieldWidthAtTheNextCommand_data()
    {
        QTest::addColumn<QString>("steps"); // "long"/"short": setContent, "clear", "show", "settle"
        QTest::addColumn<bool>("wide");     // the field ends as wide as the long text
        QTest::newRow("a command after a long answer opens at 280 px")
            << "long settle clear show settle short settle" << false;
        QTest::newRow("a long text cleared before the field measured it") << "show long clear settle" << false;
        QTest::newRow("a long text set just before the bar shows again") << "long show settle" << false;
        QTest::newRow("a long text after the bar shows widens it") << "show long settle" << true;
    }

    void fieldWidthAtTheNextCommand()
    {
        QFETCH(QString, steps);
        QFETCH(bool, wide);
        showBar();
        auto *field = w<QLineEdit>("mTextInputOut");
        auto *widening = mBar->findChild<QParallelAnimationGroup *>();
        // 440 px lies inside the widening range, so this text widens the field whenever the bar
        // measures it while shown.
        const QString longText = textOfWidth(440);
        // Each word of the row runs in order. "settle" processes queued events and waits for the
        // widening group to stop, so the final geometry is checked at rest.
        for (const QString &step : steps.split(' ')) {
            if (step == "long") {
                mBar->setContent(longText);
            } else if (step == "short") {
                mBar->setContent(QStringLiteral("打开"));
            } else if (step == "clear") {
                mBar->clearContent();
            } else if (step == "show") {
                mBar->toShow();
            } else {
                QCoreApplication::processEvents(); // the queued width handler
                QTRY_COMPARE_WITH_TIMEOUT(widening->state(), QAbstractAnimation::Stopped, kWait);
            }
        }
        // A wide end means the field holds the long text plus the 20 px margin: an advance of 440
        // gives a 460 px field at x = 380. Otherwise the field is the default 280 px at x = 560.
        const int width = wide ? field->fontMetrics().horizontalAdvance(longText) + 20 : 280;
        QCOMPARE(field->geometry(), QRect(840 - width, 0, width, 56));
    }

    // The bar draws its language frame and text field only: the rest of the
    // strip is no part of it, for the pointer nor for clicks (its mask).
    void inputShape_isTheFrameAndTheField_data()
    {
        QTest::addColumn<int>("x"); // in the bar
        QTest::addColumn<bool>("over");
        // The x values sit around the mask edges: the frame starts at 458, so 457 is the last
        // pixel outside it, and 839 is the bar's last column.
        QTest::newRow("the undrawn strip") << 100 << false;
        QTest::newRow("the strip's last pixel") << 457 << false;
        QTest::newRow("the language frame") << 470 << true;
        QTest::newRow("the text field") << 700 << true;
        QTest::newRow("the right edge") << 839 << true;
    }

    void inputShape_isTheFrameAndTheField()
    {
        QFETCH(int, x);
        QFETCH(bool, over);
        showBar();
        // The mask is the frame's 102 px plus the field's 280 px, both 54 px high, and it is
        // compared within the bar's rectangle.
        const QRegion shape = QRegion(458, 0, 102, 54) | QRegion(560, 0, 280, 54);
        QCOMPARE(mBar->mask() & QRegion(mBar->rect()), shape);
        // y = 27 is the bar's mid-height.
        mPointer = mBar->geometry().topLeft() + QPoint(x, 27);
        QCOMPARE(mBar->isOnMouseEnter(), over);
        // The pointer over the bar keeps it through a toHide; over the strip it does not.
        mBar->toHide();
        QCOMPARE(mBar->isVisible(), over);
    }

    void inputShape_followsTheWidening()
    {
        showBar();
        auto *field = w<QLineEdit>("mTextInputOut");
        const QString text = textOfWidth(300);
        const int width = field->fontMetrics().horizontalAdvance(text) + 20;
        mBar->setContent(text);
        // Both rectangles move left by the growth, width - 280. For a 320 px field the frame spans
        // 418 to 520 and the field spans 520 to 840.
        const QRegion widened = QRegion(458 - (width - 280), 0, 102, 54) | QRegion(840 - width, 0, width, 54);
        QTRY_COMPARE_WITH_TIMEOUT(mBar->mask() & QRegion(mBar->rect()), widened, kWait);
        mPointer = mBar->geometry().topLeft() + QPoint(840 - width - 60, 27); // where the strip was
        QVERIFY(mBar->isOnMouseEnter());
        mPointer = kAway;
        // With the pointer away, toHide hides the bar, and showing it again brings back the
        // default mask.
        mBar->toHide();
        mBar->toShow();
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isVisible(), kWait);
        QCOMPARE(mBar->mask() & QRegion(mBar->rect()), QRegion(458, 0, 102, 54) | QRegion(560, 0, 280, 54));
    }

    void toHide_underThePointerKeepsTheBar()
    {
        showBar();
        // A text and the open picker let the test see what toHide keeps and what it clears while
        // the pointer is over the field.
        mBar->setContent("words");
        picker()->show();
        mPointer = mBar->geometry().topLeft() + w("mTextInputOut")->geometry().center();
        mBar->toHide();
        // Under the pointer, toHide keeps the bar and the picker but still empties the field.
        QVERIFY(mBar->isVisible());
        QVERIFY(picker()->isVisible());
        QCOMPARE(w<QLineEdit>("mTextInputOut")->text(), QString());

        // With the pointer away, the same call hides both the bar and the picker.
        mPointer = kAway;
        mBar->toHide();
        QVERIFY(mBar->isHidden());
        QVERIFY(picker()->isHidden());
    }

    void muteAndMicrophone()
    {
        const QString before = w("mInputImageMic")->styleSheet();
        mBar->setMuteVolume(); // hidden: nothing
        QCOMPARE(w("mInputImageMic")->styleSheet(), before);
        showBar();
        // Once the bar is shown, setMuteVolume sets the plain mic icon; setMicStatus(true) then
        // switches both mic images to the active icon.
        mBar->setMuteVolume();
        QVERIFY(w("mInputImageMic")->styleSheet().contains("voice_translation_to_word_mic.svg"));
        mBar->setMicStatus(true);
        QVERIFY(w("mInputImageMic")->styleSheet().contains("voice_translation_to_word_mic1.svg"));
        QVERIFY(w("mInputImageMic_0")->styleSheet().contains("voice_translation_to_word_mic1.svg"));
        // Level 8 selects the eighth meter picture; the meter reaches it through timed steps,
        // hence the QTRY.
        mBar->changeVolume(8);
        QTRY_VERIFY(w("mInputImageMic")->styleSheet().contains("voice_search_btn_mic_white8.svg"));
        // Level 0 ends with the mic image hidden once the meter has stepped down.
        mBar->changeVolume(0);
        QTRY_VERIFY(w("mInputImageMic")->isHidden());
        // The meter's steps rest once it reached its level.
        auto *steps = w("mInputImageMic")->findChild<QTimer *>("meterStep");
        QVERIFY(steps);
        QTRY_VERIFY(!steps->isActive());
    }

    void languageLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("Mandarin") << "普通话" << "voice_search_text_chinese.svg";
        QTest::newRow("English") << "英语" << "voice_search_text_english.svg";
        QTest::newRow("Cantonese") << "粤语" << "voice_search_text_cantonese.svg";
        QTest::newRow("Sichuanese") << "四川话" << "voice_search_text_chuan.svg";
        QTest::newRow("another name changes nothing") << "日语" << "voice_search_text_chuan.svg";
    }

    void languageLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, glyph);
        // An unknown name leaves the glyph as it was, so the case first sets Sichuanese to keep
        // the result independent of the previous row.
        if (name == QStringLiteral("日语"))
            mBar->setTextLanguageText(QStringLiteral("四川话"));
        mBar->setTextLanguageText(name);
        QVERIFY2(w("mLabelChangeLanguage")->styleSheet().contains(glyph),
                 qPrintable(w("mLabelChangeLanguage")->styleSheet()));
    }

    void menu_data()
    {
        QTest::addColumn<int>("keyType");
        QTest::addColumn<QString>("entries");
        // Two voice keys add the middle entry; a single key leaves only the first and last
        // entries.
        QTest::newRow("two voice keys") << 0 << "去除标点符号,支持单击模式,退出";
        QTest::newRow("a single voice key") << 1 << "去除标点符号,退出";
    }

    void menu()
    {
        QFETCH(int, keyType);
        QFETCH(QString, entries);
        // Preferences are set before the bar is shown, so the menu is built for this key type.
        VoiceRig::setPreferences([keyType](UserPreferences &p) { p.keyType = keyType; });
        showBar();
        // The menu opens relative to the pointer, so a fixed pointer place gives a known menu
        // position.
        mPointer = QPoint(400, 400);
        emit w("mFrame")->customContextMenuRequested(QPoint(10, 10));
        auto *menu = mBar->findChild<QMenu *>();
        QVERIFY(menu->isVisible());
        QCOMPARE(menuEntries(), entries);
        // With the pointer over the open menu, the bar reports the pointer as on its menu.
        mPointer = menu->geometry().center();
        QVERIFY(mBar->isMouseOnRightClickMenuView());

        // The first action starts with no icon and gains one once triggered, and at the same time
        // its setting becomes 1.
        QVERIFY(menu->actions().first()->icon().isNull());
        menu->actions().first()->trigger(); // 去除标点符号
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().isDelAllSign, 1);
        // Ticked with the popups' picture, which the resource tree holds.
        QVERIFY(!menu->actions().first()->icon().pixmap(16, 16).isNull());
        QVERIFY(mBar->isVisible()); // the bar stays
        menu->hide();

        mPointer = QPoint(400, 400);
        emit w("mFrame")->customContextMenuRequested(QPoint(10, 10));
        QCOMPARE(menuEntries(), entries); // rebuilt, not added to
        // Above and left of the pointer (checked on a second opening: the
        // offscreen platform shifts a window's very first showing by its frame).
        QCOMPARE(menu->pos(), QPoint(400 - menu->width(), 400 - menu->height() - 25));
        // The pointer is moved away before the last action is triggered, and that action leaves
        // the bar hidden.
        mPointer = kAway;
        menu->actions().last()->trigger(); // 退出
        QVERIFY(mBar->isHidden());
        menu->hide();
    }

    void searchLanguagePicker_hidesWhenLeftAlone()
    {
        showBar();
        auto *language = w<label>("mLabelChangeLanguage");
        // A press on the language label opens the picker 2 px above the language frame's top-left
        // corner, puts a language prompt in the field and shows the idle mic icon.
        emit language->signalsMousePress();
        QVERIFY(picker()->isVisible());
        const QPoint corner = w("gridFrame1")->mapToGlobal(QPoint(0, 0));
        QCOMPARE(picker()->pos(), QPoint(corner.x(), corner.y() - picker()->height() - 2));
        QCOMPARE(w<QLineEdit>("mTextInputOut")->text(), QStringLiteral("请选择语言!"));
        QVERIFY(w("mInputImageMic")->styleSheet().contains("voice_translation_to_word_mic.svg"));

        auto *timer = mBar->findChild<QTimer *>("mTimerHideSearchLanguage");
        // Leaving the label starts the hide timer. Entering the picker stops it, and leaving the
        // picker starts it again until the picker hides.
        emit language->signalsMouseLeave();
        QVERIFY(timer->isActive());
        emit picker()->signalsMouseEnter(); // back over the picker
        QVERIFY(!timer->isActive());
        emit picker()->signalsMouseLeave();
        QTRY_VERIFY_WITH_TIMEOUT(picker()->isHidden(), kWait);

        // A press with the picker up stops the session without moving it.
        emit language->signalsMousePress();
        // Moving the picker by 5 px makes any re-placement by the next press visible.
        picker()->move(picker()->pos() + QPoint(5, 0));
        const QPoint moved = picker()->pos();
        // The mic is marked active so the press can be seen resetting it to the idle icon.
        mBar->setMicStatus(true);
        emit language->signalsMousePress();
        QCOMPARE(picker()->pos(), moved);
        QVERIFY(w("mInputImageMic")->styleSheet().contains("voice_translation_to_word_mic.svg"));

        // The bar hidden by the time it fires: the picker stays.
        emit language->signalsMouseLeave();
        // The bar is hidden while the timer runs, and the timer then ends without hiding the
        // picker.
        mBar->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), kWait);
        QVERIFY(picker()->isVisible());
    }

    void voiceTranslationText_data()
    {
        QTest::addColumn<bool>("caretShown");
        QTest::addColumn<bool>("fixedShown");
        QTest::newRow("none shown") << false << false;
        QTest::newRow("caret popup only") << true << false;
        QTest::newRow("fixed popup only") << false << true;
        QTest::newRow("both") << true << true;
    }

    // Slots 50 to 54: each operation reaches the shown popups only.
    void voiceTranslationText()
    {
        QFETCH(bool, caretShown);
        QFETCH(bool, fixedShown);
        // Both popups are emptied, then shown or hidden according to the row.
        caret()->clearText();
        fixed()->clearText();
        caret()->setVisible(caretShown);
        fixed()->setVisible(fixedShown);

        // Both popups empty: the shown one answers; with none shown the answer is false.
        QCOMPARE(mBar->isVoiceTranslateTextNull(), caretShown || fixedShown);
        // The source text reaches only the shown popups, so a hidden popup stays empty.
        mBar->setVoiceTranslateSourceText(QStringLiteral("源"));
        QCOMPARE(caret()->isVoiceTranslateTextNull(), !caretShown);
        QCOMPARE(fixed()->isVoiceTranslateTextNull(), !fixedShown);
        QCOMPARE(mBar->isVoiceTranslateTextNull(), false);

        // Clearing empties both popups, whether they are shown or not.
        mBar->clearTranslateContent();
        QVERIFY(caret()->isVoiceTranslateTextNull());
        QVERIFY(fixed()->isVoiceTranslateTextNull());
        QCOMPARE(mBar->isVoiceTranslateTextNull(), caretShown || fixedShown);

        // The fixed popup's answer comes first.
        if (caretShown && fixedShown) {
            caret()->setVoiceTranslateSourceText(QStringLiteral("只在这里"));
            QVERIFY(mBar->isVoiceTranslateTextNull());
        }
        // Inserting while the source is edited: the fixed popup only.
        caret()->clearText();
        // The fixed popup's source field is made editable so the insert path for editing applies,
        // and that path reaches the fixed popup alone; read-only is restored straight after, so
        // later steps see the normal state.
        auto *fixedSource = fixed()->findChild<QTextEdit *>("mTextTranslateSourceOut");
        fixedSource->setReadOnly(false);
        mBar->insertVoiceTranslateOnEditingSourceText(QStringLiteral("插入"));
        fixedSource->setReadOnly(true);
        QVERIFY(caret()->isVoiceTranslateTextNull());
        QCOMPARE(fixed()->isVoiceTranslateTextNull(), !fixedShown);
        caret()->clearText();
        fixed()->clearText();
    }

    void forceFinish_data()
    {
        QTest::addColumn<QString>("shown");   // windows shown before the press
        QTest::addColumn<QString>("pointer"); // where the pointer is: "away" or a window's place
        QTest::addColumn<QString>("state");   // "", "key" (a voice key held), "reading" (the toolbar reads)
        QTest::addColumn<bool>("hides");

        // The log line is written only when some window is shown. A pointer over a shown text
        // window, toolbar or open menu blocks the hide, and so do a held voice key and toolbar
        // reading; the places of hidden windows and of a closed menu do not count.
        QTest::newRow("everything hidden: nothing, not even the log line") << "" << "away" << "" << false;
        QTest::newRow("pointer over the hidden caret popup's last place: it does not count") << "bar noFo" << "fo"
                                                                                          << "" << true;
        QTest::newRow("hidden windows resting at (0,0), pointer at the top left") << "bar noFo" << "topLeft" << ""
                                                                                  << true;
        QTest::newRow("pointer over the text window") << "bar text" << "text" << "" << false;
        QTest::newRow("pointer over the toolbar") << "bar toolbar" << "toolbar" << "" << false;
        QTest::newRow("pointer over the open right-click menu") << "bar menu" << "menu" << "" << false;
        QTest::newRow("pointer where the closed menu was: it does not count") << "bar menu" << "closedMenu" << ""
                                                                             << true;
        QTest::newRow("a voice key held") << "bar noFo" << "away" << "key" << false;
        QTest::newRow("the toolbar reads aloud") << "bar toolbar" << "away" << "reading" << false;
        QTest::newRow("success: every shown window goes") << "bar noFo text toolbar" << "away" << "" << true;
    }

    void forceFinish()
    {
        QFETCH(QString, shown);
        QFETCH(QString, pointer);
        QFETCH(QString, state);
        QFETCH(bool, hides);

        // The windows get fixed places so that each pointer row lands on one window only.
        caret()->move(100, 100);
        textWindow()->move(200, 100);
        toolbar()->move(50, 400);
        QMenu *menu = mBar->findChild<QMenu *>();
        for (const QString &name : shown.split(' ', Qt::SkipEmptyParts)) {
            if (name == "bar") {
                showBar();
            } else if (name == "menu") {
                mPointer = QPoint(300, 590); // the menu opens clear of the other windows' places
                emit w("mFrame")->customContextMenuRequested(QPoint(10, 10));
            } else {
                windowNamed(name)->show();
            }
        }
        if (state == "key") {
            // A single voice key followed by a press of key 6 through the presenter leaves a voice
            // key held.
            VoiceRig::setPreferences([](UserPreferences &p) { p.keyType = 1; });
            QVERIFY(mRig->connectMouse());
            mBar->presenter()->onLongClickListener(6, 1);
            QVERIFY(mBar->presenter()->isVoiceKeyPressing());
        } else if (state == "reading") {
            // Clicking the reading button makes the toolbar read aloud.
            toolbar()->findChild<QPushButton *>("mButtonReading")->click();
            QVERIFY(toolbar()->isFollowSpeakPlaying());
        }
        if (pointer == "away") {
            mPointer = kAway;
        } else if (pointer == "topLeft") {
            // Where every window that was never shown rests.
            for (QWidget *window : std::initializer_list<QWidget *>{
                     caret(), textWindow(), toolbar(), picker(), ChangeTranLanguageDialog::getInstance(),
                     ChangeTranMoreLanguageDialog::getInstance()})
                window->move(0, 0);
            // (10, 10) falls inside every window that was just moved to the origin.
            mPointer = QPoint(10, 10);
        } else if (pointer == "menu" || pointer == "closedMenu") {
            mPointer = menu->geometry().center();
            if (pointer == "closedMenu")
                menu->hide();
        } else {
            mPointer = windowNamed(pointer)->geometry().center();
        }

        // Captures the log lines written during forceFinish.
        LogCapture log;
        mBar->forceFinish();
        // The first log line appears once when any window was shown and not at all when nothing
        // was shown; the second appears only when forceFinish goes on to hide.
        QCOMPARE(log.count("InputDialog::forceFinish()1"), shown.isEmpty() ? 0 : 1);
        QCOMPARE(log.count("========forceFinish: "), hides ? 1 : 0);
        if (hides) {
            mPointer = mBar->geometry().center() + QPoint(0, 200); // moved meanwhile, off the bar
            QTRY_VERIFY_WITH_TIMEOUT(allHidden(), kWait);
        }
        if (state == "key") {
            // Releasing key 6 and calling stopStatus end the held key, so the next case starts
            // with none.
            mBar->presenter()->onLongClickListener(6, 0);
            mBar->presenter()->stopStatus();
        }
        // The menu is hidden in every row, because the menu row leaves it open.
        menu->hide();
    }

    void toolbarOffered_data()
    {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<bool>("overMainWindow");
        QTest::addColumn<QString>("state"); // "", "reading", "fo", "noFo"
        QTest::addColumn<bool>("offered");

        QTest::newRow("another application, nothing going on") << "Terminal" << false << "" << true;
        // Each of these focused window names refuses the toolbar; the next two rows show that a
        // name is matched whole and case-sensitively.
        for (const char *excluded : {"XLMAIN", "bosa_sdm_XL9", "Net UI Tool Window", "Flash12", "illustrator", "Photoshop"})
            QTest::newRow(excluded) << excluded << false << "" << false;
        QTest::newRow("a name is compared whole") << "Photoshop 2024" << false << "" << true;
        QTest::newRow("and case-sensitively") << "photoshop" << false << "" << true;
        QTest::newRow("pointer over the main window") << "" << true << "" << false;
        QTest::newRow("the toolbar reads aloud") << "" << false << "reading" << false;
        QTest::newRow("a dictation popup shown") << "" << false << "noFo" << false;
        QTest::newRow("the caret popup shown") << "" << false << "fo" << false;
    }

    void toolbarOffered()
    {
        QFETCH(QString, windowName);
        QFETCH(bool, overMainWindow);
        QFETCH(QString, state);
        QFETCH(bool, offered);
        // The focus source reports this row's window name as the focused application.
        WinUtils::getInstance()->setFocusSourceForTest({}, [windowName] { return windowName; });
        if (overMainWindow)
            mBar->onMouseEnterMainwindow();
        if (state == "reading")
            toolbar()->findChild<QPushButton *>("mButtonReading")->click();
        else if (!state.isEmpty())
            windowNamed(state)->show();
        QCOMPARE(mBar->isShowPaddlewordsView(), offered);
    }

    void selectionFlag_alwaysFalse()
    {
        // isPaddleWords is false from the start and stays false after clearPaddleWordsStatus.
        QVERIFY(!mBar->isPaddleWords());
        mBar->clearPaddleWordsStatus();
        QVERIFY(!mBar->isPaddleWords());
    }
};

VELMORA_TEST(tst_InputDialog)
#include "tst_InputDialog.moc"
