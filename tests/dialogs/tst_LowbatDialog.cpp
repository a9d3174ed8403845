/*
 * Tests the low-battery popup: the presenter's frame animation through a view that records each
 * frame, which frame timer each page starts, the no-longer-remind button, the popup's place on
 * screen and its slide away when the pointer stays outside. Timers are found by object name and
 * stepped by hand where frame counts matter. The edge slide is shortened to 40 ms for the whole
 * case and restored at its end. The pointer position comes from CursorSource, set per test and
 * cleared after each one. Pages 0 to 3 are low battery, power shortage, shut down and charging, as
 * the data rows name them.
 */
#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/LowBatView.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/LowbatPresenter.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/TopEdgeSlide.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Keeps each frame number the presenter draws, one list per animation; it reports itself hidden
// and ignores toShow.
class RecordingLowBatView : public LowBatView
{
public:
    bool IsHidden() override { return true; }
    void toShow() override {}
    void setLowbatAnimationImage(int frame) override { lowbat << frame; }
    void setMinLowbatAnimationImage(int frame) override { minLowbat << frame; }

    QList<int> lowbat;
    QList<int> minLowbat;
};

// Renders frames as "1,2,3" for comparison with the data rows.
QString joined(const QList<int> &numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(',');
}

} // namespace

// The low-battery popup: its frame counts, which timers each page runs, the
// no-longer-remind button, where it shows and how it sinks away.
class tst_LowbatDialog : public QObject
{
    Q_OBJECT

private:
    // Returns null when the owner has no timer of that name, which the tests check with QVERIFY or
    // would dereference.
    static QTimer *frameTimer(QObject *owner, const char *name)
    {
        return owner->findChild<QTimer *>(QString::fromLatin1(name));
    }

private slots:
    // A 40 ms slide keeps the sinking test short.
    void initTestCase() { TopEdgeSlide::setDurationForTest(40); }
    void cleanupTestCase() { TopEdgeSlide::setDurationForTest(TopEdgeSlide::DefaultDurationMs); }
    // The pointer lambdas capture a local dialog by reference, so the source is cleared before
    // that dialog is gone.
    void cleanup() { CursorSource::setForTest({}); }

    // Steps: "start", "stop" or "tickN" (N frame-timer timeouts); the row
    // gives the last frames drawn.
    void frames_data()
    {
        QTest::addColumn<bool>("powerShortage");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("lastFrames");
        // start draws nothing and the Nth tick draws frame N. Tick 153 draws 153, and ticks 154
        // and 155 wrap to 1 and 2.
        QTest::newRow("low battery wraps after 153") << false << "start tick155" << "152,153,1,2";
        QTest::newRow("power shortage wraps after 109") << true << "start tick111" << "108,109,1,2";
        // A second start resets the count: after 1, 2, 3 the next tick draws 1 again.
        QTest::newRow("start while running begins at 1") << false << "start tick3 start tick1" << "1,2,3,1";
        // stop resets too: after 1, 2 the next tick draws 1.
        QTest::newRow("stop sets the frame back") << true << "start tick2 stop tick1" << "1,2,1";
    }

    void frames()
    {
        QFETCH(bool, powerShortage);
        QFETCH(QString, steps);
        QFETCH(QString, lastFrames);

        RecordingLowBatView view;
        LowbatPresenter presenter(&view);
        QTimer *timer = frameTimer(&presenter, powerShortage ? "minLowbatFrameTimer" : "lowbatFrameTimer");
        QVERIFY(timer);
        // Both animations step every 40 ms.
        QCOMPARE(timer->interval(), 40);
        for (const QString &step : steps.split(' ')) {
            if (step == "start") {
                powerShortage ? presenter.startMinLowbatAnimation() : presenter.startLowbatAnimation();
                QVERIFY(timer->isActive());
            } else if (step == "stop") {
                powerShortage ? presenter.stopMinLowbatAnimation() : presenter.stopLowbatAnimation();
                QVERIFY(!timer->isActive());
            } else {
                timer->stop(); // the test steps the frames itself
                // mid(4) strips "tick", so "tick155" emits 155 timeouts.
                for (int i = step.mid(4).toInt(); i > 0; --i)
                    QMetaObject::invokeMethod(timer, "timeout");
            }
        }
        const QList<int> &drawn = powerShortage ? view.minLowbat : view.lowbat;
        // Compares the last (commas + 1) frames; "152,153,1,2" has three commas, so the last four
        // are compared.
        QCOMPARE(joined(drawn.mid(drawn.size() - lastFrames.count(',') - 1)), lastFrames);
        // The other animation must draw nothing.
        QVERIFY((powerShortage ? view.lowbat : view.minLowbat).isEmpty());
    }

    void timersPerPage_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<bool>("lowbatRuns");
        QTest::addColumn<bool>("minLowbatRuns");
        QTest::addColumn<bool>("buttonShown");
        // Pages are shown in order. Only the last decides the visible page, but earlier ones can
        // leave timers running.
        QTest::newRow("low battery") << QList<int>{0} << true << false << true;
        QTest::newRow("power shortage") << QList<int>{0, 1} << false << true << true;
        // Page 0 after page 1 starts the low-battery timer without stopping the power-shortage
        // one.
        QTest::newRow("low battery after power shortage") << QList<int>{1, 0} << true << true << true;
        // Pages 2 and 3 stop both animations and hide the button.
        QTest::newRow("shut down") << QList<int>{0, 1, 2} << false << false << false;
        QTest::newRow("charging") << QList<int>{1, 0, 3} << false << false << false;
    }

    void timersPerPage()
    {
        QFETCH(QList<int>, pages);
        QFETCH(bool, lowbatRuns);
        QFETCH(bool, minLowbatRuns);
        QFETCH(bool, buttonShown);

        LowbatDialog dialog;
        // Keeps the pointer on the dialog so the pointer watch does not start sinking it.
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        for (int page : pages)
            dialog.changeView(page);
        QCOMPARE(dialog.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), pages.last());
        QCOMPARE(frameTimer(&dialog, "lowbatFrameTimer")->isActive(), lowbatRuns);
        QCOMPARE(frameTimer(&dialog, "minLowbatFrameTimer")->isActive(), minLowbatRuns);
        QCOMPARE(dialog.findChild<QPushButton *>("mButtonNoLongerRemind")->isVisible(), buttonShown);
        // The pointer watch runs whichever page is shown.
        QVERIFY(dialog.findChild<PointerWatch *>()->isActive());
    }

    void noLongerRemind_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("lowbatSignals");
        QTest::addColumn<int>("minLowbatSignals");
        QTest::addColumn<bool>("lowbatRuns");
        QTest::addColumn<bool>("minLowbatRuns");
        // Page 0 after page 1 leaves the power-shortage timer running.
        QTest::newRow("low battery") << QList<int>{1, 0} << 1 << 0 << false << true;
        QTest::newRow("power shortage") << QList<int>{1} << 0 << 1 << false << false;
    }

    void noLongerRemind()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, lowbatSignals);
        QFETCH(int, minLowbatSignals);
        QFETCH(bool, lowbatRuns);
        QFETCH(bool, minLowbatRuns);

        LowbatDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        QSignalSpy lowbat(&dialog, &LowbatDialog::signalLowbatNoLongerRemind);
        QSignalSpy minLowbat(&dialog, &LowbatDialog::signalMinLowbatNoLongerRemind);
        for (int page : pages)
            dialog.changeView(page);
        QVERIFY(dialog.isVisible());
        // The click sends the signal of the shown page and stops only that page's timer.
        QTest::mouseClick(dialog.findChild<QPushButton *>("mButtonNoLongerRemind"), Qt::LeftButton);
        QCOMPARE(lowbat.count(), lowbatSignals);
        QCOMPARE(minLowbat.count(), minLowbatSignals);
        QCOMPARE(frameTimer(&dialog, "lowbatFrameTimer")->isActive(), lowbatRuns);
        QCOMPARE(frameTimer(&dialog, "minLowbatFrameTimer")->isActive(), minLowbatRuns);
        // Hidden at once, without sinking.
        QVERIFY(dialog.isHidden());
        // The height is still ShownHeight, so no slide began.
        QCOMPARE(dialog.height(), LowbatDialog::ShownHeight);
    }

    // Each page as shown: its place at the bottom right (from the size of the
    // available area) and the sizes toShow sets.
    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("0 low battery") << 0;
        QTest::newRow("1 power shortage") << 1;
        QTest::newRow("2 shut down") << 2;
        QTest::newRow("3 charging") << 3;
    }

    void pages()
    {
        QFETCH(int, page);
        LowbatDialog dialog;
        const QRect area = WinUtils::getInstance()->getScreen();
        // Before it is shown, the top-left sits 282 and 294 in from the bottom-right of the area,
        // the stacked widget's size.
        QCOMPARE(dialog.pos(), QPoint(area.width() - 282, area.height() - 294));
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));

        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.changeView(page);
        QVERIFY(dialog.isVisible());
        // Once shown, the window is 298 by 308, 16 and 14 larger, and it moved up and left so its
        // bottom-right corner stays at the area's corner.
        QCOMPARE(dialog.geometry(), QRect(area.width() - 298, area.height() - 308, 298, 308));
        QCOMPARE(dialog.findChild<QStackedWidget *>("stackedWidget")->geometry(), QRect(0, 0, 282, 294));
        QCOMPARE(dialog.findChild<QPushButton *>("mButtonNoLongerRemind")->geometry(), QRect(156, 0, 126, 114));
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("lowbat-%1").arg(page)));
    }

    // With the pointer away, the popup sinks to zero height after fifty polls
    // and hides; pages 0 and 1 say so just before hiding.
    void sinksAwayWithThePointerOutside_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("lowbatAutoHides");
        QTest::addColumn<int>("minLowbatAutoHides");
        QTest::newRow("low battery") << 0 << 1 << 0;
        QTest::newRow("power shortage") << 1 << 0 << 1;
        QTest::newRow("shut down") << 2 << 0 << 0;
        QTest::newRow("charging") << 3 << 0 << 0;
    }

    void sinksAwayWithThePointerOutside()
    {
        QFETCH(int, page);
        QFETCH(int, lowbatAutoHides);
        QFETCH(int, minLowbatAutoHides);

        LowbatDialog dialog;
        auto *watch = dialog.findChild<PointerWatch *>();
        QVERIFY(watch);
        // The watch gives up after 50 polls with the pointer outside.
        QCOMPARE(watch->limit(), 50);
        // Polling every 2 ms makes those 50 polls take about 100 ms.
        watch->setInterval(2);
        // A point outside the dialog on every page.
        CursorSource::setForTest([] { return QPoint(-500, -500); });
        QVector<bool> visibleAtSignal;
        // Notes visibility at each auto-hide signal, which shows the signal comes while the dialog
        // is still shown.
        auto note = [&] { visibleAtSignal << dialog.isVisible(); };
        connect(&dialog, &LowbatDialog::signalLowbatViewAutoHide, this, note);
        connect(&dialog, &LowbatDialog::signalMinLowbatViewAutoHide, this, note);
        QSignalSpy lowbat(&dialog, &LowbatDialog::signalLowbatViewAutoHide);
        QSignalSpy minLowbat(&dialog, &LowbatDialog::signalMinLowbatViewAutoHide);

        dialog.changeView(page);
        const QRect shown = dialog.geometry();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 20000);
        // Sunk to zero height with its top at the old bottom edge, y = bottom() + 1.
        QCOMPARE(dialog.geometry(), QRect(shown.x(), shown.bottom() + 1, 298, 0));
        QCOMPARE(lowbat.count(), lowbatAutoHides);
        QCOMPARE(minLowbat.count(), minLowbatAutoHides);
        // One true per signal; pages 2 and 3 send none, so the vector is empty.
        QCOMPARE(visibleAtSignal, QVector<bool>(lowbatAutoHides + minLowbatAutoHides, true));

        // Shown again, it has its full size back.
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        // With the pointer back on it, the shown-again dialog stays up and must regain its first
        // geometry.
        dialog.changeView(page);
        QCOMPARE(dialog.geometry(), shown);
    }
};

VELMORA_TEST(tst_LowbatDialog)
#include "tst_LowbatDialog.moc"
