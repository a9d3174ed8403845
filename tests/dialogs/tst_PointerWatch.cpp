#include "VelmoraTest.h"

#include "dialogs/PointerWatch.h"
#include "platform/CursorSource.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// The watch as pointer timelines: each poll takes the next position of the
// row ("o" outside, "i" inside, "e" on the window's edges, "r" one pixel right
// of it; a number repeats the letter). The row says after which poll the
// watch gave up, or 0 when it never did.
class tst_PointerWatch : public QObject
{
    Q_OBJECT

private:
    static QList<QPoint> positions(const QString &timeline, const QRect &window)
    {
        QList<QPoint> points;
        for (const QString &step : timeline.split(' ', Qt::SkipEmptyParts)) {
            const int count = step.chopped(1).isEmpty() ? 1 : step.chopped(1).toInt();
            QPoint point;
            switch (step.back().toLatin1()) {
            case 'o': point = window.topLeft() - QPoint(50, 50); break;
            case 'i': point = window.center(); break;
            case 'e': point = window.bottomRight(); break;
            case 'r': point = window.topRight() + QPoint(1, 0); break;
            }
            for (int i = 0; i < count; ++i)
                points << point;
        }
        return points;
    }

    // Runs events until the condition holds (at most 20 s). A loop of its own:
    // the pauses of QTRY would stretch every 1 ms poll.
    static void runUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }

private slots:
    void cleanup() { CursorSource::setForTest({}); }

    void timeline_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("timeline");
        QTest::addColumn<int>("awayAfter");
        QTest::newRow("fifty outside") << 50 << "50o" << 50;
        QTest::newRow("one inside starts the count again") << 50 << "49o i 50o" << 100;
        QTest::newRow("inside at the start") << 50 << "3i 50o" << 53;
        QTest::newRow("a corner counts as inside") << 50 << "49o e 50o" << 100;
        QTest::newRow("one pixel off the right edge is outside") << 50 << "49o r" << 50;
        QTest::newRow("inside the whole time") << 50 << "120i" << 0;
        QTest::newRow("selection toolbar's twenty-five") << 25 << "24o i 25o" << 50;
    }

    void timeline()
    {
        QFETCH(int, limit);
        QFETCH(QString, timeline);
        QFETCH(int, awayAfter);

        QWidget window;
        window.setGeometry(300, 200, 120, 80);
        const QList<QPoint> points = positions(timeline, window.geometry());
        int polls = 0;
        CursorSource::setForTest([&] { return points.value(polls++, window.geometry().center()); });

        PointerWatch watch(&window, limit);
        watch.setInterval(1);
        int pollsAtAway = 0;
        connect(&watch, &PointerWatch::signalPointerAway, this, [&] { pollsAtAway = polls; });
        QSignalSpy away(&watch, &PointerWatch::signalPointerAway);
        watch.start();

        runUntil([&] { return polls >= points.size() || !away.isEmpty(); });
        QCOMPARE(pollsAtAway, awayAfter);
        QCOMPARE(away.count(), awayAfter ? 1 : 0);
        if (awayAfter) {
            // It stops itself and starts the next watch from zero.
            QVERIFY(!watch.isActive());
            QCOMPARE(watch.outsideCount(), 0);
        }
    }

    // Stopping and starting again (a popup shown anew) keeps the count.
    void restartKeepsTheCount()
    {
        QWidget window;
        window.setGeometry(300, 200, 120, 80);
        int polls = 0;
        CursorSource::setForTest([&] {
            ++polls;
            return QPoint(0, 0);
        });
        PointerWatch watch(&window, 50);
        watch.setInterval(1);
        QSignalSpy away(&watch, &PointerWatch::signalPointerAway);
        watch.start();
        runUntil([&] { return watch.outsideCount() >= 30; });
        watch.stop();
        const int counted = watch.outsideCount();
        QVERIFY(counted < 50);
        polls = 0;
        watch.start();
        QVERIFY(away.wait(20000));
        QCOMPARE(polls, 50 - counted);
    }
};

VELMORA_TEST(tst_PointerWatch)
#include "tst_PointerWatch.moc"
