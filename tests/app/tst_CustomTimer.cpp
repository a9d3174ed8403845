#include "VelmoraTest.h"

#include "app/CustomTimer.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QtTest>

class tst_CustomTimer : public QObject
{
    Q_OBJECT

private slots:
    void firstCallAtOnceThenRepeats()
    {
        QAtomicInt calls;
        // A long pause: the first call must not wait for it.
        CustomTimer timer(60000, [&calls] { calls.fetchAndAddRelaxed(1); });
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(calls.loadRelaxed(), 1, 20000);
        QVERIFY(timer.isActive());
        timer.stopAndWait(); // cuts the pause short
        QVERIFY(!timer.isActive());
        QCOMPARE(calls.loadRelaxed(), 1);
    }

    void zeroIntervalCallsBackToBack()
    {
        QAtomicInt calls;
        CustomTimer timer(0, [&calls] { calls.fetchAndAddRelaxed(1); });
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(calls.loadRelaxed() >= 100, 20000);
        timer.stopAndWait();
        const int atStop = calls.loadRelaxed();
        QTest::qWait(20);
        QCOMPARE(calls.loadRelaxed(), atStop);
    }

    void singleShotCallsOnce()
    {
        QAtomicInt calls;
        CustomTimer timer(0, [&calls] { calls.fetchAndAddRelaxed(1); });
        timer.setSingleShot(true);
        timer.start();
        QVERIFY(timer.wait(20000));
        QCOMPARE(calls.loadRelaxed(), 1);
        QVERIFY(!timer.isActive());
    }

    void stopDuringCallLetsItFinishAndMakesNoMore()
    {
        QSemaphore entered, release;
        QAtomicInt calls, finished;
        CustomTimer timer(0, [&] {
            calls.fetchAndAddRelaxed(1);
            entered.release();
            release.acquire();
            finished.fetchAndAddRelaxed(1);
        });
        timer.start();
        QVERIFY(entered.tryAcquire(1, 20000));
        timer.stop();
        release.release();
        QVERIFY(timer.wait(20000));
        QCOMPARE(calls.loadRelaxed(), 1);
        QCOMPARE(finished.loadRelaxed(), 1);
    }

    void restartAfterStop()
    {
        QAtomicInt calls;
        CustomTimer timer(60000, [&calls] { calls.fetchAndAddRelaxed(1); });
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(calls.loadRelaxed(), 1, 20000);
        timer.stopAndWait();
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(calls.loadRelaxed(), 2, 20000);
    } // the destructor stops and waits

    void stopAllEndsEveryTimer()
    {
        QAtomicInt calls;
        CustomTimer a(1, [&calls] { calls.fetchAndAddRelaxed(1); });
        CustomTimer b(60000, [&calls] { calls.fetchAndAddRelaxed(1); });
        a.start();
        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(calls.loadRelaxed() >= 2, 20000);
        CustomTimer::stopAll();
        QVERIFY(!a.isActive());
        QVERIFY(!b.isActive());
    }
};

VELMORA_TEST(tst_CustomTimer)
#include "tst_CustomTimer.moc"
