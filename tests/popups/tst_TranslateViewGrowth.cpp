#include "VelmoraTest.h"

#include "popups/TextEdit.h"
#include "popups/TranslateViewGrowth.h"

#include <QAnimationDriver>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>

namespace {

// The fixed popup's result page in the automatic-send layout, as plain widgets.
struct Page
{
    QWidget window;
    QWidget *stack, *view, *shadow, *layout, *panel, *line, *targetLanguage, *hint, *speak, *send, *sendLine, *sendMode;
    TextEdit *source, *target;
    std::unique_ptr<TranslateViewGrowth> growth;

    explicit Page(TranslateViewGrowth::Placement placement = TranslateViewGrowth::GrowDown,
                  QPoint at = QPoint(100, 100))
    {
        window.setGeometry(QRect(at, QSize(360, 160)));
        const auto make = [](QWidget *parent, QRect geometry) {
            auto *w = new QWidget(parent);
            w->setGeometry(geometry);
            return w;
        };
        stack = make(&window, {0, 0, 360, 160});
        view = make(stack, {0, 0, 360, 160});
        shadow = make(view, {0, 0, 360, 160});
        layout = make(shadow, {0, 0, 360, 160});
        panel = make(layout, {0, 60, 360, 100});
        source = new TextEdit(layout);
        source->setGeometry(39, 66, 320, 28);
        line = make(layout, {0, 96, 360, 6});
        targetLanguage = make(layout, {8, 108, 30, 30});
        target = new TextEdit(layout);
        target->setGeometry(39, 108, 320, 28);
        hint = make(layout, {20, 138, 70, 15});
        speak = make(layout, {322, 106, 30, 26});
        send = make(layout, {120, 144, 78, 30});
        sendLine = make(layout, {0, 138, 360, 6});
        sendMode = make(layout, {204, 144, 42, 30});
        growth.reset(new TranslateViewGrowth({&window, stack, view, shadow, layout, panel, source, line, targetLanguage,
                                              target, hint, speak, send, sendLine, sendMode},
                                             placement));
    }

    static QString lines(int count)
    {
        QStringList text;
        for (int i = 0; i < count; ++i)
            text << QString("line %1").arg(i);
        return text.join('\n');
    }
};

// Qt's animations stepped by the test, so many milliseconds at a time.
class SteppedAnimationDriver : public QAnimationDriver
{
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }
    qint64 elapsed() const override { return mNow; }
    void step(int ms)
    {
        // Animations just started join the timer (two queued calls), at the
        // time it has now.
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            advance();
        }
        mNow += ms;
        advance();
    }

private:
    qint64 mNow = 0;
};

} // namespace

// Growth of the translation page with its text: the boxes follow their
// documents up to 134 px, everything below moves with them.
class tst_TranslateViewGrowth : public QObject
{
    Q_OBJECT

private slots:
    void sourceGrowsOneLine()
    {
        Page page;
        page.growth->setChangeTranslateView(56, 28); // dS 28, dT 0
        QTRY_COMPARE(page.window.geometry(), QRect(100, 100, 360, 188));
        for (QWidget *frame : {page.stack, page.view, page.shadow, page.layout})
            QCOMPARE(frame->height(), 188);
        QCOMPARE(page.panel->geometry(), QRect(0, 60, 360, 128));
        QCOMPARE(page.source->geometry(), QRect(39, 66, 320, 56));
        QCOMPARE(page.line->geometry(), QRect(0, 124, 360, 6));
        QCOMPARE(page.targetLanguage->geometry(), QRect(8, 136, 30, 30));
        QCOMPARE(page.target->geometry(), QRect(39, 136, 320, 28));
        QCOMPARE(page.hint->geometry(), QRect(20, 166, 70, 15));
        QCOMPARE(page.speak->geometry(), QRect(322, 134, 30, 26));
        QCOMPARE(page.send->geometry(), QRect(120, 172, 78, 30));
        QCOMPARE(page.sendLine->geometry(), QRect(0, 166, 360, 6));
        QCOMPARE(page.sendMode->geometry(), QRect(204, 172, 42, 30));
    }

    void bothBoxesChange()
    {
        Page page;
        page.growth->setChangeTranslateView(20, 60); // dS -8, dT 32
        QTRY_COMPARE(page.target->geometry(), QRect(39, 100, 320, 60));
        QCOMPARE(page.source->geometry(), QRect(39, 66, 320, 20));
        QCOMPARE(page.window.height(), 184);
        QCOMPARE(page.speak->y(), 98);
        QCOMPARE(page.hint->y(), 162);
    }

    void boxesFollowTheirDocuments_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("tall");
        QTest::newRow("one line") << 1 << false;
        QTest::newRow("three lines") << 3 << false;
        QTest::newRow("twenty lines") << 20 << true;
    }

    void boxesFollowTheirDocuments()
    {
        QFETCH(int, lines);
        QFETCH(bool, tall);
        Page page;
        page.window.show();
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QString("line %1").arg(i);
        page.source->setPlainText(text.join('\n'));
        page.target->setPlainText("x");
        page.growth->textChange();
        const int hS = int(page.source->document()->size().height());
        QCOMPARE(hS >= TranslateViewGrowth::kTallDocument, tall);
        const int expected = tall ? TranslateViewGrowth::kTallBoxHeight : hS;
        QTRY_COMPARE(page.source->height(), expected);
        QCOMPARE(page.source->verticalScrollBarPolicy(), tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int hT = int(page.target->document()->size().height());
        QTRY_COMPARE(page.target->geometry(), QRect(39, 108 + expected - 28, 320, hT));
        QCOMPARE(page.window.height(), 160 + expected - 28 + hT - 28);
        if (tall) {
            // Further content only moves the scroll range; the box is kept at its end.
            page.source->append("one more");
            page.growth->textChange();
            QTRY_COMPARE(page.source->height(), TranslateViewGrowth::kTallBoxHeight);
            QCOMPARE(page.source->verticalScrollBar()->value(), page.source->verticalScrollBar()->maximum());
        }
    }

    // The fixed popup's place on an 800 x 600 screen (the offscreen platform's):
    // a popup that grows past the bottom of the available area moves up by as much.
    void staysOnScreen_data()
    {
        QTest::addColumn<int>("sourceLines");
        QTest::addColumn<int>("targetLines");
        QTest::addColumn<bool>("movesUp");
        QTest::newRow("10-line source and translation") << 10 << 10 << true;
        QTest::newRow("one-line translation under a 10-line source") << 10 << 1 << true;
        QTest::newRow("room below: it grows down") << 2 << 1 << false;
    }

    void staysOnScreen()
    {
        QFETCH(int, sourceLines);
        QFETCH(int, targetLines);
        QFETCH(bool, movesUp);
        Page page(TranslateViewGrowth::KeepOnScreen, QPoint(435, 370));
        const QRect area = page.window.screen()->availableGeometry();
        QCOMPARE(area, QRect(0, 0, 800, 600));
        page.window.show();
        page.source->setPlainText(Page::lines(sourceLines));
        page.target->setPlainText(Page::lines(targetLines));
        page.growth->textChange();
        const auto boxHeight = [](TextEdit *box) {
            const int h = int(box->document()->size().height());
            return h < TranslateViewGrowth::kTallDocument ? h : TranslateViewGrowth::kTallBoxHeight;
        };
        const int height = 160 + boxHeight(page.source) - 28 + boxHeight(page.target) - 28;
        const int y = movesUp ? 600 - height : 370;
        QTRY_COMPARE(page.window.geometry(), QRect(435, y, 360, height));
        QCOMPARE(page.window.geometry().bottom() == area.bottom(), movesUp);
        if (sourceLines == 10)
            QCOMPARE(page.source->height(), TranslateViewGrowth::kTallBoxHeight);
        if (targetLines == 10)
            QCOMPARE(page.target->height(), TranslateViewGrowth::kTallBoxHeight);
        // Everything inside follows as it does for a popup that grows down.
        QCOMPARE(page.hint->y(), 138 + height - 160);
    }

    // A growth begun while another is under way ends where the texts want
    // the page: halfway up, a window that keeps on screen is a pixel taller
    // than its boxes have grown, and that pixel must not stay.
    void growthBegunHalfwayEndsAtTheTexts()
    {
        SteppedAnimationDriver driver;
        Page page(TranslateViewGrowth::KeepOnScreen, QPoint(435, 370));
        page.window.show();
        page.growth->setChangeTranslateView(134, 28); // the source first
        driver.step(100);
        QVERIFY(page.window.height() > 160 && page.window.height() < 266);
        page.growth->setChangeTranslateView(134, 134); // then its translation
        driver.step(100);
        page.growth->setChangeTranslateView(134, 134); // a change that keeps both heights
        driver.step(5000);
        QCOMPARE(page.window.geometry(), QRect(435, 600 - 372, 360, 372));
        QCOMPARE(page.layout->height(), 372);
        QCOMPARE(page.source->geometry(), QRect(39, 66, 320, 134));
        QCOMPARE(page.target->geometry(), QRect(39, 108 + 106, 320, 134));
        QCOMPARE(page.send->y(), 144 + 212);
    }

    // The move up is worked out from where the window was put each time:
    // as its texts get shorter, it goes back down.
    void movesUpFromWhereItWasPut()
    {
        Page page(TranslateViewGrowth::KeepOnScreen, QPoint(435, 370));
        page.window.show();
        page.growth->setChangeTranslateView(134, 134);
        QTRY_COMPARE(page.window.geometry(), QRect(435, 600 - 372, 360, 372));
        page.growth->setChangeTranslateView(134, 28);
        QTRY_COMPARE(page.window.geometry(), QRect(435, 600 - 266, 360, 266));
        page.growth->setChangeTranslateView(56, 28);
        QTRY_COMPARE(page.window.geometry(), QRect(435, 370, 360, 188));
    }

    void emptyBoxesLeaveTheLayout()
    {
        Page page;
        page.source->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page.growth->textChange();
        QTest::qWait(50);
        QCOMPARE(page.source->height(), 28);
        QCOMPARE(page.window.height(), 160);
        QCOMPARE(page.source->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
};

VELMORA_TEST(tst_TranslateViewGrowth)
#include "tst_TranslateViewGrowth.moc"
