#include "VelmoraTest.h"

#include "TypingTexts.h"
#include "XvfbSession.h"
#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

bool capsLocked(const QByteArray &display, int set = -1)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return false;
    if (set >= 0)
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, set ? LockMask : 0);
    XSync(dpy, False);
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    XCloseDisplay(dpy);
    return state.locked_mods & LockMask;
}

// Keycodes the server holds down right now.
QVector<int> heldKeys(const QByteArray &display)
{
    QVector<int> held;
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return {-1};
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8)))
            held << code;
    }
    XCloseDisplay(dpy);
    return held;
}

// Presses (down true) or releases a key of the display's own, as a user would.
void pressOwnKey(const QByteArray &display, KeySym keysym, bool down)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return;
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), down ? True : False, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

InputKeyEvent down(const QString &unit)
{
    InputKeyEvent e;
    e.keyCode = 1;
    e.tap = 1;
    e.text = unit;
    return e;
}

QString showDifference(const QString &actual, const QString &expected)
{
    int same = 0;
    while (same < actual.size() && same < expected.size() && actual.at(same) == expected.at(same))
        ++same;
    return QStringLiteral("received %1 of %2 characters; first difference at %3")
        .arg(actual.size())
        .arg(expected.size())
        .arg(same);
}

} // namespace

// Skips with a clear message when Xvfb is missing; otherwise a display, the
// backend (installed in WinUtils) and the Qt text box must come up.
#define REQUIRE_DISPLAY()                                                                              \
    do {                                                                                               \
        if (velmora_x11::XvfbServer::executable().isEmpty())                                           \
            QSKIP("Xvfb is not installed: the end-to-end typing tests need it (package xvfb)");        \
        QVERIFY2(setUpDisplay(), qPrintable(mError));                                                  \
    } while (false)

#define REQUIRE_CLIENT(kind)                                                                           \
    do {                                                                                               \
        REQUIRE_DISPLAY();                                                                             \
        if (!useClient(kind) && mTarget.unavailable())                                                 \
            QSKIP(qPrintable(mError));                                                                 \
        QVERIFY2(mTarget.isRunning(), qPrintable(mError));                                             \
    } while (false)

class tst_X11InputBackend : public QObject
{
    Q_OBJECT

private:
    velmora_x11::XvfbServer mXvfb;
    velmora_x11::TypingTarget mTarget;
    QString mClient;
    QString mError;
    std::unique_ptr<InputBackend> mPrevious;
    X11InputBackend *mBackend = nullptr;
    QVector<quint32> mMapAtStart;

    bool setUpDisplay()
    {
        if (mBackend)
            return true;
        if (!mXvfb.start(&mError))
            return false;
        mMapAtStart = velmora_x11::keyboardMap(mXvfb.display());
        std::unique_ptr<X11InputBackend> backend = X11InputBackend::open(mXvfb.display());
        if (!backend) {
            mError = QStringLiteral("the backend did not open the display");
            return false;
        }
        if (backend->spareKeycodes() == 0) {
            mError = QStringLiteral("the display has no spare keycode");
            return false;
        }
        mBackend = backend.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(backend));
        return true;
    }

    // One client at a time has the focus: "qt" (a text box), "qt no ping"
    // (the same, never answering pings), "gtk" (a text view), "gtk slow".
    bool useClient(const QString &kind)
    {
        if (mClient == kind && mTarget.isRunning())
            return mTarget.clear();
        mTarget.stop();
        mClient = kind;
        const QString binDir = qEnvironmentVariable("VELMORA_TEST_BIN_DIR", QCoreApplication::applicationDirPath());
        QString program = binDir + "/velmora_typing_target";
        QStringList arguments;
        if (kind == "qt no ping") {
            arguments << "--no-ping";
        } else if (kind.startsWith("gtk")) {
            program = velmora_x11::gtkPython();
            arguments << velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR));
            if (kind == "gtk slow")
                arguments << "--slow";
        }
        return mTarget.start(program, arguments, mXvfb.display(), &mError);
    }

    QString targetText()
    {
        return mTarget.text();
    }

private slots:
    void codePoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<uint>>("expected");
        QTest::newRow("ascii") << "ab" << QVector<uint>{'a', 'b'};
        QTest::newRow("chinese") << "中文" << QVector<uint>{0x4e2d, 0x6587};
        QTest::newRow("surrogate pair joined") << QString::fromUtf8("😀x") << QVector<uint>{0x1f600, 'x'};
        QTest::newRow("lone high surrogate dropped") << QString(QChar(0xD83D)) + "a" << QVector<uint>{'a'};
        QTest::newRow("lone low surrogate dropped") << "a" + QString(QChar(0xDE00)) << QVector<uint>{'a'};
    }

    void codePoints()
    {
        QFETCH(QString, text);
        QFETCH(QVector<uint>, expected);
        QVector<InputKeyEvent> events;
        for (const QChar unit : text) {
            InputKeyEvent d = down(QString(unit));
            InputKeyEvent u = d;
            u.keyDown = false;
            events << d << u;
        }
        QVector<uint> actual;
        for (const char32_t p : X11InputBackend::codePoints(events))
            actual << uint(p);
        QCOMPARE(actual, expected);
    }

    void keysyms_data()
    {
        QTest::addColumn<bool>("isKeyCode");
        QTest::addColumn<uint>("input");
        QTest::addColumn<uint>("keysym");
        QTest::newRow("A") << true << 0u << uint(XK_a);
        QTest::newRow("Delete is BackSpace") << true << 51u << uint(XK_BackSpace);
        QTest::newRow("F11") << true << 103u << uint(XK_F11);
        QTest::newRow("Command key is Super") << true << 55u << uint(XK_Super_L);
        QTest::newRow("Control") << true << 59u << uint(XK_Control_L);
        QTest::newRow("Option is Alt") << true << 58u << uint(XK_Alt_L);
        QTest::newRow("Up") << true << 126u << uint(XK_Up);
        QTest::newRow("unknown code") << true << 200u << 0u;
        QTest::newRow("latin-1 is itself") << false << uint(0xe9) << 0xe9u;
        QTest::newRow("newline is Return") << false << uint('\n') << uint(XK_Return);
        QTest::newRow("chinese is a unicode keysym") << false << 0x4e2du << 0x1004e2du;
        QTest::newRow("emoji is a unicode keysym") << false << 0x1f600u << 0x101f600u;
    }

    void keysyms()
    {
        QFETCH(bool, isKeyCode);
        QFETCH(uint, input);
        QFETCH(uint, keysym);
        const quint32 actual = isKeyCode ? X11InputBackend::keysymForMacKeyCode(quint16(input))
                                         : X11InputBackend::keysymForCodePoint(char32_t(input));
        QCOMPARE(uint(actual), keysym);
    }

    void noDisplayOpensNothing()
    {
        QVERIFY(!X11InputBackend::open("unix:/nonexistent/display:7"));
    }

    // The real thing: Xvfb, a separate client with a focused text box, and
    // WinUtils typing into it through the X11 backend. Caps Lock is on
    // before each text and must still be on after it; once the keycodes are
    // given back the keyboard map must be exactly what it was at the start.
    void typesExactlyIntoEveryClient_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("text");
        const QStringList clients = {"qt", "gtk", "gtk slow"};
        for (const QString &client : clients) {
            QTest::addRow("%s, mixed", qPrintable(client)) << client << velmora_x11::mixedText(400);
            QTest::addRow("%s, ascii", qPrintable(client)) << client << velmora_x11::asciiText(400);
            QTest::addRow("%s, special", qPrintable(client)) << client << velmora_x11::specialText();
            QTest::addRow("%s, wide", qPrintable(client)) << client << velmora_x11::wideText(300, 120);
        }
    }

    void typesExactlyIntoEveryClient()
    {
        QFETCH(QString, client);
        QFETCH(QString, text);
        REQUIRE_CLIENT(client);
        QVERIFY(capsLocked(mXvfb.display(), 1));

        WinUtils::getInstance()->sendInput(text);
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(showDifference(received, text)),
                                  60000);

        QVERIFY(mBackend->waitUntilIdle(30000));
        QVERIFY(capsLocked(mXvfb.display()));
        capsLocked(mXvfb.display(), 0);
        mBackend->restoreKeymap();
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(velmora_x11::keyboardMap(mXvfb.display()), mMapAtStart);
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
    }

    // Characters on the keyboard's own keys, Shift level included, need no
    // keymap change; only characters it lacks borrow spare keycodes.
    void ownKeysNeedNoKeymapChange()
    {
        REQUIRE_CLIENT("qt");
        const int before = mBackend->counters().keymapChanges;
        WinUtils::getInstance()->sendInput(velmora_x11::asciiText(200));
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(mBackend->counters().keymapChanges, before);
        QCOMPARE(mBackend->borrowedKeycodes(), 0);

        WinUtils::getInstance()->sendInput(QString::fromUtf8("中"));
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(mBackend->counters().keymapChanges, before + 1);
        QCOMPARE(mBackend->borrowedKeycodes(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), velmora_x11::asciiText(200) + QString::fromUtf8("中"), 30000);
    }

    // A Shift held down by the user must not turn the text into capitals, and
    // is held again afterwards.
    void heldShiftIsReleasedAroundText()
    {
        REQUIRE_CLIENT("qt");
        pressOwnKey(mXvfb.display(), XK_Shift_L, true);
        WinUtils::getInstance()->sendInput(QStringLiteral("abc"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QStringLiteral("abc"), 30000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        Display *dpy = XOpenDisplay(mXvfb.display().constData());
        QVERIFY(dpy);
        const int shift = XKeysymToKeycode(dpy, XK_Shift_L);
        XCloseDisplay(dpy);
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>{shift});
        pressOwnKey(mXvfb.display(), XK_Shift_L, false);
    }

    // A client that takes part in pings but never answers: after one
    // unanswered ping the backend times the keymap changes by a guard, and
    // the text still arrives exactly.
    void clientThatNeverAnswersPingsGetsTheText()
    {
        REQUIRE_CLIENT("qt no ping");
        const X11InputBackend::Counters before = mBackend->counters();
        const QString text = velmora_x11::wideText(200, 100);
        WinUtils::getInstance()->sendInput(text);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), text, 60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        const X11InputBackend::Counters after = mBackend->counters();
        QCOMPARE(after.pingsUnanswered, before.pingsUnanswered + 1);
        QCOMPARE(after.pingsAnswered, before.pingsAnswered);
        QVERIFY(after.guardWaits >= before.guardWaits + 2);
        mBackend->restoreKeymap();
        QCOMPARE(velmora_x11::keyboardMap(mXvfb.display()), mMapAtStart);
    }

    // Operations from several calls, issued without waiting, arrive in call
    // order: own keys, borrowed characters and keys by code interleaved.
    void operationsArriveInCallOrder()
    {
        REQUIRE_CLIENT("qt");
        WinUtils *w = WinUtils::getInstance();
        w->sendInput(QStringLiteral("xy"));
        w->sendKeyboard(123, true); // Left
        w->sendKeyboard(123, false);
        w->sendInput(QString::fromUtf8("中"));
        w->sendKeyboard(124, true); // Right
        w->sendKeyboard(124, false);
        w->sendInput(QString::fromUtf8("😀"));
        w->backspace();
        w->sendInput(QString::fromUtf8("z文"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("x中yz文"), 30000);
    }

    // The GUI thread hands the text over and goes on: a timer on it keeps
    // firing while 2,000 characters are typed.
    void guiThreadIsNotBlocked()
    {
        REQUIRE_CLIENT("qt");
        const QString text = velmora_x11::wideText(2000, 400);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(5);
        WinUtils::getInstance()->sendInput(text);
        QVERIFY(!mBackend->waitUntilIdle(0));
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 60000);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), text, 60000);
    }

    void userShortcutPassesThrough()
    {
        REQUIRE_CLIENT("qt");
        WinUtils *w = WinUtils::getInstance();
        w->sendInput(QStringLiteral("abc"));
        // Control+A as a user shortcut: downs in order, ups in reverse; then Delete.
        w->sendKeyboard(59, true);
        w->sendKeyboard(0, true);
        w->sendKeyboard(0, false);
        w->sendKeyboard(59, false);
        w->backspace();
        w->sendInput(QStringLiteral("d"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString("d"), 15000);
    }

    // Select all, then type over it: Control must have been released, or the
    // replacement would arrive as shortcuts instead of text.
    void selectAllThenTypeReplaces()
    {
        REQUIRE_CLIENT("qt");
        WinUtils *w = WinUtils::getInstance();
        w->sendInput(QString::fromUtf8("ab中文😀"));
        w->backspace();
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("ab中文"), 15000);
        w->selectAll();
        w->sendInput(QString::fromUtf8("替换 Text!"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("替换 Text!"), 15000);
    }

    void spareKeycodesAreGivenBackWhenIdle()
    {
        REQUIRE_CLIENT("qt");
        WinUtils::getInstance()->sendInput(QString::fromUtf8("空闲"));
        QVERIFY(mBackend->waitUntilIdle(30000));
        QVERIFY(mBackend->borrowedKeycodes() > 0);
        QVERIFY(velmora_x11::keyboardMap(mXvfb.display()) != mMapAtStart);
        // Given back on its own once typing has been idle.
        QTRY_COMPARE_WITH_TIMEOUT(mBackend->borrowedKeycodes(), 0, 15000);
        QCOMPARE(velmora_x11::keyboardMap(mXvfb.display()), mMapAtStart);
        // The keymap notifications of all that typing did not pile up unread.
        QCOMPARE(mBackend->queuedEvents(), 0);
    }

    // Each operation on "x|y" (caret between the two), then a typed "z": the
    // text shows what the operation did, and once the client has it every key
    // the operation pressed must be up again (the shortcuts are given as a
    // key-down only; their key-up is the backend's).
    void operationsReleaseTheirKeys_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selectAll") << "selectAll" << "z";
        QTest::newRow("copyContent") << "copyContent" << "xzy";
        QTest::newRow("cutContent") << "cutContent" << "xzy";
        QTest::newRow("deleteFile presses Delete") << "deleteFile" << "xz";
        QTest::newRow("backspace") << "backspace" << "zy";
        QTest::newRow("backDesktop presses no key") << "backDesktop" << "xzy";
    }

    void operationsReleaseTheirKeys()
    {
        REQUIRE_CLIENT("qt");
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        WinUtils *w = WinUtils::getInstance();
        w->sendInput(QStringLiteral("xy"));
        w->sendKeyboard(123, true); // Left
        w->sendKeyboard(123, false);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QStringLiteral("xy"), 15000);

        if (operation == "selectAll")
            w->selectAll();
        else if (operation == "copyContent")
            w->copyContent();
        else if (operation == "cutContent")
            w->cutContent();
        else if (operation == "deleteFile")
            w->deleteFile();
        else if (operation == "backspace")
            w->backspace();
        else if (operation == "backDesktop")
            w->backDesktop();
        w->sendInput(QStringLiteral("z"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), expected, 15000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
    }

    // Show the desktop is a request to the window manager, not a key.
    void backDesktopAsksTheWindowManager()
    {
        REQUIRE_DISPLAY();
        Display *dpy = XOpenDisplay(mXvfb.display().constData());
        QVERIFY(dpy);
        const Window root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, SubstructureNotifyMask);
        XSync(dpy, False);
        const Atom showing = XInternAtom(dpy, "_NET_SHOWING_DESKTOP", False);

        WinUtils::getInstance()->backDesktop();

        XEvent event{};
        bool received = false;
        QTRY_VERIFY_WITH_TIMEOUT((received = received || XCheckTypedWindowEvent(dpy, root, ClientMessage, &event)),
                                 10000);
        XCloseDisplay(dpy);
        QCOMPARE(event.xclient.message_type, showing);
        QCOMPARE(event.xclient.format, 32);
        QCOMPARE(event.xclient.data.l[0], 1L);
    }

    // The backend normally lives until the process ends: quitting gives the
    // keycodes back at once, after what is still queued, whatever the idle delay.
    void quittingGivesKeycodesBack()
    {
        REQUIRE_CLIENT("qt");
        WinUtils::getInstance()->sendInput(QString::fromUtf8("退出"));
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(velmora_x11::keyboardMap(mXvfb.display()), mMapAtStart);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("退出"), 15000);
    }

    void cleanupTestCase()
    {
        // The backend goes first: its display must close before the server does.
        if (mBackend)
            WinUtils::getInstance()->setInputBackend(std::move(mPrevious));
        mBackend = nullptr;
        mTarget.stop();
        mXvfb.stop();
    }
};

VELMORA_TEST(tst_X11InputBackend)
#include "tst_X11InputBackend.moc"
