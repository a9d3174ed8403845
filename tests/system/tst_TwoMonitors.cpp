#include "VelmoraTest.h"

#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "SpeakingMicrophone.h"
#include "XDesktop.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int kWait = ProgramWithMouse::kWait;
constexpr int kHoldMs = 1200; // a voice key held this long is no click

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

    // The monitors and factors of the test's row, on a desktop of its own
    // under dir.
    bool start(const QString &dir, QString *error)
    {
        QFETCH(QList<QRect>, monitors);
        QFETCH(QList<int>, factors);
        this->monitors = monitors;
        this->factors = factors;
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

    // Waits up to kWait for `until`, looking every 20 ms at where the X
    // server shows the window of X id `xid`: each place and size it has
    // while viewable (in device pixels) is added to `frames`.
    bool watch(const QString &xid, QList<QRect> *frames, const std::function<bool()> &until)
    {
        const QDeadlineTimer deadline(kWait);
        for (;;) {
            for (const XDesktop::Window &client : desktop.clients()) {
                if (client.viewable && QString::number(client.id) == xid
                    && (frames->isEmpty() || frames->last() != client.frame))
                    frames->append(client.frame);
            }
            if (until())
                return true;
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
    }

    // The frames as "(x,y wxh) ... (x,y wxh), n in all".
    static QString summary(const QList<QRect> &frames)
    {
        const auto one = [](const QRect &f) {
            return QStringLiteral("(%1,%2 %3x%4)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
        };
        if (frames.isEmpty())
            return QStringLiteral("nowhere");
        if (frames.size() == 1)
            return one(frames.first());
        return QStringLiteral("%1 ... %2, %3 in all").arg(one(frames.first()), one(frames.last())).arg(frames.size());
    }

    // Why a window did not stand at `place` (in Qt's units), `width` wide: it
    // did not come to rest there (`last`: where it stood last), or the X
    // server showed it elsewhere or at another width on the way (`frames`);
    // empty when it did.
    QString offPlace(bool rested, const QString &last, const QList<QRect> &frames, const QPoint &place,
                     int width) const
    {
        if (!rested)
            return QStringLiteral("it stands %1, not at (%2,%3) %4 wide")
                .arg(last)
                .arg(place.x())
                .arg(place.y())
                .arg(width);
        QStringList each;
        bool off = false;
        for (const QRect &frame : frames) {
            off = off || frame.topLeft() != inDevicePixels(place) || frame.width() != width * factor();
            each << summary({frame});
        }
        if (!off)
            return QString();
        const QPoint at = inDevicePixels(place);
        return QStringLiteral("the X server showed it at %1, not all at (%2,%3) %4 wide")
            .arg(each.join(QStringLiteral(", ")))
            .arg(at.x())
            .arg(at.y())
            .arg(width * factor());
    }
};

} // namespace

// The real program on a desktop of two monitors side by side (Xorg with its
// dummy video driver, openbox), as a laptop with a monitor beside it: the
// fixed popup's first session shows at the primary's bottom right, and the
// low-battery popup wholly on the primary, whichever side it is on; with a
// scale factor per monitor, the windows keep their place and size there, also
// when the program places or grows them while the window manager still frames
// them (a voice translation's popup, the caret popup).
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
                QVERIFY(save(mixed.desktop.grabScreen(), mixed.monitors, mixed.tag() + QStringLiteral("-dictation")));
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
        QVERIFY(save(mixed.desktop.grabScreen(), mixed.monitors, mixed.tag() + QStringLiteral("-voice-bar")));
        QVERIFY(program.tellMouse("key 5 up\n"));
        QTRY_VERIFY_WITH_TIMEOUT(mPeers.relay.events().indexOf(QStringLiteral("end-ack"), {}, relayFrom) >= 0, kWait);

        // Low battery: the popup at the primary's bottom right.
        from = program.events().size();
        QVERIFY(program.tellMouse("battery 3900\ncharger off\nlowbat 1\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!program.shown("LowbatDialog", from).isEmpty(), kWait);
        const QRect lowbat(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308);
        QTRY_COMPARE_WITH_TIMEOUT(seen("LowbatDialog"), mixed.expected(lowbat), kWait);
        QVERIFY(save(mixed.desktop.grabScreen(), mixed.monitors, mixed.tag() + QStringLiteral("-lowbat")));

        program.kill();
        mixed.desktop.stop();
    }

    void translationFactorPerMonitor_data() { factorPerMonitor_data(); }

    // A voice translation on the same desktops, with automatic sending off:
    // its first words come while the window manager still frames the popup
    // at the other monitor's corner, and turn the popup to its result page,
    // which places it anew and grows it to the texts. Session after session
    // the popup stands at the primary's bottom right at its own size, and a
    // click on its send button types the translation into the application
    // the user types in.
    void translationFactorPerMonitor()
    {
        const QString noMicrophone = SpeakingMicrophone::unavailable();
        if (!noMicrophone.isEmpty())
            QSKIP(qPrintable(noMicrophone));
        MixedFactors mixed;
        const QString dir =
            mRoot.filePath(QStringLiteral("translation ") + QString::fromLatin1(QTest::currentDataTag()));
        QString error;
        // Words 100 ms after the session's start, well within the framing's 300 ms.
        const QByteArray session = "session\ngap 100\npartial 早上\nfinal 早上好\n";
        MakerPeers peers;
        QVERIFY2(peers.start(dir, &error, session + session), qPrintable(error));
        QVERIFY2(mixed.start(dir, &error), qPrintable(error));
        // English as the voice translation's target; sent by the popup's button only.
        ProgramWithMouse program(dir, mixed.desktop.display(), peers,
                                 "voiceTranslateTargetLanguage=4\nisAutoSendMode=0\n");
        program.setup.extra = mixed.scale();
        // The user speaks while holding the key: the popup turns to its result page at once.
        SpeakingMicrophone microphone;
        QVERIFY2(microphone.start(&error), qPrintable(error));
        QVERIFY(microphone.plugInto(program.setup.home));
        program.setup.extra.insert(QStringLiteral("PULSE_SERVER"), microphone.address());
        QVERIFY2(program.start(&error), qPrintable(error));
        velmora_x11::TypingTarget target;
        QVERIFY2(target.start(QStringLiteral(VELMORA_TYPING_TARGET), {}, mixed.desktop.display(), &error),
                 qPrintable(error));

        const QRect primary = mixed.primary();
        // Turned right to the primary's edge for the result page, at its
        // width; its height grows to the texts.
        const QPoint place(primary.right() + 1 - 360, primary.bottom() + 1 - 230);
        QString typed;
        for (int round = 1; round <= 2; ++round) {
            const int from = program.events().size();
            const int serverFrom = peers.server.events().size();
            QElapsedTimer held;
            held.start();
            QVERIFY(program.tellMouse("key 6 down\n"));
            QTRY_VERIFY_WITH_TIMEOUT(!program.shown("NoFocusFollowDialog", from).isEmpty(), kWait);
            const QString xid = program.shown("NoFocusFollowDialog", from).value("xid").toString();
            // The key held while the words come, are translated and grow the popup.
            QList<QRect> frames;
            const auto translated = [](const QJsonObject &e) {
                return e.value("query").toObject().value("q").toString() == QStringLiteral("早上好");
            };
            QVERIFY(mixed.watch(xid, &frames, [&] {
                return held.elapsed() >= kHoldMs
                    && peers.server.events().indexOf(QStringLiteral("request"), translated, serverFrom) >= 0;
            }));
            QVERIFY(program.tellMouse("key 6 up\n"));

            // Where the popup rests once grown to its texts.
            QJsonObject answer;
            const auto settled = [&] {
                answer = program.probe(QStringLiteral("NoFocusFollowDialog"));
                const QRect qt = rectOf(answer);
                return qt.topLeft() == place && qt.width() == 360 && qt.height() >= 180 && qt.height() < 240
                    && answer.value("ratio").toDouble() == mixed.factor()
                    && mixed.onXServer(answer) == mixed.inDevicePixels(qt);
            };
            const bool rests = mixed.watch(xid, &frames, settled);
            const QString shown = describe(rectOf(answer), answer.value("ratio").toDouble(), mixed.onXServer(answer));
            qInfo().noquote() << "session" << round << "popup:" << shown << "- shown at"
                              << MixedFactors::summary(frames);
            const QString off = mixed.offPlace(rests, shown, frames, place, 360);
            QVERIFY2(off.isEmpty(), qPrintable(off));
            if (round == 1)
                QVERIFY(save(mixed.desktop.grabScreen(), mixed.monitors, mixed.tag() + QStringLiteral("-translation")));

            // The send button, where the X server has it.
            const QJsonObject send = program.probe(QStringLiteral("mButtonSend"));
            QVERIFY(send.value("visible").toBool());
            mixed.desktop.click(mixed.inDevicePixels(rectOf(send).center()));
            typed += QStringLiteral("Good morning");
            QTRY_COMPARE_WITH_TIMEOUT(target.text(), typed, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(program.hidden("NoFocusFollowDialog", from), kWait);
        }

        target.stop();
        program.kill();
        peers.stop();
        mixed.desktop.stop();
    }

    void caretPopupFactorPerMonitor_data() { factorPerMonitor_data(); }

    // The caret popup on the same desktops. It shows beside the caret, which
    // the desktop does not tell on X11, so the program never shows it here:
    // the voice windows' own process (tests/popups/windows_on_x11) shows it
    // with a caret in the middle of the primary. As it shows, the session's
    // first words turn it to its result page, which places it anew, and it
    // grows down to its three lines of text while the window manager still
    // frames it at the other monitor's corner. It stands beside the caret at
    // its own size, session after session.
    void caretPopupFactorPerMonitor()
    {
        MixedFactors mixed;
        const QString dir = mRoot.filePath(QStringLiteral("caret ") + QString::fromLatin1(QTest::currentDataTag()));
        QString error;
        QVERIFY2(mixed.start(dir, &error), qPrintable(error));
        velmora_x11::DisplayClient windows;
        windows.setEnvironment(mixed.scale());
        QVERIFY2(windows.start(QStringLiteral(VELMORA_WINDOWS_ON_X11), {}, mixed.desktop.display(), &error),
                 qPrintable(error));

        const QPoint caret = mixed.primary().center();
        // Centred on the caret, its top at the caret's height, 360 wide.
        const QPoint place(caret.x() - 180, caret.y());
        for (int session = 1; session <= 2; ++session) {
            const QByteArray words = QStringLiteral("caret-session %1 %2 第一行\\n第二行\\n第三行")
                                         .arg(caret.x())
                                         .arg(caret.y())
                                         .toUtf8();
            const QStringList reply = QString::fromUtf8(windows.ask(words, kWait)).split(QLatin1Char(' '));
            QVERIFY2(reply.size() == 2 && reply.first() == QStringLiteral("caret"), qPrintable(reply.join(' ')));
            // Where it rests once grown (the same twice, 300 ms apart), as the
            // popup's process and the X server have it.
            QString shown;
            QString before;
            QElapsedTimer asked;
            const auto rests = [&] {
                if (asked.isValid() && asked.elapsed() < 300)
                    return false;
                asked.start();
                const QStringList where =
                    QString::fromUtf8(windows.ask("where FocusFollowDialog", kWait)).split(QLatin1Char(' '));
                if (where.size() != 7)
                    return false;
                const QRect qt(where.at(2).toInt(), where.at(3).toInt(), where.at(4).toInt(), where.at(5).toInt());
                const qreal ratio = where.at(6).toDouble();
                QRect xServer;
                for (const XDesktop::Window &client : mixed.desktop.clients()) {
                    if (client.viewable && QString::number(client.id) == where.at(1))
                        xServer = client.frame;
                }
                shown = describe(qt, ratio, xServer);
                const bool still = shown == before;
                before = shown;
                return still && qt.topLeft() == place && qt.width() == 360 && qt.height() > 215 && qt.height() < 300
                    && ratio == mixed.factor() && xServer == mixed.inDevicePixels(qt);
            };
            QList<QRect> frames;
            const bool rested = mixed.watch(reply.at(1), &frames, rests);
            qInfo().noquote() << "session" << session << "caret popup:" << shown << "- shown at"
                              << MixedFactors::summary(frames);
            const QString off = mixed.offPlace(rested, shown, frames, place, 360);
            QVERIFY2(off.isEmpty(), qPrintable(off));
            if (session == 1)
                QVERIFY(save(mixed.desktop.grabScreen(), mixed.monitors, mixed.tag() + QStringLiteral("-caret-popup")));
            QCOMPARE(windows.ask("hide", kWait), QByteArray("ok"));
        }
        windows.stop();
        mixed.desktop.stop();
    }
};

VELMORA_TEST(tst_TwoMonitors)
#include "tst_TwoMonitors.moc"
