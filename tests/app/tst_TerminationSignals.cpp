#include "VelmoraTest.h"

#include "app/TerminationSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

// Termination signals reach the program as a Qt signal on its event loop; the
// watcher hands back the signals' earlier actions when it goes.
class tst_TerminationSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalArrivesThroughTheEventLoop_data();
    void signalArrivesThroughTheEventLoop();
    void oneWatcherPerProcess();
};

void tst_TerminationSignals::signalArrivesThroughTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_TerminationSignals::signalArrivesThroughTheEventLoop()
{
    QFETCH(int, signalNumber);
    struct sigaction before = {};
    sigaction(signalNumber, nullptr, &before);
    {
        TerminationSignals watcher;
        QVERIFY(watcher.isWatching());
        QSignalSpy received(&watcher, &TerminationSignals::received);
        QCOMPARE(raise(signalNumber), 0);
        // Nothing runs in the handler itself.
        QCOMPARE(received.count(), 0);
        QVERIFY(received.wait(10000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toInt(), signalNumber);

        // A second signal of the kind would end the process the default way.
        struct sigaction now = {};
        sigaction(signalNumber, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_DFL);
    }
    struct sigaction after = {};
    sigaction(signalNumber, nullptr, &after);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void tst_TerminationSignals::oneWatcherPerProcess()
{
    TerminationSignals first;
    TerminationSignals second;
    QVERIFY(first.isWatching());
    QVERIFY(!second.isWatching());
    QSignalSpy received(&first, &TerminationSignals::received);
    QCOMPARE(raise(SIGHUP), 0);
    QVERIFY(received.wait(10000));
}

VELMORA_TEST(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"
