/*
 * Runs TextTranslateDialog against a loopback translation service. The service answers a text with
 * "T(text)" unless answers maps it to something else. The tests cover layout, placement, growth,
 * the status line, copying, editing, reading aloud, failure and closing. init builds a fresh
 * window for each test, stores language 4 and puts the selection toolbar at (200, 150);
 * CursorSource reports mPointer, which toolbarAt sets before showing and hiding the toolbar.
 * Widgets are found by object name through w. showTranslated sets the source and waits up to kWait
 * for the answer, and tick fires the copy hint timer's timeout by hand, so the hint's steps need
 * no real waiting.
 */
#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "Screenshots.h"
#include "dialogs/PointerWatch.h"
#include "platform/CursorSource.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/TextEdit.h"
#include "popups/TextTranslateDialog.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <memory>

using popup_test::child;
using popup_test::reportScreens;

namespace {
// The upper bound, in ms, for every QTRY that waits on the service.
constexpr int kWait = 10000;

// Builds count lines, "word 0" to "word count-1", joined by '\n' with no newline at the end. Three
// lines of "source" give "source 0\nsource 1\nsource 2".
QString lines(int count, const QString &word)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1 %2").arg(word).arg(i);
    return out.join('\n');
}
} // namespace

// The text translation window on the loopback translation service: layout,
// placement, growth, status line, copying, editing, reading aloud.
class tst_TextTranslateDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<popup_test::TranslationService> mService;
    std::unique_ptr<TextTranslateDialog> mWindow;
    QPoint mPointer;

    template <typename T>
    T *w(const char *name) const
    {
        // Looked up by object name on the current window, which is a fresh one from init in each
        // test.
        return child<T>(mWindow.get(), name);
    }
    QString status() const { return w<QLabel>("mLabelShow")->text(); }
    QString target() const { return w<QTextEdit>("mTextEditTarget")->toPlainText(); }
    // The selection toolbar's point, where the window opens.
    void toolbarAt(const QPoint &point)
    {
        mPointer = point;
        PaddleWordsDialog::getInstance()->startShow();
        PaddleWordsDialog::getInstance()->toHide();
    }
    // Shows a selection and waits for its translation.
    void showTranslated(const QString &text)
    {
        mWindow->setSourceText(text);
        // By default the expected answer is the service's "T(...)" wrapping of the text.
        QTRY_COMPARE_WITH_TIMEOUT(target(), mService->answers.value(text, "T(" + text + ")"), kWait);
    }
    // Invoking the signal directly runs whatever is connected to timeout once, whatever the
    // timer's interval and whether or not it is active.
    void tick() { QMetaObject::invokeMethod(mWindow->findChild<QTimer *>("mTimerCopyHint"), "timeout"); }

private slots:
    void initTestCase()
    {
        // Test mode sends the QStandardPaths writable locations into test directories, so the
        // stored preferences do not touch the user's own.
        QStandardPaths::setTestModeEnabled(true);
        mService = std::make_unique<popup_test::TranslationService>();
        QVERIFY(mService->start());
        // 5 s, half of kWait, so the client's own timeout falls inside the time a check waits.
        HttpManager::getInstance()->setTimeout(5000);
        // The lambda reads mPointer on each call, so toolbarAt can move the pointer at any time.
        CursorSource::setForTest([this] { return mPointer; });
    }

    void cleanupTestCase()
    {
        // The window is released before the service it sends requests to.
        mWindow.reset();
        CursorSource::setForTest({});
        mService.reset();
    }

    void init()
    {
        // Stored language 4 is requested as "en", as selection_shownAndTranslated checks.
        popup_test::changePreferences([](UserPreferences &p) { p.textTranslateLanguage = 4; });
        mService->answers.clear();
        // Normal serving and an empty request log, so each test counts only its own requests.
        mService->serve(FakeHttpServer::Mode::Normal);
        mService->server.clearRequests();
        mWindow = std::make_unique<TextTranslateDialog>();
        mWindow->setIntervals(60000, {50, 50, 50});
        toolbarAt(QPoint(200, 150));
    }

    void cleanup()
    {
        // Stops any reading aloud a test left running, so the shared speech instance is idle for
        // the next test.
        SpeechSynthesisUtils::getInstance()->stop();
        mWindow.reset();
    }

    void form_atRest()
    {
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(mWindow->isHidden());
        auto *combo = w<QComboBox>("mComboTextTranslateLanguage");
        // 29 languages, at indexes 0 to 28.
        QCOMPARE(combo->count(), 29);
        QCOMPARE(combo->itemText(0), QStringLiteral("中文(简体)"));
        QCOMPARE(combo->itemText(28), QStringLiteral("越南语"));
        QCOMPARE(combo->currentIndex(), 4); // the stored language, set by the presenter
        QCOMPARE(w<QPushButton>("mButtonEdit")->toolTip(), QStringLiteral("编辑原文"));
        QCOMPARE(w<QPushButton>("mButtonCopy")->toolTip(), QStringLiteral("复制译文"));
        QVERIFY(w<TextEdit>("mTextEditSource")->isReadOnly());
        QCOMPARE(w<QTextEdit>("mTextEditTarget")->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void selection_shownAndTranslated()
    {
        showTranslated("hello world");
        // 456 × 361 is the rest size that growth and placement also measure from.
        QCOMPARE(mWindow->size(), QSize(456, 361));
        QCOMPARE(w<QWidget>("Menu")->geometry(), QRect(0, 1, 456, 46));
        QCOMPARE(w<QWidget>("Bg")->geometry(), QRect(0, 46, 456, 315));
        QCOMPARE(w<QWidget>("mComboTextTranslateLanguage")->geometry(), QRect(150, 10, 170, 31));
        QCOMPARE(w<QWidget>("mTextEditSource")->geometry(), QRect(10, 57, 435, 90));
        QCOMPARE(w<QWidget>("mTextEditTarget")->geometry(), QRect(10, 190, 435, 90));
        QCOMPARE(w<QWidget>("mLabelShow")->geometry(), QRect(140, 10, 161, 25));
        QCOMPARE(w<QWidget>("mButtonFollowSpeak")->geometry(), QRect(410, 170, 30, 26));
        QVERIFY(w<QWidget>("mButtonFollowSpeak")->isVisible()); // English can be read aloud
        QCOMPARE(mService->requests().first().queryValue("from"), QString("auto"));
        QCOMPARE(mService->requests().first().queryValue("to"), QString("en"));
        QCOMPARE(status(), QString());
        QVERIFY(velmora_test::saveScreenshot(mWindow.get(), "TextTranslateDialog-translated"));
    }

    void textWithTags_shownAsTyped()
    {
        const QString text = QStringLiteral("<b>bold</b> &amp; <i>x</i>");
        showTranslated(text);
        // The source comes back exactly as it was set, tags and entities included.
        QCOMPARE(mWindow->getSourceText(), text);
        QCOMPARE(target(), "T(" + text + ")");
    }

    void placement_data()
    {
        QTest::addColumn<QList<QRect>>("screens"); // available areas, the primary's first; none: the desktop's
        QTest::addColumn<QPoint>("toolbar");
        QTest::addColumn<QPoint>("expected"); // (-1, -1): the screen's far corner minus the window
        QTest::newRow("near the top left: the window's own size") << QList<QRect>{} << QPoint(10, 10) << QPoint(456, 361);
        QTest::newRow("beyond the bottom right") << QList<QRect>{} << QPoint(5000, 5000) << QPoint(-1, -1);
        // Kept on the toolbar's screen, by the same rules from its edges.
        QTest::newRow("on a second monitor at the right")
            << QList<QRect>{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)} << QPoint(1500, 300)
            << QPoint(1280 + 456, 361);
        QTest::newRow("on the primary right of another monitor")
            << QList<QRect>{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)} << QPoint(1100, 500)
            << QPoint(1024 + 456, 800 - 361);
    }

    void placement()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, toolbar);
        QFETCH(QPoint, expected);
        reportScreens(screens);
        const auto desktops = qScopeGuard([] { reportScreens({}); });
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only the empty-screens row uses the marker. It becomes the real primary's available size
        // less the window's 456 × 361.
        if (expected == QPoint(-1, -1))
            expected = QPoint(screen.width() - 456, screen.height() - 361);
        toolbarAt(toolbar);
        mWindow->setSourceText("place");
        QCOMPARE(mWindow->pos(), expected);

        // A shown window keeps its place when its text changes.
        toolbarAt(QPoint(10, 10) + QPoint(1, 1));
        mWindow->setSourceText("again");
        QCOMPARE(mWindow->pos(), expected);
    }

    void growth_data()
    {
        QTest::addColumn<int>("sourceLines");
        QTest::addColumn<int>("targetLines");
        QTest::addColumn<QString>("source"); // "rest" 90 px, "document" its height, "capped" 134 px
        QTest::addColumn<QString>("target");

        // As the row names say, at 50 px of document height or less nothing resizes. If either
        // side is that short, both stay at rest, as "one short side holds both" shows.
        QTest::newRow("one line each: 50 px or less resizes nothing") << 1 << 1 << "rest" << "rest";
        QTest::newRow("three lines each follow their documents") << 3 << 3 << "document" << "document";
        QTest::newRow("a tall source is capped") << 8 << 3 << "capped" << "document";
        QTest::newRow("a tall translation is capped") << 3 << 8 << "document" << "capped";
        QTest::newRow("both tall") << 8 << 8 << "capped" << "capped";
        QTest::newRow("one short side holds both") << 3 << 1 << "rest" << "rest";
    }

    void growth()
    {
        QFETCH(int, sourceLines);
        QFETCH(int, targetLines);
        QFETCH(QString, source);
        QFETCH(QString, target);
        const QString text = lines(sourceLines, "source");
        mService->answers.insert(text, lines(targetLines, "target"));
        showTranslated(text);

        auto *sourceBox = w<QTextEdit>("mTextEditSource");
        auto *targetBox = w<QTextEdit>("mTextEditTarget");
        auto expected = [](const QString &kind, QTextEdit *box) {
            if (kind == "rest")
                return 90;
            if (kind == "capped")
                return 134;
            // Otherwise the box takes its document's height, cut to a whole pixel by int.
            return int(box->document()->size().height());
        };
        QTRY_COMPARE_WITH_TIMEOUT(sourceBox->height(), expected(source, sourceBox), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(targetBox->height(), expected(target, targetBox), kWait);
        // dS and dT are each box's growth over the rest height of 90. With both boxes capped at
        // 134 each grows 44, so the window is 361 + 88 = 449 high and the target box sits at y
        // 234, 134 high.
        const int dS = sourceBox->height() - 90;
        const int dT = targetBox->height() - 90;
        QTRY_COMPARE_WITH_TIMEOUT(mWindow->height(), 361 + dS + dT, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(targetBox->geometry(), QRect(10, 190 + dS, 435, 90 + dT), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w<QWidget>("line")->y(), 165 + dS, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w<QWidget>("mButtonFollowSpeak")->y(), 170 + dS, kWait);
        QCOMPARE(w<QWidget>("Bg")->height(), 315 + dS + dT);
        // Only a capped box scrolls; a box that fits its document never shows a scroll bar.
        QCOMPARE(sourceBox->verticalScrollBarPolicy(),
                 source == "capped" ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QCOMPARE(targetBox->verticalScrollBarPolicy(),
                 target == "capped" ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (sourceLines == 8 && targetLines == 8)
            QVERIFY(velmora_test::saveScreenshot(mWindow.get(), "TextTranslateDialog-grown"));

        // Shown anew, the window is back at rest.
        mWindow->toHide();
        // Hidden and then shown again with one short line, the window and both boxes go back to
        // their rest sizes.
        mWindow->setSourceText("x");
        QCOMPARE(mWindow->size(), QSize(456, 361));
        QCOMPARE(targetBox->geometry(), QRect(10, 190, 435, 90));
    }

    void copyButton_hintOnItsFirstTickClearedByItsSecond()
    {
        showTranslated("copy me");
        // The copy itself happens at once; only the hint waits for the timer.
        w<QPushButton>("mButtonCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("T(copy me)"));
        QCOMPARE(status(), QString());
        tick();
        QCOMPARE(status(), QStringLiteral("复制成功!"));
        tick();
        QCOMPARE(status(), QString());
        QVERIFY(!mWindow->findChild<QTimer *>("mTimerCopyHint")->isActive());

        // A second copy within the hint restarts the whole sequence.
        w<QPushButton>("mButtonCopy")->click();
        // The first tick after the second click shows the hint again rather than clearing it, so
        // that click restarted the sequence from its first tick.
        tick();
        w<QPushButton>("mButtonCopy")->click();
        tick();
        QCOMPARE(status(), QStringLiteral("复制成功!"));
        tick();
        QCOMPARE(status(), QString());
    }

    void copyButton_withoutTranslationDoesNothing()
    {
        // init shows no selection, so there is no translation to copy.
        QGuiApplication::clipboard()->setText("kept");
        w<QPushButton>("mButtonCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
        QVERIFY(!mWindow->findChild<QTimer *>("mTimerCopyHint")->isActive());
    }

    void targetMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("hint");
        QTest::newRow("select all and copy") << "全选并复制" << false << "T(menu)" << true;
        // Selecting positions 0 to 2 of "T(menu)" copies just "T(".
        QTest::newRow("copy of a selection") << "复制" << true << "T(" << true;
        QTest::newRow("copy without a selection: nothing copied, no hint") << "复制" << false << "kept" << false;
    }

    void targetMenu()
    {
        QFETCH(QString, entry);
        QFETCH(bool, selectFirst);
        QFETCH(QString, clipboard);
        QFETCH(bool, hint);
        showTranslated("menu");
        QGuiApplication::clipboard()->setText("kept");
        auto *targetBox = w<QTextEdit>("mTextEditTarget");
        if (selectFirst) {
            QTextCursor cursor = targetBox->textCursor();
            cursor.setPosition(0);
            cursor.setPosition(2, QTextCursor::KeepAnchor);
            targetBox->setTextCursor(cursor);
        }
        QStringList entries;
        // The menu runs modally inside the emit, so its entries can only be read and triggered
        // from a zero-delay timer that fires in the menu's own event loop. With no popup open the
        // lambda returns, entries stays empty and the comparison fails.
        QTimer::singleShot(0, [&entries, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                entries << action->text();
                if (action->text() == entry)
                    action->trigger();
            }
            menu->close();
        });
        // Emitting the signal stands in for a right click on the target box.
        emit targetBox->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(entries, (QStringList{"全选并复制", "复制"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(mWindow->findChild<QTimer *>("mTimerCopyHint")->isActive(), hint);
    }

    void editing_translatesAgainAfterTheLastEdit()
    {
        showTranslated("first");
        auto *source = w<TextEdit>("mTextEditSource");
        // A left click on the viewport makes the read-only source editable.
        QTest::mouseClick(source->viewport(), Qt::LeftButton);
        QVERIFY(!source->isReadOnly());
        source->setFocus();
        source->moveCursor(QTextCursor::End);
        QTest::keyClicks(source, "ab");
        QTest::keyClick(source, Qt::Key_Return); // swallowed
        QTest::keyClick(source, Qt::Key_Space);  // swallowed
        QCOMPARE(source->toPlainText(), QString("firstab"));
        // The translating hint shows as soon as the text changes, before any request is answered.
        QCOMPARE(status(), QStringLiteral("正在翻译中..."));
        QTRY_COMPARE_WITH_TIMEOUT(target(), QString("T(firstab)"), kWait);
        // Only the text after the last edit is requested; "first" came from showTranslated.
        QCOMPARE(mService->requestedTexts(), (QStringList{"first", "firstab"}));
        QCOMPARE(status(), QString());

        // Emptied, the source asks for nothing and the translating hint goes again.
        source->selectAll();
        // Emptying the source sends no request, but the hint still clears.
        QTest::keyClick(source, Qt::Key_Delete);
        QCOMPARE(status(), QStringLiteral("正在翻译中..."));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QString(), kWait);
        QCOMPARE(mService->requestedTexts(), (QStringList{"first", "firstab"}));

        // The copy button ends editing.
        w<QPushButton>("mButtonCopy")->click();
        QVERIFY(source->isReadOnly());
    }

    void editButton_focusesTheSourceAtItsEnd()
    {
        showTranslated("edit me");
        w<QPushButton>("mButtonEdit")->click();
        auto *source = w<TextEdit>("mTextEditSource");
        QVERIFY(!source->isReadOnly());
        // 7 is the length of "edit me", so the cursor stands at the end.
        QCOMPARE(source->textCursor().position(), 7);
    }

    void readingAloud_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("pieces");
        // Each piece holds at most 1024 UTF-16 units: 2500 splits into 1024 + 1024 + 452, and 2048
        // into exactly two full pieces.
        QTest::newRow("2500 units in three pieces") << 2500 << QList<int>{1024, 1024, 452};
        QTest::newRow("2048 units in two") << 2048 << QList<int>{1024, 1024};
    }

    void readingAloud()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, pieces);
        const QString text(length, 'r');
        mService->answers.insert("long", text);
        showTranslated("long");
        // The spy catches every request the click makes before click returns.
        QSignalSpy requests(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesis);
        w<QPushButton>("mButtonFollowSpeak")->click();
        QList<int> sizes;
        for (const QList<QVariant> &request : requests) {
            sizes << request.at(0).toString().size();
            // Every piece carries the same four further arguments after its text.
            QCOMPARE(request.mid(1), (QList<QVariant>{0, 5, 5, 5}));
        }
        QCOMPARE(sizes, pieces);
        QVERIFY(mWindow->isPlaying());

        // The end of the first clip already ends the window's reading.
        emit SpeechSynthesisUtils::getInstance()->speechSynthesisOver();
        QVERIFY(!mWindow->isPlaying());
    }

    void languageChange_hidesReadingAloudAndStopsIt()
    {
        showTranslated("speak");
        w<QPushButton>("mButtonFollowSpeak")->click();
        QVERIFY(mWindow->isPlaying());
        // Index 6 is requested as "jp". Reading stops, the read-aloud button hides and the choice
        // is stored.
        w<QComboBox>("mComboTextTranslateLanguage")->setCurrentIndex(6); // Japanese
        QVERIFY(!mWindow->isPlaying());
        QVERIFY(w<QWidget>("mButtonFollowSpeak")->isHidden());
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().textTranslateLanguage, 6);
        QCOMPARE(status(), QStringLiteral("正在翻译中..."));
        // The language change translates the current text again, so the service sees a second
        // request.
        QTRY_COMPARE_WITH_TIMEOUT(mService->requests().size(), 2, kWait);
        QCOMPARE(mService->requests().last().queryValue("to"), QString("jp"));
    }

    void failure_showsTheErrorInRed()
    {
        mService->answers.insert("bad", "error");
        mWindow->setSourceText("bad");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("翻译错误!"), kWait);
        // The error text is styled in the red #D80000.
        QVERIFY(w<QLabel>("mLabelShow")->styleSheet().contains("#D80000"));
        // The source text stays in place after a failed translation.
        QCOMPARE(mWindow->getSourceText(), QString("bad"));
    }

    void closeAndDrag()
    {
        showTranslated("close me");
        // Dragged by any point.
        const QPoint before = mWindow->pos();
        auto send = [this](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
            // Move events carry no button of their own but report the left button as held; the
            // local point is fixed at (5, 5).
            QMouseEvent event(type, QPointF(5, 5), QPointF(global), QPointF(global),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(mWindow.get(), &event);
        };
        const QPoint start = mWindow->mapToGlobal(QPoint(5, 5));
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(15, 10), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::NoButton);
        // The window moves by the pointer's whole travel from press to release, (30, 20), although
        // the last move reported only (15, 10).
        QCOMPARE(mWindow->pos(), before + QPoint(30, 20));

        w<QPushButton>("mButtonClose")->click();
        QVERIFY(mWindow->isHidden());
        // Closing hides the window and clears both the source and the translation.
        QVERIFY(mWindow->getSourceText().isEmpty());
        QVERIFY(target().isEmpty());
    }
};

VELMORA_TEST(tst_TextTranslateDialog)
#include "tst_TextTranslateDialog.moc"
