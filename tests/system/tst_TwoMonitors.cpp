#include "VelmoraTest.h"

#include "JsonEvents.h"
#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The real program on a desktop of two monitors side by side (Xorg with its
// dummy video driver, openbox), as a laptop with a monitor beside it: the
// fixed popup's first session shows at the primary's bottom right, and the
// low-battery popup wholly on the primary, whichever side it is on; with a
// scale factor per monitor, the windows keep their place and size there.
class tst_TwoMonitors : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;
    MakerPeers mPeers;

    // Saves a picture of the desktop as two-monitors-<name>.png, with what
    // lies on no monitor grey and the primary (the first) outlined.
    static bool save(QImage picture, const QList<QRect> &monitors, const QString &name)
    {
        QPainter painter(&picture);
        QRegion off(picture.rect());
        for (const QRect &monitor : monitors)
            off -= monitor;
        for (const QRect &r : off)
            painter.fillRect(r, QColor(0x55, 0x55, 0x55));
        painter.setPen(QPen(QColor(0x33, 0xcc, 0x33), 4));
        painter.drawRect(monitors.first().adjusted(2, 2, -2, -2));
        painter.end();
        return picture.save(velmora_test::screenshotDir() + QStringLiteral("/two-monitors-%1.png").arg(name));
    }

    // A window as Qt has it (in its units, painted at a device pixel ratio)
    // and as the X server has it.
    static QString describe(const QRect &qt, qreal ratio, const QRect &xServer)
    {
        return QStringLiteral("Qt (%1,%2 %3x%4) at %5x, X server (%6,%7 %8x%9)")
            .arg(qt.x())
            .arg(qt.y())
            .arg(qt.width())
            .arg(qt.height())
            .arg(ratio)
            .arg(xServer.x())
            .arg(xServer.y())
            .arg(xServer.width())
            .arg(xServer.height());
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        why = velmora_x11::XvfbServer::monitorsUnavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(mRoot.isValid());
        QString error;
        QVERIFY2(mPeers.start(mRoot.path(), &error), qPrintable(error));
    }

    void cleanupTestCase() { mPeers.stop(); }

    void popupsOnThePrimary_data()
    {
        QTest::addColumn<QList<QRect>>("monitors"); // the primary first
        QTest::newRow("the primary left of a smaller monitor")
            << QList<QRect>{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        QTest::newRow("the primary right of a smaller monitor")
            << QList<QRect>{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)};
    }

    void popupsOnThePrimary()
    {
        QFETCH(QList<QRect>, monitors);
        const QString dir = mRoot.filePath(QString::fromLatin1(QTest::currentDataTag()));
        XDesktop desktop;
        QString error;
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error, monitors), qPrintable(error));

        ProgramUnderTest::Setup setup;
        QVERIFY(setUpProgramWithMouse(&setup, dir, desktop.display(), mPeers));

        JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
        ProgramUnderTest program;
        QVERIFY2(program.start(setup, &error), qPrintable(error));
        const auto mouse = [&setup](const QByteArray &lines) { QVERIFY(tellMouse(setup, lines)); };
        const auto shownAt = [&events](const char *window, int from) {
            const QJsonObject e = events.find(QStringLiteral("shown"), JsonMatch::field(QStringLiteral("class"),
                                                                                           QString::fromLatin1(window)),
                                              from);
            return QRect(e.value("x").toInt(), e.value("y").toInt(), e.value("w").toInt(), e.value("h").toInt());
        };
        const int wait = 20000;
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("wait")) >= 0, wait);
        QVERIFY(events.find(QStringLiteral("wait")).value("reached").toBool());
        const QRect primary = monitors.first();

        // The first dictation: the popup at the primary's bottom right.
        int from = events.size();
        mouse("key 6 down\n");
        QTRY_VERIFY_WITH_TIMEOUT(!shownAt("NoFocusFollowDialog", from).isEmpty(), wait);
        QCOMPARE(shownAt("NoFocusFollowDialog", from),
                 QRect(primary.right() + 1 - 365, primary.bottom() + 1 - 230, 124, 131));
        QTest::qWait(300);
        QImage dictation = desktop.grabScreen();
        from = events.size();
        mouse("key 6 up\n");
        const auto popup = JsonMatch::field(QStringLiteral("class"), QStringLiteral("NoFocusFollowDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("hidden"), popup, from) >= 0, wait);

        // Low battery: the popup wholly on the primary, at its bottom right.
        from = events.size();
        mouse("battery 3900\ncharger off\nlowbat 1\n");
        QTRY_VERIFY_WITH_TIMEOUT(!shownAt("LowbatDialog", from).isEmpty(), wait);
        const QRect lowbat = shownAt("LowbatDialog", from);
        QCOMPARE(lowbat, QRect(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308));
        QTest::qWait(300);
        QImage battery = desktop.grabScreen();

        const QString tag = monitors.first().x() == 0 ? QStringLiteral("primary-left") : QStringLiteral("primary-right");
        QVERIFY(save(dictation, monitors, QStringLiteral("%1-dictation").arg(tag)));
        QVERIFY(save(battery, monitors, QStringLiteral("%1-lowbat").arg(tag)));

        program.kill();
        desktop.stop();
    }

    void factorPerMonitor_data()
    {
        QTest::addColumn<QList<QRect>>("monitors"); // in device pixels, the primary first
        QTest::addColumn<QList<int>>("factors");    // Qt's scale factor of each
        QTest::newRow("a 200 % primary right of a 100 % monitor")
            << QList<QRect>{QRect(1280, 0, 2560, 1600), QRect(0, 0, 1280, 800)} << QList<int>{2, 1};
        QTest::newRow("a 100 % primary right of a 200 % monitor")
            << QList<QRect>{QRect(2560, 0, 1280, 800), QRect(0, 0, 2560, 1600)} << QList<int>{1, 2};
    }

    // A scale factor per monitor (QT_SCREEN_SCALE_FACTORS), under a window
    // manager that frames each window at the corner of the desktop, which lies
    // on the other monitor, and moves it to its place only after a pause: Qt
    // sees the window there for a moment and rescales it for that monitor.
    // Each window keeps its place and its size on the primary, where it
    // shows, and paints at the primary's factor: two dictation sessions' popup,
    // the voice bar and the low-battery popup.
    void factorPerMonitor()
    {
        QFETCH(QList<QRect>, monitors);
        QFETCH(QList<int>, factors);
        const QString dir = mRoot.filePath(QString::fromLatin1(QTest::currentDataTag()));
        XDesktop desktop;
        desktop.useWindowManager(QStringLiteral(VELMORA_SLOW_FRAMING_WM), {QStringLiteral("300")});
        QString error;
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error, monitors), qPrintable(error));

        ProgramUnderTest::Setup setup;
        QVERIFY(setUpProgramWithMouse(&setup, dir, desktop.display(), mPeers));
        QString perMonitor;
        for (int i = 0; i < monitors.size(); ++i)
            perMonitor += QStringLiteral("DUMMY%1=%2;").arg(i).arg(factors.at(i));
        setup.extra.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), perMonitor);

        JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
        ProgramUnderTest program;
        QVERIFY2(program.start(setup, &error), qPrintable(error));
        const auto mouse = [&setup](const QByteArray &lines) { QVERIFY(tellMouse(setup, lines)); };
        const int wait = 20000;
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("wait")) >= 0, wait);
        QVERIFY(events.find(QStringLiteral("wait")).value("reached").toBool());

        // The primary in Qt's units: its corner is the same, its size divided.
        const int factor = factors.first();
        const QRect device = monitors.first();
        const QRect primary(device.topLeft(), device.size() / factor);
        const auto inDevicePixels = [&](const QRect &r) {
            return QRect((r.topLeft() - device.topLeft()) * factor + device.topLeft(), r.size() * factor);
        };
        // A window as the program has it and as the X server has it.
        int probes = 0;
        const auto seen = [&](const QString &window) {
            const QString id = QString::number(++probes);
            mouse(QStringLiteral("probe %1 %2\n").arg(id, window).toUtf8());
            const auto byId = JsonMatch::field(QStringLiteral("id"), id);
            if (!QTest::qWaitFor([&] { return events.indexOf(QStringLiteral("probe"), byId) >= 0; }, wait))
                return QStringLiteral("no answer");
            const QJsonObject answer = events.find(QStringLiteral("probe"), byId);
            QRect xServer;
            for (const XDesktop::Window &client : desktop.clients()) {
                if (client.viewable && QString::number(client.id) == answer.value("xid").toString())
                    xServer = client.frame;
            }
            return describe(QRect(answer.value("x").toInt(), answer.value("y").toInt(), answer.value("w").toInt(),
                                  answer.value("h").toInt()),
                            answer.value("ratio").toDouble(), xServer);
        };
        const auto expected = [&](const QRect &r) { return describe(r, factor, inDevicePixels(r)); };
        const auto shown = [&](const QString &window, int from) {
            return events.indexOf(QStringLiteral("shown"), JsonMatch::field(QStringLiteral("name"), window), from) >= 0;
        };
        const QString tag = factor == 2 ? QStringLiteral("200-primary") : QStringLiteral("100-primary");

        // Two dictation sessions: the popup at the primary's bottom right.
        const QRect popup(primary.right() + 1 - 365, primary.bottom() + 1 - 230, 124, 131);
        for (int session = 1; session <= 2; ++session) {
            const int from = events.size();
            const int relayFrom = mPeers.relay.events().size();
            mouse("key 6 down\n");
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("NoFocusFollowDialog"), from), wait);
            QTRY_COMPARE_WITH_TIMEOUT(seen("NoFocusFollowDialog"), expected(popup), wait);
            if (session == 2)
                QVERIFY(save(desktop.grabScreen(), monitors, tag + QStringLiteral("-dictation")));
            mouse("key 6 up\n");
            const auto hidden = JsonMatch::field(QStringLiteral("name"), QStringLiteral("NoFocusFollowDialog"));
            QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("hidden"), hidden, from) >= 0, wait);
            // The next press once the session has ended with the relay, at a user's pace.
            QTRY_VERIFY_WITH_TIMEOUT(mPeers.relay.events().indexOf(QStringLiteral("end-ack"), {}, relayFrom) >= 0,
                                     wait);
        }

        // The voice bar, 2 px in from the primary's bottom right corner.
        int from = events.size();
        const int relayFrom = mPeers.relay.events().size();
        mouse("key 5 down\n");
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("InputDialog"), from), wait);
        const QRect bar(primary.right() - 1 - 840, primary.bottom() - 1 - 54, 840, 54);
        QTRY_COMPARE_WITH_TIMEOUT(seen("InputDialog"), expected(bar), wait);
        QVERIFY(save(desktop.grabScreen(), monitors, tag + QStringLiteral("-voice-bar")));
        mouse("key 5 up\n");
        QTRY_VERIFY_WITH_TIMEOUT(mPeers.relay.events().indexOf(QStringLiteral("end-ack"), {}, relayFrom) >= 0, wait);

        // Low battery: the popup at the primary's bottom right.
        from = events.size();
        mouse("battery 3900\ncharger off\nlowbat 1\n");
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("LowbatDialog"), from), wait);
        const QRect lowbat(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308);
        QTRY_COMPARE_WITH_TIMEOUT(seen("LowbatDialog"), expected(lowbat), wait);
        QVERIFY(save(desktop.grabScreen(), monitors, tag + QStringLiteral("-lowbat")));

        program.kill();
        desktop.stop();
    }
};

VELMORA_TEST(tst_TwoMonitors)
#include "tst_TwoMonitors.moc"
