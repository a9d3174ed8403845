#include "VelmoraTest.h"

#include "platform/SleepNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class tst_SleepNotification : public QObject
{
    Q_OBJECT

private:
    QProcess mBusDaemon;
    QString mBusAddress;

    static void sendPrepareForSleep(QDBusConnection &bus, bool start)
    {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                          QStringLiteral("org.freedesktop.login1.Manager"),
                                                          QStringLiteral("PrepareForSleep"));
        message << start;
        QVERIFY(bus.send(message));
    }

    // A call through the bus; signals sent before it have been delivered once it returns.
    static void roundTrip(QDBusConnection &bus)
    {
        QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("GetId"));
        QCOMPARE(bus.call(ping).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
    }

private slots:
    void cleanupTestCase()
    {
        if (mBusDaemon.state() != QProcess::NotRunning) {
            mBusDaemon.kill();
            mBusDaemon.waitForFinished(5000);
        }
    }

    void handlerDirections_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("sleeps");
        QTest::addColumn<int>("wakes");
        QTest::newRow("about to sleep") << true << 1 << 0;
        QTest::newRow("woken up") << false << 0 << 1;
    }

    void handlerDirections()
    {
        QFETCH(bool, start);
        QFETCH(int, sleeps);
        QFETCH(int, wakes);
        SleepNotification notification(QDBusConnection(QStringLiteral("no such bus")));
        QSignalSpy sleepSpy(&notification, &SleepNotification::signalSleepApp);
        QSignalSpy wakeSpy(&notification, &SleepNotification::signalWakeApp);
        notification.onPrepareForSleep(start);
        QCOMPARE(sleepSpy.count(), sleeps);
        QCOMPARE(wakeSpy.count(), wakes);
    }

    void noBusMeansNoSignalsAndNoError()
    {
        SleepNotification notification(QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(!notification.isListening());
    }

    // The whole path over a private bus: a peer that owns logind's name sends
    // PrepareForSleep(true) then (false); after destruction nothing arrives.
    void logindSignalsOverABus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed; the bus path is not exercised");
        mBusDaemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(mBusDaemon.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(mBusDaemon.canReadLine(), 10000);
        mBusAddress = QString::fromUtf8(mBusDaemon.readLine()).trimmed();
        QVERIFY(!mBusAddress.isEmpty());

        QDBusConnection listener = QDBusConnection::connectToBus(mBusAddress, QStringLiteral("listener"));
        QDBusConnection logind = QDBusConnection::connectToBus(mBusAddress, QStringLiteral("logind"));
        QVERIFY(listener.isConnected());
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        auto *notification = new SleepNotification(listener);
        QVERIFY(notification->isListening());
        QStringList order;
        connect(notification, &SleepNotification::signalSleepApp, [&order] { order << "sleep"; });
        connect(notification, &SleepNotification::signalWakeApp, [&order] { order << "wake"; });

        sendPrepareForSleep(logind, true);
        QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"sleep"}), 10000);
        sendPrepareForSleep(logind, false);
        QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"sleep", "wake"}), 10000);

        // Another peer without logind's name is not listened to.
        QDBusConnection stranger = QDBusConnection::connectToBus(mBusAddress, QStringLiteral("stranger"));
        sendPrepareForSleep(stranger, true);
        roundTrip(stranger);
        roundTrip(listener);
        QCOMPARE(order, QStringList({"sleep", "wake"}));

        delete notification;
        sendPrepareForSleep(logind, true);
        sendPrepareForSleep(logind, false);
        roundTrip(logind);
        roundTrip(listener);
        QCOMPARE(order, QStringList({"sleep", "wake"}));

        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    }
};

VELMORA_TEST(tst_SleepNotification)
#include "tst_SleepNotification.moc"
