/*
 * Runs the real program under two window managers, using one temporary root and one pair of peers
 * shared by both rows. Each row starts its own X desktop and program. The program's windows are
 * found on the X server by matching the geometry its probe reported against the frames of the
 * viewable clients. Focus, typed text and EWMH states are then checked there. The typing target
 * must be active before the low-battery lines go to the mouse, and the pictures are saved before
 * the checks, so a failing row still leaves them.
 */
#include "VelmoraTest.h"

#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>

// The real program under openbox and under icewm, with another application's
// text box as the one the user types in: the low-battery popup that comes up
// by itself leaves the keys to the text box, and it and the dictation popup
// stay out of the taskbar, while the main window keeps its button.
class tst_OtherWindowManagers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;
    // Started once in initTestCase and stopped in cleanupTestCase; both rows' programs use the
    // same peers.
    MakerPeers mPeers;

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(mRoot.isValid());
        QString error;
        QVERIFY2(mPeers.start(mRoot.path(), &error), qPrintable(error));
    }

    void cleanupTestCase() { mPeers.stop(); }

    void lowBatteryWhileTyping_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::newRow("openbox") << QString("openbox");
        QTest::newRow("icewm") << QString("icewm");
    }

    void lowBatteryWhileTyping()
    {
        QFETCH(QString, windowManager);
        const QString dir = mRoot.filePath(windowManager);
        XDesktop desktop;
        if (windowManager == "icewm") {
            const QString icewm = QStandardPaths::findExecutable("icewm");
            // A missing icewm fails the row instead of skipping it.
            QVERIFY2(!icewm.isEmpty(), "icewm is not installed (package icewm; ./test.sh installs it)");
            desktop.useWindowManager(icewm, {});
        }
        QString error;
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error), qPrintable(error));

        ProgramWithMouse program(dir, desktop.display(), mPeers);
        QVERIFY2(program.start(&error), qPrintable(error));
        const auto shown = [&program](const char *window, int from) {
            return program.shown(QString::fromLatin1(window), from);
        };
        // Needs the reported top-left and size to equal a viewable client's frame exactly; with no
        // match it returns a default Window, whose id of 0 the waits below take as not yet on the
        // screen.
        const auto clientAt = [&desktop](const QJsonObject &place) {
            const QRect rect(place.value("x").toInt(), place.value("y").toInt(), place.value("w").toInt(),
                             place.value("h").toInt());
            for (const XDesktop::Window &window : desktop.clients()) {
                if (window.viewable && window.frame == rect)
                    return window;
            }
            return XDesktop::Window();
        };
        const int wait = ProgramWithMouse::kWait;
        // Waits until the probe's place and an X frame agree, then fetches the match once more to
        // keep it.
        QTRY_VERIFY_WITH_TIMEOUT(clientAt(shown("MainWindow", 0)).id != 0, wait);
        const XDesktop::Window main = clientAt(shown("MainWindow", 0));

        // The user goes on typing in another application.
        velmora_x11::TypingTarget target;
        QVERIFY2(target.start(QStringLiteral(VELMORA_TYPING_TARGET), {}, desktop.display(), &error),
                 qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.activeWindow().name, QString("typing target"), wait);
        // Kept so the check after the popup can show that the focus never left the text box.
        const unsigned long typing = desktop.activeWindow().id;
        for (unsigned long key : {XK_a, XK_b})
            desktop.pressKey(key);
        QTRY_COMPARE_WITH_TIMEOUT(target.text(), QString("ab"), wait);
        const QImage before = desktop.grabScreen();

        // Only events after this index count, so an earlier show of the popup cannot satisfy the
        // wait.
        const int from = program.events().size();
        QVERIFY(program.tellMouse("battery 3900\ncharger off\nlowbat 1\n"));
        XDesktop::Window lowbat;
        QTRY_VERIFY_WITH_TIMEOUT((lowbat = clientAt(shown("LowbatDialog", from))).id != 0, wait);
        // The keys come only after the window manager has handled the popup, so any focus it hands
        // the popup would catch x, y and z.
        QVERIFY(desktop.waitForWindowManager(wait));
        for (unsigned long key : {XK_x, XK_y, XK_z})
            desktop.pressKey(key);
        QVERIFY(desktop.waitForWindowManager(wait));
        // The pictures first: icewm's taskbar at the bottom tells what went wrong.
        const QString name = velmora_test::screenshotDir() + "/other-window-managers-" + windowManager;
        QVERIFY(before.save(name + "-typing.png"));
        QVERIFY(desktop.grabScreen().save(name + "-lowbat.png"));

        // qWaitFor rather than a QTRY macro, so the failure message can say what the box holds.
        const bool typed = QTest::qWaitFor([&target] { return target.text() == "abxyz"; }, wait);
        QVERIFY2(typed, qPrintable(QString("the text box holds \"%1\"").arg(target.text())));
        QCOMPARE(desktop.activeWindow().id, typing);
        QVERIFY(desktop.windowStates(lowbat.id).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(desktop.windowStates(lowbat.id).contains("_NET_WM_STATE_SKIP_PAGER"));
        QVERIFY(!desktop.windowStates(main.id).contains("_NET_WM_STATE_SKIP_TASKBAR"));

        // The dictation popup skips the taskbar too.
        const int dictation = program.events().size();
        // Key 6 held starts a dictation session; its popup is looked for only among events after
        // this point.
        QVERIFY(program.tellMouse("key 6 down\n"));
        XDesktop::Window popup;
        QTRY_VERIFY_WITH_TIMEOUT((popup = clientAt(shown("NoFocusFollowDialog", dictation))).id != 0, wait);
        QVERIFY(desktop.waitForWindowManager(wait));
        QVERIFY(desktop.grabScreen().save(name + "-dictation.png"));
        QVERIFY(desktop.windowStates(popup.id).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(program.tellMouse("key 6 up\n"));
        program.kill();
        target.stop();
        desktop.stop();
    }
};

VELMORA_TEST(tst_OtherWindowManagers)
#include "tst_OtherWindowManagers.moc"
