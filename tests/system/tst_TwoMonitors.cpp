#include "VelmoraTest.h"

#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWait = ProgramWithMouse::kWait;

// A window as Qt has it (in its units, painted at a device pixel ratio) and
// as the X server has it.
QString describe(const QRect &qt, qreal ratio, const QRect &xServer)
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

QRect rectOf(const QJsonObject &place)
{
    return QRect(place.value("x").toInt(), place.value("y").toInt(), place.value("w").toInt(),
                 place.value("h").toInt());
}

// A desktop of monitors with a scale factor each, under the slow framing
// window manager, with the primary's geometry in Qt's units and in device
// pixels.
struct MixedFactors {
    QList<QRect> monitors; // in device pixels, the primary first
    QList<int> factors;
    XDesktop desktop;

    int factor() const { return factors.first(); }
    QRect device() const { return monitors.first(); }
    // The primary in Qt's units: its corner is the same, its size divided.
    QRect primary() const { return QRect(device().topLeft(), device().size() / factor()); }
    QPoint inDevicePixels(const QPoint &p) const { return (p - device().topLeft()) * factor() + device().topLeft(); }
    QRect inDevicePixels(const QRect &r) const { return QRect(inDevicePixels(r.topLeft()), r.size() * factor()); }
    QString tag() const { return factor() == 2 ? QStringLiteral("200-primary") : QStringLiteral("100-primary"); }

    bool start(const QString &dir, QString *error)
    {
        desktop.useWindowManager(QStringLiteral(VELMORA_SLOW_FRAMING_WM), {QStringLiteral("300")});
        return desktop.start(dir + QStringLiteral("/desktop"), error, monitors);
    }

    // The factors as a user sets them, QT_SCREEN_SCALE_FACTORS.
    QProcessEnvironment scale() const
    {
        QString perMonitor;
        for (int i = 0; i < monitors.size(); ++i)
            perMonitor += QStringLiteral("DUMMY%1=%2;").arg(i).arg(factors.at(i));
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), perMonitor);
        return env;
    }

    // A window (by object name) as the program has it and as the X server has it.
    QString seen(ProgramWithMouse &program, const QString &window)
    {
        const QJsonObject answer = program.probe(window);
        if (answer.isEmpty())
            return QStringLiteral("no answer");
        return describe(rectOf(answer), answer.value("ratio").toDouble(), onXServer(answer));
    }

    QRect onXServer(const QJsonObject &answer)
    {
        for (const XDesktop::Window &client : desktop.clients()) {
            if (client.viewable && QString::number(client.id) == answer.value("xid").toString())
                return client.frame;
        }
        return QRect();
    }

    // How a window standing at `r` (in Qt's units) on the primary is seen.
    QString expected(const QRect &r) const { return describe(r, factor(), inDevicePixels(r)); }
};

} // namespace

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
        ProgramWithMouse program(dir, desktop.display(), mPeers);
        QVERIFY2(program.start(&error), qPrintable(error));
        const QRect primary = monitors.first();

        // The first dictation: the popup at the primary's bottom right.
        int from = program.events().size();
        QVERIFY(program.tellMouse("key 6 down\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!program.shown("NoFocusFollowDialog", from).isEmpty(), kWait);
        QCOMPARE(rectOf(program.shown("NoFocusFollowDialog", from)),
                 QRect(primary.right() + 1 - 365, primary.bottom() + 1 - 230, 124, 131));
        QTest::qWait(300);
        QImage dictation = desktop.grabScreen();
        from = program.events().size();
        QVERIFY(program.tellMouse("key 6 up\n"));
        QTRY_VERIFY_WITH_TIMEOUT(program.hidden("NoFocusFollowDialog", from), kWait);

        // Low battery: the popup wholly on the primary, at its bottom right.
        from = program.events().size();
        QVERIFY(program.tellMouse("battery 3900\ncharger off\nlowbat 1\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!program.shown("LowbatDialog", from).isEmpty(), kWait);
        QCOMPARE(rectOf(program.shown("LowbatDialog", from)),
                 QRect(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308));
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
        MixedFactors mixed;
        QFETCH(QList<QRect>, monitors);
        QFETCH(QList<int>, factors);
        mixed.monitors = monitors;
        mixed.factors = factors;
        const QString dir = mRoot.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QString error;
        QVERIFY2(mixed.start(dir, &error), qPrintable(error));
        ProgramWithMouse program(dir, mixed.desktop.display(), mPeers);
        program.setup.extra = mixed.scale();
        QVERIFY2(program.start(&error), qPrintable(error));
        const QRect primary = mixed.primary();
        const auto seen = [&](const QString &window) { return mixed.seen(program, window); };

        // Two dictation sessions: the popup at the primary's bottom right.
        const QRect popup(primary.right() + 1 - 365, primary.bottom() + 1 - 230, 124, 131);
        for (int session = 1; session <= 2; ++session) {
            const int from = program.events().size();
            const int relayFrom = mPeers.relay.events().size();
            QVERIFY(program.tellMouse("key 6 down\n"));
            QTRY_VERIFY_WITH_TIMEOUT(!program.shown("NoFocusFollowDialog", from).isEmpty(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(seen("NoFocusFollowDialog"), mixed.expected(popup), kWait);
            if (session == 2)
                QVERIFY(save(mixed.desktop.grabScreen(), monitors, mixed.tag() + QStringLiteral("-dictation")));
            QVERIFY(program.tellMouse("key 6 up\n"));
            QTRY_VERIFY_WITH_TIMEOUT(program.hidden("NoFocusFollowDialog", from), kWait);
            // The next press once the session has ended with the relay, at a user's pace.
            QTRY_VERIFY_WITH_TIMEOUT(mPeers.relay.events().indexOf(QStringLiteral("end-ack"), {}, relayFrom) >= 0,
                                     kWait);
        }

        // The voice bar, 2 px in from the primary's bottom right corner.
        int from = program.events().size();
        const int relayFrom = mPeers.relay.events().size();
        QVERIFY(program.tellMouse("key 5 down\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!program.shown("InputDialog", from).isEmpty(), kWait);
        const QRect bar(primary.right() - 1 - 840, primary.bottom() - 1 - 54, 840, 54);
        QTRY_COMPARE_WITH_TIMEOUT(seen("InputDialog"), mixed.expected(bar), kWait);
        QVERIFY(save(mixed.desktop.grabScreen(), monitors, mixed.tag() + QStringLiteral("-voice-bar")));
        QVERIFY(program.tellMouse("key 5 up\n"));
        QTRY_VERIFY_WITH_TIMEOUT(mPeers.relay.events().indexOf(QStringLiteral("end-ack"), {}, relayFrom) >= 0, kWait);

        // Low battery: the popup at the primary's bottom right.
        from = program.events().size();
        QVERIFY(program.tellMouse("battery 3900\ncharger off\nlowbat 1\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!program.shown("LowbatDialog", from).isEmpty(), kWait);
        const QRect lowbat(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308);
        QTRY_COMPARE_WITH_TIMEOUT(seen("LowbatDialog"), mixed.expected(lowbat), kWait);
        QVERIFY(save(mixed.desktop.grabScreen(), monitors, mixed.tag() + QStringLiteral("-lowbat")));

        program.kill();
        mixed.desktop.stop();
    }
};

VELMORA_TEST(tst_TwoMonitors)
#include "tst_TwoMonitors.moc"
