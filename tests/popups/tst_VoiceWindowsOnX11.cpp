#include "VelmoraTest.h"

#include "ChildProcess.h"
#include "Screenshots.h"
#include "XDesktop.h"
#include "XvfbSession.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

constexpr int kWait = 20000;
// How long the slow framing window manager keeps a new frame at the corner.
constexpr int kFramingPauseMs = 300;
// The desktop's colour: what shows where a window paints nothing.
const QColor kDesktop(0xd8, 0xe4, 0xf0);

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

bool isNear(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// "<word> <x> <y> <w> <h>", from the end of the reply.
QRect rectOf(const QString &reply)
{
    const QStringList words = reply.split(' ');
    if (words.size() < 5)
        return QRect();
    const int at = words.size() - 4;
    return QRect(words.at(at).toInt(), words.at(at + 1).toInt(), words.at(at + 2).toInt(), words.at(at + 3).toInt());
}

// The desktops the windows are tried on.
enum class Desktop {
    Openbox,
    OpenboxAndCompositor,
    // A window manager that frames each window at the screen's corner and
    // moves the frame to its place only after a pause.
    SlowFraming,
};

} // namespace

// The voice windows on a real X server (Xvfb) with the openbox window
// manager, as a user meets them: the fixed popup's send button types into
// another application, the voice bar's undrawn strip lets clicks through, and
// translucent windows show no black around what they paint, with and without
// a compositing manager (xcompmgr).
class tst_VoiceWindowsOnX11 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mHome;
    std::unique_ptr<XDesktop> mDesktop;
    std::unique_ptr<ChildProcess> mCompositor;
    // The voice windows' own process (tests/popups/windows_on_x11).
    std::unique_ptr<velmora_x11::DisplayClient> mHost;
    Display *mDisplay = nullptr;
    Desktop mKind = Desktop::Openbox;
    // Qt's high-DPI scale factor in the windows' process.
    int mFactor = 1;

    void stopDesktop()
    {
        mHost.reset();
        if (mCompositor) {
            mCompositor->terminate();
            mCompositor->waitForFinished(5000);
            mCompositor.reset();
        }
        if (mDisplay) {
            XCloseDisplay(mDisplay);
            mDisplay = nullptr;
        }
        mDesktop.reset();
    }

    // A desktop of the wanted kind with the windows' process on it, at a
    // scale factor (on a screen of 1280x800 in Qt's units), started once and
    // kept for the rows that follow.
    QString desktop(Desktop kind, int factor = 1)
    {
        if (mHost && mKind == kind && mFactor == factor)
            return QString();
        stopDesktop();
        mKind = kind;
        mFactor = factor;
        QString error;
        mDesktop = std::make_unique<XDesktop>();
        mDesktop->useScreenSize(QSize(1280, 800) * factor);
        if (kind == Desktop::SlowFraming)
            mDesktop->useWindowManager(QStringLiteral(VELMORA_SLOW_FRAMING_WM), {QString::number(kFramingPauseMs)});
        if (!mDesktop->start(mHome.filePath("desktop"), &error))
            return error;
        mDisplay = XOpenDisplay(mDesktop->display().constData());
        if (!mDisplay)
            return "cannot open the display";
        paintDesktop();
        if (kind == Desktop::OpenboxAndCompositor) {
            const QString xcompmgr = QStandardPaths::findExecutable("xcompmgr");
            if (xcompmgr.isEmpty())
                return "xcompmgr is not installed (package xcompmgr; ./test.sh installs it)";
            mCompositor = std::make_unique<ChildProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", QString::fromLatin1(mDesktop->display()));
            mCompositor->setProcessEnvironment(env);
            mCompositor->setProcessChannelMode(QProcess::ForwardedChannels);
            mCompositor->start(xcompmgr, QStringList());
            // Running once it holds the compositing manager's selection.
            const Atom selection = XInternAtom(mDisplay, "_NET_WM_CM_S0", False);
            if (!QTest::qWaitFor([&] { return XGetSelectionOwner(mDisplay, selection) != None; }, kWait))
                return "xcompmgr did not take the screen";
        }
        mHost = std::make_unique<velmora_x11::DisplayClient>();
        QProcessEnvironment scale;
        scale.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
        mHost->setEnvironment(scale);
        if (!mHost->start(QStringLiteral(VELMORA_WINDOWS_ON_X11), {}, mDesktop->display(), &error))
            return error;
        return QString();
    }

    // The root window in kDesktop, also as the root picture a compositor draws.
    void paintDesktop()
    {
        const Window root = DefaultRootWindow(mDisplay);
        const int screen = DefaultScreen(mDisplay);
        const Pixmap tile = XCreatePixmap(mDisplay, root, 8, 8, unsigned(DefaultDepth(mDisplay, screen)));
        GC gc = XCreateGC(mDisplay, tile, 0, nullptr);
        XSetForeground(mDisplay, gc, kDesktop.rgb() & 0xffffff);
        XFillRectangle(mDisplay, tile, gc, 0, 0, 8, 8);
        XFreeGC(mDisplay, gc);
        for (const char *name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
            XChangeProperty(mDisplay, root, XInternAtom(mDisplay, name, False), XA_PIXMAP, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&tile), 1);
        }
        XSetWindowBackgroundPixmap(mDisplay, root, tile);
        XClearWindow(mDisplay, root);
        XSync(mDisplay, False);
    }

    // Where X has the window's top left corner on the screen.
    QPoint placeOnScreen(::Window window)
    {
        int x = -1;
        int y = -1;
        ::Window child = 0;
        XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
        return QPoint(x, y);
    }

    QString ask(const QString &command) { return QString::fromUtf8(mHost->ask(command.toUtf8(), kWait)); }

    // Shows a window in the windows' process and answers where it stands on
    // the screen by the X server (in device pixels), or why not: Qt's record
    // of its place (its geometry(), which its shape, pointer tests and
    // pickers count from) must be the same, counted in Qt's units.
    QString showWindow(const QString &window, const QString &painted, QRect *place)
    {
        const QString reply = ask(QString("show %1 %2").arg(window, painted));
        const QStringList words = reply.split(' ');
        if (words.size() != 6 || words.first() != "shown")
            return reply;
        const QRect recorded = rectOf(reply);
        // The one screen's corner is (0,0) in both units.
        *place = QRect(placeOnScreen(words.at(1).toULong()), recorded.size() * mFactor);
        if (recorded.topLeft() * mFactor != place->topLeft()) {
            return QString("Qt records %1 at (%2,%3) while the X server has it at (%4,%5)")
                .arg(window)
                .arg(recorded.x())
                .arg(recorded.y())
                .arg(place->x())
                .arg(place->y());
        }
        return QString();
    }

    QPoint pointOf(const QString &reply, const char *word)
    {
        const QStringList words = reply.split(' ');
        if (words.size() != 3 || words.first() != QLatin1String(word))
            return QPoint(-1, -1);
        return QPoint(words.at(1).toInt(), words.at(2).toInt());
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(mHome.isValid());
    }

    void cleanupTestCase() { stopDesktop(); }

    void init()
    {
        if (mHost)
            QCOMPARE(ask("hide"), QString("ok"));
    }

    void translucentWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("compositing");
        QTest::addColumn<int>("factor"); // Qt's high-DPI scale factor
        for (int factor : {1, 2}) {
            for (bool compositing : {false, true}) {
                for (const char *window :
                     {"InputDialog", "BLEConnectedDialog", "LowbatDialog", "NoFocusFollowDialog", "FocusFollowDialog",
                      "TextTranslateDialog", "TextTranslateDialog-relabelled", "ChangeTranLanguageDialog"})
                    QTest::addRow("%s, %s, %d %%", window, compositing ? "compositor" : "no compositor", factor * 100)
                        << QString(window) << compositing << factor;
            }
        }
    }

    // Where a window paints nothing the desktop shows, never black; what it
    // paints is on the screen as it painted it, device pixel by device pixel.
    void translucentWindows()
    {
        QFETCH(QString, window);
        QFETCH(bool, compositing);
        QFETCH(int, factor);
        const QString error = desktop(compositing ? Desktop::OpenboxAndCompositor : Desktop::Openbox, factor);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString painted = mHome.filePath(window + ".png");
        QRect place;
        const QString disagreement = showWindow(window, painted, &place);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        const QImage picture = QImage(painted).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), place.size());

        int black = 0;
        int shown = 0;
        int opaque = 0;
        QImage screen;
        // A compositor draws a moment after the window does.
        QDeadlineTimer deadline(kWait);
        do {
            QTest::qWait(100);
            screen = mDesktop->grabScreen().convertToFormat(QImage::Format_RGB32);
            black = shown = opaque = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb mine = picture.pixel(x, y);
                    const QRgb seen = screen.pixel(place.topLeft() + QPoint(x, y));
                    if (qAlpha(mine) == 0 && isBlack(seen))
                        ++black;
                    if (qAlpha(mine) == 255) {
                        ++opaque;
                        if (isNear(mine, seen, 8))
                            ++shown;
                    }
                }
            }
        } while ((black > 0 || shown < opaque) && !deadline.hasExpired());

        const QString name = window + (compositing ? "-compositor" : "-nocompositor") + (factor == 1 ? "" : "-200");
        QVERIFY(screen.copy(place.adjusted(-12, -12, 12, 12) & screen.rect())
                    .save(velmora_test::screenshotDir() + "/" + name + ".png"));
        QVERIFY2(opaque > 0, "the window paints nothing");
        QVERIFY2(shown == opaque,
                 qPrintable(QString("%1 of %2 painted pixels on the screen").arg(shown).arg(opaque)));
        QVERIFY2(black == 0, qPrintable(QString("%1 black pixels where the window paints nothing").arg(black)));
    }

    void barStripLetsClicksThrough_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }

    // The voice bar is an 840 px strip that draws its right part only: a
    // click on the rest reaches the window below.
    void barStripLetsClicksThrough()
    {
        QFETCH(bool, compositing);
        const QString error = desktop(compositing ? Desktop::OpenboxAndCompositor : Desktop::Openbox);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QRect bar = rectOf(ask("below"));
        QCOMPARE(bar.size(), QSize(840, 54));
        QCOMPARE(ask("presses"), QString("presses 0 0"));
        mDesktop->click(bar.topLeft() + QPoint(200, 27)); // the undrawn strip
        QTRY_COMPARE_WITH_TIMEOUT(ask("presses"), QString("presses 1 0"), kWait);
        mDesktop->click(bar.topLeft() + QPoint(700, 27)); // the text field
        QTRY_COMPARE_WITH_TIMEOUT(ask("presses"), QString("presses 1 1"), kWait);
        const QImage screen = mDesktop->grabScreen();
        if (!compositing)
            QVERIFY(screen.copy(bar.adjusted(-12, -12, 12, 12) & screen.rect())
                        .save(velmora_test::screenshotDir() + "/InputDialog-over-a-window.png"));
    }

    void placeAgreesWithTheXServer_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *window : {"InputDialog", "NoFocusFollowDialog", "FocusFollowDialog", "BLEConnectedDialog",
                                   "LowbatDialog", "TextTranslateDialog", "ChangeTranLanguageDialog"})
            QTest::newRow(window) << QString(window);
    }

    // Framed at the screen's corner and moved to its place only after a
    // pause, as openbox does now and then on a busy machine, each window
    // stands where it was put and Qt records it there: Qt asked the X server
    // where the window was while the frame still stood at the corner.
    void placeAgreesWithTheXServer()
    {
        QFETCH(QString, window);
        const QString error = desktop(Desktop::SlowFraming);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QRect place;
        const QString disagreement = showWindow(window, mHome.filePath(window + "-framed.png"), &place);
        QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
        QVERIFY2(place.topLeft() != QPoint(0, 0), "the window stands at the screen's corner");
    }

    // After such a first show the bar's own pointer test and Qt's delivery of
    // a click go by where the bar stands, not by the screen's corner.
    void barTakesThePointerWhereItStands()
    {
        const QString error = desktop(Desktop::SlowFraming);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QRect bar;
        showWindow("InputDialog", mHome.filePath("InputDialog-framed.png"), &bar);
        QVERIFY(bar.isValid());
        const QPoint field(700, 27); // in the text field, from the bar's corner
        mDesktop->movePointer(bar.topLeft() + field);
        QCOMPARE(ask("over"), QString("over 1"));
        mDesktop->movePointer(field);
        QCOMPARE(ask("over"), QString("over 0"));

        const QStringList before = ask("presses").split(' ');
        QCOMPARE(before.size(), 3);
        mDesktop->click(bar.topLeft() + field);
        QTRY_COMPARE_WITH_TIMEOUT(ask("presses"),
                                  QString("presses %1 %2").arg(before.at(1)).arg(before.at(2).toInt() + 1), kWait);
        const QImage screen = mDesktop->grabScreen();
        QVERIFY(screen.copy(bar.adjusted(-12, -12, 12, 12) & screen.rect())
                    .save(velmora_test::screenshotDir() + "/InputDialog-slow-framing.png"));
    }

    // Automatic sending off: the translation waits in the fixed popup, which
    // never takes the keyboard focus, so its send button is the way to send.
    void sendButtonTypesIntoAnotherApplication()
    {
        const QString error = desktop(Desktop::Openbox);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        velmora_x11::TypingTarget target;
        QString targetError;
        QVERIFY2(target.start(QStringLiteral(VELMORA_TYPING_TARGET), {}, mDesktop->display(), &targetError),
                 qPrintable(targetError));
        const XDesktop::Window focused = mDesktop->activeWindow();
        QCOMPARE(focused.name, QString("typing target"));

        QCOMPARE(ask("prefs 0 0"), QString("ok"));
        const QPoint send = pointOf(ask("translate 你好"), "send");
        QVERIFY(send.x() >= 0);
        QCOMPARE(target.text(), QString());
        mDesktop->click(send);
        QTRY_COMPARE_WITH_TIMEOUT(target.text(), QString("T(你好)"), kWait);
        QCOMPARE(ask("visible NoFocusFollowDialog"), QString("visible 0"));
        // The popup never took the focus from the application it typed into.
        QCOMPARE(mDesktop->activeWindow().id, focused.id);
    }

    // Session after session, ended by a press of the mouse's left key or by a
    // send, the fixed popup shows where it showed first. Shown again under the
    // window manager, Qt's record of its place reads the screen's corner for a
    // while (an answer to a resize made while hidden, read late); the popup's
    // growth to its texts must not take it there. A long text moves it up to
    // keep it on the screen, for that session only.
    void popupKeepsItsPlaceSessionAfterSession()
    {
        const QString error = desktop(Desktop::Openbox);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ask("prefs 0 1"), QString("ok")); // auto-send off, click mode on
        const QSize screen(DisplayWidth(mDisplay, 0), DisplayHeight(mDisplay, 0));
        constexpr int kLong = 4;
        QPoint first;
        for (int session = 0; session < 10; ++session) {
            QString text = QStringLiteral("你好%1").arg(session);
            if (session == kLong) {
                QStringList lines;
                for (int line = 0; line < 10; ++line)
                    lines << text;
                text = lines.join("\\n"); // ten lines
            }
            const QStringList reply = ask("session " + text).split(' ');
            QVERIFY2(reply.size() == 4 && reply.first() == "session", qPrintable(reply.join(' ')));
            const ::Window popup = reply.at(1).toULong();
            const QPoint send(reply.at(2).toInt(), reply.at(3).toInt());
            if (session == 0) {
                first = placeOnScreen(popup);
                // Near the bottom right corner, turned right to the screen's edge for the result page.
                QCOMPARE(first, QPoint(screen.width() - 360, screen.height() - 230));
            } else if (session == kLong) {
                // Both boxes at their 134 px, with the send row: 392 px high, its bottom on the screen's.
                QTRY_COMPARE_WITH_TIMEOUT(placeOnScreen(popup), QPoint(first.x(), screen.height() - 392), 5000);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(placeOnScreen(popup), first, 5000);
            }
            if (session % 2 == 0) {
                QCOMPARE(ask("force-finish"), QString("ok"));
            } else {
                mDesktop->click(placeOnScreen(popup) + send);
            }
            QTRY_COMPARE_WITH_TIMEOUT(ask("visible NoFocusFollowDialog"), QString("visible 0"), kWait);
        }
    }
};

VELMORA_TEST(tst_VoiceWindowsOnX11)
#include "tst_VoiceWindowsOnX11.moc"
