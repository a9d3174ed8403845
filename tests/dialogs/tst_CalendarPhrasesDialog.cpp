/*
 * Tests the daily phrase dialog by pinning the clock and the pointer, calling showContent, and
 * then reading the stacked page, the text boxes, the anchors and the window geometry. Each test
 * builds a fresh dialog. Rising and sinking are timed by TopEdgeSlide and PointerWatch, so tests
 * that wait for the dialog to be up use QTRY with a long timeout. The pointer is pinned to the
 * dialog's centre whenever a test needs the dialog to stay up.
 */
#include "VelmoraTest.h"
#include "DocumentAnchors.h"
#include "Screenshots.h"

#include "app/Clock.h"
#include "dialogs/CalendarPhrasesDialog.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/TopEdgeSlide.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Builds a phrase with a default https link, so callers that pass only content still get a link.
CalendarPhrases phrase(const QString &content, const QString &link = QStringLiteral("https://velmora.example/day"))
{
    CalendarPhrases phrases;
    phrases.content = content;
    phrases.link = link;
    return phrases;
}

} // namespace

// The daily phrase: its page by the hour, the phrase as a link or as text,
// paragraphs, and how it rises and sinks.
class tst_CalendarPhrasesDialog : public QObject
{
    Q_OBJECT

private:
    static void setHour(int hour, int minute)
    {
        // The date is fixed and only the time varies, so the page depends only on hour and minute.
        Clock::setForTest([hour, minute] { return QDateTime(QDate(2024, 5, 20), QTime(hour, minute)); });
    }

    static QTextBrowser *box(CalendarPhrasesDialog &dialog, int page)
    {
        // Text box object names count from 1, so page 0 maps to "mTextContent_1" and page 4 to
        // "mTextContent_5".
        return dialog.findChild<QTextBrowser *>(QStringLiteral("mTextContent_%1").arg(page + 1));
    }

    static int page(CalendarPhrasesDialog &dialog)
    {
        return dialog.findChild<QStackedWidget *>("mStackedWidget")->currentIndex();
    }

    static QRect risen()
    {
        const QRect area = WinUtils::getInstance()->getScreen();
        // A 384×384 square whose right and bottom edges sit 2 pixels inside the screen area: x =
        // width-386 ends at width-2.
        return QRect(area.width() - 386, area.height() - 386, 384, 384);
    }

private slots:
    // Shortens each slide to 60 ms for this test case only, and cleanupTestCase restores the
    // default.
    void initTestCase() { TopEdgeSlide::setDurationForTest(60); }
    void cleanupTestCase() { TopEdgeSlide::setDurationForTest(TopEdgeSlide::DefaultDurationMs); }
    // 9:00 falls in the 6:00–10:59 range, so tests that do not set their own hour read box 0.
    void init() { setHour(9, 0); }
    void cleanup()
    {
        // Empty functions are passed after every test, so a test's pinned time or cursor does not
        // carry into the next one.
        Clock::setForTest({});
        CursorSource::setForTest({});
    }

    void pageByHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("page");
        // Rows sit on both sides of each boundary: 6:00–10:59 is page 0, 11:00–12:59 is page 1,
        // 13:00–17:59 is page 2, 18:00–21:59 is page 3, and 22:00–5:59 wraps to page 4.
        QTest::newRow("0:00") << 0 << 0 << 4;
        QTest::newRow("5:59") << 5 << 59 << 4;
        QTest::newRow("6:00") << 6 << 0 << 0;
        QTest::newRow("10:59") << 10 << 59 << 0;
        QTest::newRow("11:00") << 11 << 0 << 1;
        QTest::newRow("12:59") << 12 << 59 << 1;
        QTest::newRow("13:00") << 13 << 0 << 2;
        QTest::newRow("17:59") << 17 << 59 << 2;
        QTest::newRow("18:00") << 18 << 0 << 3;
        QTest::newRow("21:59") << 21 << 59 << 3;
        QTest::newRow("22:00") << 22 << 0 << 4;
        QTest::newRow("23:59") << 23 << 59 << 4;
    }

    void pageByHour()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, page);
        setHour(hour, minute);
        CalendarPhrasesDialog dialog;
        // Keeping the pointer on the dialog keeps the watch from sinking it while the test reads
        // it.
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.showContent(phrase(QStringLiteral("路虽远，行则将至")));
        QCOMPARE(this->page(dialog), page);
        // Only the current page's box receives the phrase, and the other four stay empty.
        for (int other = 0; other < 5; ++other)
            QCOMPARE(box(dialog, other)->toPlainText().isEmpty(), other != page);
    }

    // The phrase and its address come from the server: the content is always
    // text, and only an http or https address makes it a link.
    void contentAndLink_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isLink");
        QTest::newRow("http") << "今天也要加油" << "http://velmora.example/a" << true;
        QTest::newRow("https") << "今天也要加油" << "https://velmora.example/a?b=1&c=2" << true;
        QTest::newRow("percent signs in the address") << "百分号" << "https://velmora.example/a%2Fb%1" << true;
        QTest::newRow("quote in the address") << "引号" << "https://velmora.example/\"onmouseover=\"x" << true;
        QTest::newRow("markup in the content") << "<b>粗体</b> & <img src=x>" << "https://velmora.example/" << true;
        QTest::newRow("javascript address") << "点我" << "javascript:alert(1)" << false;
        QTest::newRow("file address") << "点我" << "file:///etc/passwd" << false;
        QTest::newRow("no address") << "只有文字 <i>斜体</i>" << "" << false;
    }

    void contentAndLink()
    {
        QFETCH(QString, content);
        QFETCH(QString, link);
        QFETCH(bool, isLink);
        CalendarPhrasesDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.showContent(phrase(content, link));
        QTextBrowser *text = box(dialog, 0);
        QVERIFY(text->openExternalLinks());
        // The plain text must equal the content exactly, so markup in it shows as characters and
        // is not rendered.
        QCOMPARE(text->toPlainText(), content);
        // Each accepted address must come back as the only anchor, unchanged down to percent signs
        // and quotes.
        QCOMPARE(documentAnchors(*text->document()), isLink ? QStringList{link} : QStringList{});
    }

    void twoPhrasesMakeTwoParagraphs()
    {
        CalendarPhrasesDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.showContent(phrase(QStringLiteral("第一句")));
        // The dialog must be fully up before the second phrase, to show that a new phrase does not
        // restart the slide.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
        // 10:30 is still page 0, so both phrases go into the same box.
        setHour(10, 30);
        dialog.showContent(phrase(QStringLiteral("第二句"), QStringLiteral("https://velmora.example/2")));
        QCOMPARE(box(dialog, 0)->document()->blockCount(), 2);
        // The two phrases are separate blocks, so toPlainText joins them with a newline.
        QCOMPARE(box(dialog, 0)->toPlainText(), QStringLiteral("第一句\n第二句"));
        QCOMPARE(documentAnchors(*box(dialog, 0)->document()),
                 (QStringList{"https://velmora.example/day", "https://velmora.example/2"}));
        // A phrase while it is up leaves it where it is.
        QTest::qWait(TopEdgeSlide::durationMs() * 3);
        QCOMPARE(dialog.geometry(), risen());
    }

    void emptyContentShowsNothing()
    {
        CalendarPhrasesDialog dialog;
        // No cursor is pinned, because an empty phrase must not show the dialog at all.
        dialog.showContent(phrase(QString()));
        QVERIFY(dialog.isHidden());
        for (int page = 0; page < 5; ++page)
            QVERIFY(box(dialog, page)->toPlainText().isEmpty());
        QCOMPARE(dialog.height(), 0);
    }

    // Rises from zero height on its bottom line, watches only once it is up,
    // sinks after fifty polls with the pointer away; the close button sinks it at once.
    void risesAndSinks_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("pointer away") << false;
        QTest::newRow("close button") << true;
    }

    void risesAndSinks()
    {
        QFETCH(bool, byCloseButton);
        CalendarPhrasesDialog dialog;
        const QRect area = WinUtils::getInstance()->getScreen();
        // The lowered state is zero height on the same bottom line as risen(): height-2.
        const QRect down(area.width() - 386, area.height() - 2, 384, 0);
        QCOMPARE(dialog.geometry(), down);
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        auto *watch = dialog.findChild<PointerWatch *>();
        // With a 2 ms interval, fifty polls take roughly 100 ms.
        watch->setInterval(2);
        CursorSource::setForTest([&] { return byCloseButton ? dialog.geometry().center() : QPoint(-100, -100); });

        dialog.showContent(phrase(QStringLiteral("千里之行，始于足下")));
        // The watch starts only after the rise completes, so it is still inactive straight after
        // showContent.
        QVERIFY(!watch->isActive());
        if (byCloseButton) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
            auto *close = dialog.findChild<QPushButton *>("mButtonClose");
            QCOMPARE(close->geometry(), QRect(350, 10, 20, 20));
            // (360, 20) is the centre of the close button's rectangle, so the click lands on the
            // button and not on a child above it.
            QCOMPARE(dialog.childAt(360, 20), close);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 10000);
        // After sinking, the dialog is back at the zero-height rectangle it started from.
        QCOMPARE(dialog.geometry(), down);
    }

    void pages_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("page");
        QTest::newRow("0 morning") << 8 << 0;
        QTest::newRow("1 noon") << 12 << 1;
        QTest::newRow("2 afternoon") << 15 << 2;
        QTest::newRow("3 evening") << 19 << 3;
        QTest::newRow("4 night") << 23 << 4;
    }

    void pages()
    {
        QFETCH(int, hour);
        QFETCH(int, page);
        setHour(hour, 0);
        CalendarPhrasesDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.showContent(phrase(QStringLiteral("不积跬步，无以至千里")));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
        QCOMPARE(this->page(dialog), page);
        // Indexed by page; pages 0 and 4 share the same box rectangle.
        const QRect boxes[] = {{18, 180, 351, 171}, {18, 150, 351, 190}, {18, 175, 351, 145}, {18, 159, 351, 161}, {18, 180, 351, 171}};
        QCOMPARE(box(dialog, page)->geometry(), boxes[page]);
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("calendar-%1").arg(page)));
    }
};

VELMORA_TEST(tst_CalendarPhrasesDialog)
#include "tst_CalendarPhrasesDialog.moc"
