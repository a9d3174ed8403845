#include "VelmoraTest.h"

#include "LogCapture.h"
#include "TypingTexts.h"
#include "XvfbSession.h"
#include "platform/WinUtils.h"
#include "platform/X11ClientSync.h"
#include "platform/X11InputBackend.h"

#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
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

// Keycodes that carry any symbol now.
QVector<int> keycodesWithSymbols(const QByteArray &display)
{
    QVector<int> codes;
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return codes;
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(dpy, &min, &max);
    KeySym *syms = XGetKeyboardMapping(dpy, KeyCode(min), max - min + 1, &perCode);
    for (int code = min; code <= max; ++code) {
        for (int i = 0; i < perCode; ++i) {
            if (syms[(code - min) * perCode + i] != NoSymbol) {
                codes << code;
                break;
            }
        }
    }
    XFree(syms);
    XCloseDisplay(dpy);
    return codes;
}

// Presses (down true) or releases a key on the display's own keyboard, the
// one a user types on, not XTest's: what the backend sees as held by a hand.
void pressPhysicalKey(const QByteArray &display, KeySym keysym, bool down)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return;
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(dpy, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlaveKeyboard || QByteArray(devices[i].name).contains("XTEST"))
            continue;
        if (XDevice *keyboard = XOpenDevice(dpy, XID(devices[i].deviceid))) {
            XTestFakeDeviceKeyEvent(dpy, keyboard, XKeysymToKeycode(dpy, keysym), down ? True : False, nullptr, 0,
                                    CurrentTime);
            XSync(dpy, False);
            XCloseDevice(dpy, keyboard);
        }
        break;
    }
    XIFreeDeviceInfo(devices);
    XCloseDisplay(dpy);
}

// Whether XTest's own keyboard holds keycode down: the server's key state
// shows the user's keyboard and XTest's together, but a key left down on
// XTest's keyboard makes later XTest presses of it do nothing.
bool xtestHolds(const QByteArray &display, int keycode)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return true;
    bool held = false;
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(dpy, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlaveKeyboard || !QByteArray(devices[i].name).contains("XTEST"))
            continue;
        if (XDevice *keyboard = XOpenDevice(dpy, XID(devices[i].deviceid))) {
            if (XDeviceState *state = XQueryDeviceState(dpy, keyboard)) {
                XInputClass *part = state->data;
                for (int c = 0; c < state->num_classes; ++c) {
                    if (part->c_class == KeyClass)
                        held = held || (reinterpret_cast<XKeyState *>(part)->keys[keycode / 8] & (1 << (keycode % 8)));
                    part = reinterpret_cast<XInputClass *>(reinterpret_cast<char *>(part) + part->length);
                }
                XFreeDeviceState(state);
            }
            XCloseDevice(dpy, keyboard);
        }
    }
    XIFreeDeviceInfo(devices);
    XCloseDisplay(dpy);
    return held;
}

int keycodeOf(const QByteArray &display, KeySym keysym)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return -1;
    const int code = XKeysymToKeycode(dpy, keysym);
    XCloseDisplay(dpy);
    return code;
}

InputKeyEvent down(const QString &unit)
{
    InputKeyEvent e;
    e.keyCode = 1;
    e.tap = 1;
    e.text = unit;
    return e;
}

// Answers a ping of the window manager's (its own stamp) for the focused
// window and its ancestors, as a client does that read the window manager's
// ping before keys typed into it.
void answerWindowManagerPing(const QByteArray &display)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return;
    const Window root = DefaultRootWindow(dpy);
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    Window window = 0;
    int revert = 0;
    XGetInputFocus(dpy, &window, &revert);
    while (window && window != root && window != PointerRoot) {
        XEvent answer{};
        answer.xclient.type = ClientMessage;
        answer.xclient.window = root;
        answer.xclient.message_type = protocols;
        answer.xclient.format = 32;
        answer.xclient.data.l[0] = long(ping);
        answer.xclient.data.l[1] = 0x7ffffff0; // a server time, far ahead of any stamp of ours
        answer.xclient.data.l[2] = long(window);
        XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &answer);
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// Windows coming and going on the desktop, as menus and tooltips do: each is
// made, shown, hidden and destroyed, without the window manager or the focus.
void windowsComeAndGo(const QByteArray &display, int count)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    for (int i = 0; i < count; ++i) {
        const Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), 10, 10, 50, 20, 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(dpy, window);
        XUnmapWindow(dpy, window);
        XDestroyWindow(dpy, window);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// Moves the focused window count times, as a user dragging it about: each
// move goes to the window manager, which tells the window where it is now.
void moveFocusedWindow(const QByteArray &display, int count)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return;
    Window window = 0;
    int revert = 0;
    XGetInputFocus(dpy, &window, &revert);
    for (int i = 0; i < count; ++i) {
        XMoveWindow(dpy, window, 100 + (i % 2) * 40, 80);
        if (i % 100 == 99)
            XSync(dpy, False);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// The counts of the "characters left out: N" lines, in order.
QVector<int> charactersLeftOut(const LogCapture &log)
{
    const QString mark = QStringLiteral("characters left out:");
    QVector<int> counts;
    for (const QString &line : log.lines()) {
        const int at = line.indexOf(mark);
        if (at >= 0)
            counts << line.mid(at + mark.size()).trimmed().toInt();
    }
    return counts;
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
    bool mDisplayUp = false;
    std::unique_ptr<InputBackend> mPrevious;
    X11InputBackend *mBackend = nullptr;
    QVector<quint32> mMapAtStart;
    QByteArray mXkbAtStart;
    int mSparesAtStart = 0;
    int mStallMs = 0;

    // A short stall limit, for the rows that let a client pass it; still
    // well above the guard for a segment (about 0.75 s).
    static X11InputBackend::Limits shortLimits()
    {
        X11InputBackend::Limits limits;
        limits.stallMs = 4000;
        return limits;
    }

    bool setUpDisplay()
    {
        if (!mDisplayUp) {
            if (!mXvfb.start(&mError) || !mXvfb.startWindowManager(&mError))
                return false;
            mDisplayUp = true;
            mMapAtStart = velmora_x11::keyboardMap(mXvfb.display());
            mXkbAtStart = velmora_x11::xkbDump(mXvfb.display());
            if (mXkbAtStart.isEmpty()) {
                mError = QStringLiteral("xkbcomp could not read the keymap (package x11-xkb-utils)");
                return false;
            }
        }
        return mBackend || openBackend(X11InputBackend::Limits());
    }

    // The backend in WinUtils, opened afresh (the one before goes first: one
    // run at a time keeps the record of borrowed keycodes).
    bool openBackend(const X11InputBackend::Limits &limits)
    {
        closeBackend();
        mStallMs = limits.stallMs;
        std::unique_ptr<X11InputBackend> backend = X11InputBackend::open(mXvfb.display(), limits);
        if (!backend) {
            mError = QStringLiteral("the backend did not open the display");
            return false;
        }
        if (backend->spareKeycodes() == 0) {
            mError = QStringLiteral("the display has no spare keycode");
            return false;
        }
        if (mSparesAtStart == 0)
            mSparesAtStart = backend->spareKeycodes();
        mBackend = backend.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(backend));
        return true;
    }

    void closeBackend()
    {
        if (mBackend)
            WinUtils::getInstance()->setInputBackend(std::move(mPrevious));
        mBackend = nullptr;
    }

    // One client at a time has the focus: "qt" (a text box), "qt no ping"
    // (the same, not taking part in pings), "gtk" (a text view), "gtk slow".
    bool useClient(const QString &kind)
    {
        if (mClient == kind && mTarget.isRunning())
            return mTarget.clear();
        mTarget.stop();
        mClient = kind;
        return startClient(mTarget, kind);
    }

    // Starts target as a client of that kind; it takes the focus.
    bool startClient(velmora_x11::TypingTarget &target, const QString &kind)
    {
        QString program = velmora_x11::typingTargetProgram();
        QStringList arguments;
        if (kind == "qt no ping") {
            arguments << "--no-ping";
        } else if (kind.startsWith("gtk")) {
            program = velmora_x11::gtkPython();
            arguments << velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR));
            if (kind == "gtk slow")
                arguments << "--slow";
        }
        return target.start(program, arguments, mXvfb.display(), &mError);
    }

    QString targetText()
    {
        return mTarget.text();
    }

    // Where a typed text parts from the expected one and what the backend
    // did meanwhile: a failure under load tells which way it went.
    QString typingReport(const QString &received, const QString &expected) const
    {
        const X11InputBackend::Counters c = mBackend->counters();
        return velmora_x11::showDifference(received, expected)
            + QStringLiteral("; keymap changes %1, pings answered %2, missed %3, guard waits %4, "
                             "characters dropped %5, ms waiting for clients %6")
                  .arg(c.keymapChanges)
                  .arg(c.pingsAnswered)
                  .arg(c.pingsMissed)
                  .arg(c.guardWaits)
                  .arg(c.charactersDropped)
                  .arg(c.msWaitingForClients);
    }

    // Starts typing text and stops the client once a few keymap changes have
    // gone out, as a busy application stops reading its events: part of the
    // text has reached it, the rest is still to come.
    bool stopClientMidText(const QString &text)
    {
        const int changes = mBackend->counters().keymapChanges;
        WinUtils::getInstance()->sendInput(text);
        const QDeadlineTimer deadline(30000);
        while (mBackend->counters().keymapChanges < changes + 3 && !deadline.hasExpired())
            QThread::usleep(100);
        mTarget.pause();
        return !mBackend->waitUntilIdle(0);
    }

    // The client stops past the stall limit while a text is typed into it,
    // then goes on: it has missed a ping.
    void letClientMissAPing()
    {
        QVERIFY(stopClientMidText(velmora_x11::wideText(1500, 400)));
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
        mTarget.resume();
        QVERIFY(mTarget.clear(30000));
    }

private slots:
    // A row that fails half-way leaves neither a stopped client nor a short
    // limit to the rows after it.
    void cleanup()
    {
        if (mTarget.isRunning())
            mTarget.resume();
        if (mBackend && mStallMs != X11InputBackend::Limits().stallMs)
            openBackend(X11InputBackend::Limits());
    }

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
        QTest::addColumn<bool>("pastInputMethod");
        QTest::newRow("A") << true << 0u << uint(XK_a) << false;
        QTest::newRow("Delete is BackSpace") << true << 51u << uint(XK_BackSpace) << false;
        QTest::newRow("F11") << true << 103u << uint(XK_F11) << false;
        QTest::newRow("Command key is Super") << true << 55u << uint(XK_Super_L) << false;
        QTest::newRow("Control") << true << 59u << uint(XK_Control_L) << false;
        QTest::newRow("Option is Alt") << true << 58u << uint(XK_Alt_L) << false;
        QTest::newRow("Up") << true << 126u << uint(XK_Up) << false;
        QTest::newRow("unknown code") << true << 200u << 0u << false;
        QTest::newRow("latin-1 is itself") << false << uint(0xe9) << 0xe9u << false;
        QTest::newRow("newline is Return") << false << uint('\n') << uint(XK_Return) << false;
        QTest::newRow("chinese is a unicode keysym") << false << 0x4e2du << 0x1004e2du << false;
        QTest::newRow("emoji is a unicode keysym") << false << 0x1f600u << 0x101f600u << false;
        QTest::newRow("past an input method, ascii is a unicode keysym") << false << uint('a') << 0x1000061u << true;
        QTest::newRow("past an input method, latin-1 too") << false << uint(0xe9) << 0x10000e9u << true;
        QTest::newRow("past an input method, newline is Return") << false << uint('\n') << uint(XK_Return) << true;
        QTest::newRow("past an input method, tab is Tab") << false << uint('\t') << uint(XK_Tab) << true;
        QTest::newRow("past an input method, chinese as ever") << false << 0x4e2du << 0x1004e2du << true;
    }

    void keysyms()
    {
        QFETCH(bool, isKeyCode);
        QFETCH(uint, input);
        QFETCH(uint, keysym);
        QFETCH(bool, pastInputMethod);
        const quint32 actual = isKeyCode ? X11InputBackend::keysymForMacKeyCode(quint16(input))
                                         : X11InputBackend::keysymForCodePoint(char32_t(input), pastInputMethod);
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
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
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

    // A Shift the user holds on the keyboard when typing starts does not turn
    // the text into capitals. Let go of during the text, it is not pressed
    // again: nothing stays down and the user's next key is lower-case. Still
    // held at the end, it is down again, and once the user lets go the same holds.
    void heldModifierIsNotLeftDown_data()
    {
        QTest::addColumn<bool>("letGoMidText");
        QTest::newRow("let go of mid-text") << true;
        QTest::newRow("held to the end") << false;
    }

    void heldModifierIsNotLeftDown()
    {
        QFETCH(bool, letGoMidText);
        REQUIRE_CLIENT("gtk");
        const QByteArray display = mXvfb.display();
        const QString text = velmora_x11::wideText(600, 300) + QStringLiteral(" Shift ok");
        pressPhysicalKey(display, XK_Shift_L, true);
        if (letGoMidText) {
            QVERIFY(stopClientMidText(text));
            pressPhysicalKey(display, XK_Shift_L, false);
            mTarget.resume();
        } else {
            WinUtils::getInstance()->sendInput(text);
        }
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                  60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        const int shift = keycodeOf(display, XK_Shift_L);
        if (!letGoMidText) {
            QCOMPARE(heldKeys(display), QVector<int>{shift});
            pressPhysicalKey(display, XK_Shift_L, false);
        }
        QCOMPARE(heldKeys(display), QVector<int>());
        // Nor does the Shift the backend pressed again stay down where the
        // server no longer shows it, on XTest's own keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(!xtestHolds(display, shift), 10000);

        pressPhysicalKey(display, XK_x, true);
        pressPhysicalKey(display, XK_x, false);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), text + "x", 30000);
        // Shift pressed by XTest still works.
        WinUtils::getInstance()->sendInput(QStringLiteral("Zz"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), text + "xZz", 30000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(heldKeys(display), QVector<int>());
    }

    // A client stopped for two seconds in the middle of a text, as a busy
    // application stops reading its events, gets the whole text once it goes
    // on; also when answers to the window manager's pings arrive meanwhile
    // (they say nothing about our keys).
    void clientStoppedForAWhileGetsTheWholeText_data()
    {
        QTest::addColumn<bool>("windowManagerPings");
        QTest::newRow("nothing else arrives") << false;
        QTest::newRow("answers to the window manager's pings arrive") << true;
    }

    void clientStoppedForAWhileGetsTheWholeText()
    {
        QFETCH(bool, windowManagerPings);
        REQUIRE_CLIENT("gtk");
        const X11InputBackend::Counters before = mBackend->counters();
        const QString text = velmora_x11::wideText(1500, 400);
        QVERIFY(stopClientMidText(text));
        const QDeadlineTimer stopped(2000);
        while (!stopped.hasExpired()) {
            if (windowManagerPings)
                answerWindowManagerPing(mXvfb.display());
            QThread::msleep(50);
        }
        mTarget.resume();
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                  60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(mBackend->counters().pingsMissed, before.pingsMissed);
        QCOMPARE(mBackend->counters().charactersDropped, before.charactersDropped);
    }

    // Past the stall limit the rest of the text is dropped with one log line.
    // The keycodes the client has not read keep their symbols until it goes
    // on and answers; then the keyboard map is given back exactly.
    void clientStoppedPastTheLimitLosesTheRest()
    {
        REQUIRE_DISPLAY();
        QVERIFY2(openBackend(shortLimits()), qPrintable(mError));
        REQUIRE_CLIENT("gtk");
        const X11InputBackend::Counters before = mBackend->counters();
        LogCapture log;
        const QString text = velmora_x11::wideText(1500, 400);
        QVERIFY(stopClientMidText(text));
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);

        QCOMPARE(log.count(QStringLiteral("characters left out")), 1);
        QCOMPARE(log.lines(QtWarningMsg).size(), 1);
        QVERIFY(mBackend->borrowedKeycodes() > 0);
        const X11InputBackend::Counters after = mBackend->counters();
        QCOMPARE(after.pingsMissed, before.pingsMissed + 1);
        QVERIFY(after.charactersDropped > before.charactersDropped);

        mTarget.resume();
        const QString received = targetText();
        QVERIFY2(received.size() < text.size(), qPrintable(typingReport(received, text)));
        QTRY_COMPARE_WITH_TIMEOUT(mBackend->borrowedKeycodes(), 0, 30000);
        QCOMPARE(velmora_x11::xkbDump(mXvfb.display()), mXkbAtStart);
        QCOMPARE(log.lines(QtWarningMsg).size(), 1);
        QVERIFY(openBackend(X11InputBackend::Limits()));
    }

    // A window that loses the focus, or goes away, in the middle of a text
    // gets no more of it: the rest is dropped with one log line, none of it
    // reaches the window that has the focus now, and the map is given back.
    void windowLosingTheFocusGetsNoMore_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("another window takes the focus") << false;
        QTest::newRow("the window closes") << true;
    }

    void windowLosingTheFocusGetsNoMore()
    {
        QFETCH(bool, closed);
        REQUIRE_CLIENT("gtk");
        LogCapture log;
        QVERIFY(stopClientMidText(velmora_x11::wideText(1500, 400)));
        velmora_x11::TypingTarget other;
        if (closed) {
            mTarget.stop();
        } else {
            QVERIFY2(other.start(velmora_x11::typingTargetProgram(), {}, mXvfb.display(), &mError), qPrintable(mError));
            mTarget.resume();
        }
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
        QCOMPARE(log.count(QStringLiteral("characters left out")), 1);
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(velmora_x11::xkbDump(mXvfb.display()), mXkbAtStart);
        if (!closed)
            QCOMPARE(other.text(), QString());
        other.stop();
        mTarget.stop();
    }

    // Missing one ping does not put a window on the slow guard for ever: once
    // it answers again, it is typed into at the pace of its answers, and a
    // later stop (longer than a guard, shorter than the limit) is waited for.
    void windowThatMissedAPingIsPingedAgain()
    {
        REQUIRE_DISPLAY();
        QVERIFY2(openBackend(shortLimits()), qPrintable(mError));
        REQUIRE_CLIENT("gtk");
        letClientMissAPing();
        const X11InputBackend::Counters before = mBackend->counters();
        QCOMPARE(before.pingsMissed, 1);

        const QString text = velmora_x11::wideText(600, 300);
        WinUtils::getInstance()->sendInput(text);
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                  60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        const X11InputBackend::Counters after = mBackend->counters();
        QVERIFY(after.keymapChanges >= before.keymapChanges + 5);
        QVERIFY(after.pingsAnswered >= before.pingsAnswered + 5);
        QCOMPARE(after.guardWaits, before.guardWaits);
        QCOMPARE(after.pingsMissed, before.pingsMissed);

        QVERIFY(mTarget.clear(30000));
        QVERIFY(stopClientMidText(text));
        QThread::msleep(1500);
        mTarget.resume();
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                  60000);
        QVERIFY(openBackend(X11InputBackend::Limits()));
    }

    // A client stopped past the limit in the middle of a text is sent a second
    // text, or a key, while it is still stopped (it gets none of it: past the
    // limit again it is left out), or a second text once it goes on but is
    // still busy working through what came meanwhile (here it stops again for
    // a moment, within the limit: the text waits for its answer and arrives
    // whole). Or, while it is still stopped, another window takes the focus
    // and is sent a text: it borrows the keycodes the stopped one keeps and
    // gets all of it. Whatever the stopped one reads once it goes on is, text
    // by text, what was sent: the first part of each text, the rest counted by
    // its "characters left out" line. A last text, when it has the focus,
    // shows nothing else arrived meanwhile; then the map is given back exactly.
    void windowThatMissedAPingReadsOnlyWhatWasSent_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("then");
        QTest::newRow("qt, a second text while it is still stopped") << "qt" << "text";
        QTest::newRow("gtk, a second text while it is still stopped") << "gtk" << "text";
        QTest::newRow("gtk, a Backspace while it is still stopped") << "gtk" << "Backspace";
        QTest::newRow("gtk, a second text while it is still busy") << "gtk" << "text once busy";
        QTest::newRow("qt, a text into another window while it is still stopped") << "qt" << "text elsewhere";
    }

    void windowThatMissedAPingReadsOnlyWhatWasSent()
    {
        QFETCH(QString, client);
        QFETCH(QString, then);
        REQUIRE_DISPLAY();
        QVERIFY2(openBackend(shortLimits()), qPrintable(mError));
        REQUIRE_CLIENT(client);
        LogCapture log;
        QStringList texts = {velmora_x11::wideText(1500, 400)};
        QVERIFY(stopClientMidText(texts.first()));
        QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
        QCOMPARE(charactersLeftOut(log).size(), 1);

        WinUtils *w = WinUtils::getInstance();
        velmora_x11::TypingTarget elsewhere;
        if (then == "text elsewhere") {
            QVERIFY2(startClient(elsewhere, "gtk"), qPrintable(mError));
            const QString text = velmora_x11::mixedText(600);
            w->sendInput(text);
            QVERIFY(mBackend->waitUntilIdle(60000));
            QString received;
            QTRY_VERIFY2_WITH_TIMEOUT((received = elsewhere.text()) == text,
                                      qPrintable(typingReport(received, text)), 60000);
            QCOMPARE(charactersLeftOut(log).size(), 1);
            QCOMPARE(log.count(QStringLiteral("no spare keycode free")), 0);
        } else if (then == "text once busy") {
            mTarget.resume();
            texts << velmora_x11::wideText(600, 300);
            w->sendInput(texts.last());
            mTarget.pause();
            QThread::msleep(1500);
        } else if (then == "text") {
            texts << velmora_x11::wideText(600, 300);
            w->sendInput(texts.last());
            QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
            QCOMPARE(charactersLeftOut(log), (QVector<int>{charactersLeftOut(log).first(), texts.last().size()}));
        } else {
            w->backspace();
            QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
            QCOMPARE(log.count(QStringLiteral("keys left out: 1")), 1);
        }
        mTarget.resume();
        // With the focus elsewhere there is no last text: it reads the first part of its one text alone.
        if (then != "text elsewhere") {
            texts << velmora_x11::mixedText(80);
            w->sendInput(texts.last());
            QVERIFY(mBackend->waitUntilIdle(60000));
        }

        const QVector<int> leftOut = charactersLeftOut(log) + QVector<int>(texts.size(), 0);
        QString expected;
        for (int i = 0; i < texts.size(); ++i)
            expected += texts.at(i).left(texts.at(i).size() - leftOut.at(i));
        QVERIFY(then == "text elsewhere" || expected.endsWith(texts.last()));
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == expected,
                                  qPrintable(typingReport(received, expected)), 60000);
        QCOMPARE(charactersLeftOut(log).size(), then == "text" ? 2 : 1);

        mBackend->restoreKeymap();
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(velmora_x11::xkbDump(mXvfb.display()), mXkbAtStart);
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
        QVERIFY(openBackend(X11InputBackend::Limits()));
        if (elsewhere.isRunning()) {
            elsewhere.stop();
            mTarget.stop();
        }
    }

    // A client that takes no part in pings (many older X programs) is given
    // time by a guard before each keymap change; the text still arrives exactly.
    void clientWithoutPingsIsTimedByAGuard()
    {
        REQUIRE_CLIENT("qt no ping");
        const X11InputBackend::Counters before = mBackend->counters();
        const QString text = velmora_x11::wideText(200, 100);
        WinUtils::getInstance()->sendInput(text);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), text, 60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        const X11InputBackend::Counters after = mBackend->counters();
        QCOMPARE(after.pingsAnswered, before.pingsAnswered);
        QCOMPARE(after.pingsMissed, before.pingsMissed);
        QVERIFY(after.guardWaits >= before.guardWaits + 2);
        mBackend->restoreKeymap();
        QCOMPARE(velmora_x11::keyboardMap(mXvfb.display()), mMapAtStart);
    }

    // A window without pings that was typed into a while ago has had time to
    // read those keys: the guards of the next text wait only for what that
    // text itself needs, as in a window never typed into. Only time that has
    // passed since the earlier keys counts, not how many there were.
    void guardCountsTimeThatHasPassed()
    {
        REQUIRE_CLIENT("qt no ping");
        const QString text = velmora_x11::wideText(200, 100);
        const auto typeMeasured = [this, &text](X11InputBackend::Counters *spent) {
            mBackend->restoreKeymap();
            const X11InputBackend::Counters before = mBackend->counters();
            WinUtils::getInstance()->sendInput(text);
            QString received;
            QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                      60000);
            QVERIFY(mBackend->waitUntilIdle(30000));
            const X11InputBackend::Counters after = mBackend->counters();
            spent->guardWaits = after.guardWaits - before.guardWaits;
            spent->msGuarded = after.msGuarded - before.msGuarded;
            QVERIFY(mTarget.clear(30000));
        };
        X11InputBackend::Counters fresh;
        typeMeasured(&fresh);
        QVERIFY(fresh.guardWaits >= 2);

        // 400 characters take a guard 4 s to count as read; the user pauses
        // longer. They go out on the keyboard's own keys, with the spare ones
        // given back: nothing is waited for until the next text.
        mBackend->restoreKeymap();
        const QString earlier = velmora_x11::asciiText(400);
        WinUtils::getInstance()->sendInput(earlier);
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), earlier, 60000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QVERIFY(mTarget.clear(30000));
        QThread::sleep(5);

        X11InputBackend::Counters later;
        typeMeasured(&later);
        QCOMPARE(later.guardWaits, fresh.guardWaits);
        QVERIFY2(later.msGuarded < fresh.msGuarded + 2000,
                 qPrintable(QStringLiteral("the guards set out to wait %1 ms, %2 ms in a fresh window")
                                .arg(later.msGuarded)
                                .arg(fresh.msGuarded)));
    }

    // A window that went away unheard leaves its number to the next window
    // made, often of the next client that connects. That window starts
    // afresh: one taking part in pings is pinged, not timed by the guard of
    // the window before, which took no part and had just been sent a long text.
    void newWindowWithAGoneWindowsNumberStartsAfresh()
    {
        REQUIRE_DISPLAY();
        Display *ours = XOpenDisplay(mXvfb.display().constData());
        QVERIFY(ours);
        // A window of the window manager's, as applications have: shown once it is mapped.
        const auto focusedWindow = [](Display *client, bool pings) {
            const Window window = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 100, 100, 0, 0, 0);
            Atom protocol = XInternAtom(client, pings ? "_NET_WM_PING" : "WM_DELETE_WINDOW", False);
            XSetWMProtocols(client, window, &protocol, 1);
            XSelectInput(client, window, StructureNotifyMask);
            XMapWindow(client, window);
            XEvent event;
            do
                XWindowEvent(client, window, StructureNotifyMask, &event);
            while (event.type != MapNotify);
            return window;
        };
        // The window manager may hand the focus to a window of its own once
        // the focused one has gone: set again until it stays.
        const auto takeFocus = [](Display *client, Window window) {
            XSetInputFocus(client, window, RevertToPointerRoot, CurrentTime);
            XSync(client, False);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(client, &focus, &revert);
            return focus == window;
        };
        Display *before = XOpenDisplay(mXvfb.display().constData());
        const Window gone = focusedWindow(before, false);
        QTRY_VERIFY(takeFocus(before, gone));
        {
            QElapsedTimer waited;
            waited.start();
            X11ClientSync sync(ours, 300);
            // Should the guard of the window before hold the wait, it gives way after a while.
            sync.setInterruption(-1, [&waited] { return waited.elapsed() > 3000; });
            sync.lookAgain();
            QCOMPARE(sync.focusTarget(), gone);
            sync.sent(gone, 6000, {});
            XCloseDisplay(before);

            Display *after = XOpenDisplay(mXvfb.display().constData());
            const Window window = focusedWindow(after, true);
            if (window != gone) {
                XCloseDisplay(after);
                XCloseDisplay(ours);
                QSKIP("the X server gave the new window a number of its own");
            }
            QTRY_VERIFY(takeFocus(after, window));
            sync.lookAgain();
            QCOMPARE(sync.focusTarget(), window);
            sync.sent(window, 1, {250});
            // Not answered here: it lets the short limit pass, having been pinged.
            const X11ClientSync::Result result = sync.confirm(0);
            QCOMPARE(sync.guardedMs(), qint64(0));
            QCOMPARE(int(result), int(X11ClientSync::Result::Confirmed));
            QCOMPARE(sync.missed(), 1);
            QVERIFY(sync.silent(window));
            XSync(ours, False); // its last requests name the window
            XCloseDisplay(after);
        }
        XCloseDisplay(ours);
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
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = targetText()) == text, qPrintable(typingReport(received, text)),
                                  60000);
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

    // A backend that waits for no answer is told nothing of what happens on
    // the desktop: it would not read it while it sleeps, and the display would
    // keep all of it for it. Neither of the windows that come and go, nor of
    // the moves of a window it typed into.
    void idleBackendHearsNothingOfOtherWindows_data()
    {
        QTest::addColumn<bool>("moveTheWindowTypedInto");
        QTest::newRow("windows come and go") << false;
        QTest::newRow("the window typed into moves 2,000 times") << true;
    }

    void idleBackendHearsNothingOfOtherWindows()
    {
        QFETCH(bool, moveTheWindowTypedInto);
        REQUIRE_CLIENT("qt");
        WinUtils::getInstance()->sendInput(QString::fromUtf8("空闲"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("空闲"), 30000);
        mBackend->restoreKeymap();
        const int before = mBackend->counters().otherEvents;
        if (moveTheWindowTypedInto) {
            moveFocusedWindow(mXvfb.display(), 2000);
            QVERIFY(mXvfb.waitForWindowManager(60000));
        } else {
            windowsComeAndGo(mXvfb.display(), 100);
        }
        // An operation reads whatever the display sent meanwhile.
        WinUtils::getInstance()->sendInput(QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("空闲a"), 30000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        const int heard = mBackend->counters().otherEvents - before;
        QVERIFY2(heard < 20, qPrintable(QString::number(heard)));
    }

    // A wait for answers that ends without the answer (an idle give-back
    // giving way to another operation, the window losing the focus, the limit
    // passing) stops listening too: neither the window's answer, read later
    // with no wait to follow, nor the window's own moves may leave anything
    // listened to while the backend sleeps.
    void waitCutShortLeavesNothingListenedTo_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("expected");
        QTest::newRow("interrupted") << "interrupted" << int(X11ClientSync::Result::Interrupted);
        QTest::newRow("focus lost") << "focus lost" << int(X11ClientSync::Result::FocusLost);
        QTest::newRow("past the limit") << "past the limit" << int(X11ClientSync::Result::Confirmed);
    }

    void waitCutShortLeavesNothingListenedTo()
    {
        QFETCH(QString, end);
        QFETCH(int, expected);
        REQUIRE_DISPLAY();
        Display *client = XOpenDisplay(mXvfb.display().constData());
        Display *ours = XOpenDisplay(mXvfb.display().constData());
        QVERIFY(client && ours);
        const Window root = DefaultRootWindow(client);
        // A window that takes part in pings; its client answers when the test
        // says so. Out of the window manager's hands, so its moves are its own.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window window = XCreateWindow(client, root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                            CopyFromParent, CWOverrideRedirect, &attributes);
        Atom ping = XInternAtom(client, "_NET_WM_PING", False);
        XSetWMProtocols(client, window, &ping, 1);
        XSync(client, False);

        {
            X11ClientSync sync(ours, end == "past the limit" ? 300 : 30000);
            int heard = 0;
            sync.setEventHandler([&heard](void *) { ++heard; });
            sync.setInterruption(-1, [&end] { return end == "interrupted"; });
            sync.sent(window, 1, {250});
            // Typed into but without the focus: the wait for it ends at the first look at the focus.
            QCOMPARE(int(sync.confirm(end == "focus lost" ? window : 0)), expected);
            QCOMPARE(sync.silent(window), end == "past the limit");
            XSync(ours, False);

            // The window reads our ping only now and answers it, as a client does.
            XEvent event{};
            bool pinged = false;
            QTRY_VERIFY_WITH_TIMEOUT(pinged || (pinged = XCheckTypedEvent(client, ClientMessage, &event)), 10000);
            event.xclient.window = root;
            XSendEvent(client, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
            XSync(client, False);
            XSync(ours, False);
            sync.readEvents();

            windowsComeAndGo(mXvfb.display(), 100);
            for (int i = 0; i < 100; ++i)
                XMoveWindow(client, window, i % 2, 0);
            XSync(client, False);
            XSync(ours, False);
            sync.readEvents();
            QVERIFY2(heard < 20, qPrintable(QString::number(heard)));
        }
        XCloseDisplay(ours);
        XDestroyWindow(client, window);
        XCloseDisplay(client);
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
        w->sendInput(QStringLiteral("z"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), expected, 15000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
    }

    // Show the desktop is a request to the window manager, not a key: the
    // manager shows the desktop, and no key reaches the client or stays down.
    void backDesktopAsksTheWindowManager()
    {
        REQUIRE_CLIENT("qt");
        WinUtils::getInstance()->sendInput(QStringLiteral("xy"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QStringLiteral("xy"), 15000);
        Display *dpy = XOpenDisplay(mXvfb.display().constData());
        QVERIFY(dpy);
        const Window root = DefaultRootWindow(dpy);
        const Atom showing = XInternAtom(dpy, "_NET_SHOWING_DESKTOP", False);
        auto showingDesktop = [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            long value = -1;
            if (XGetWindowProperty(dpy, root, showing, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                    == Success
                && data) {
                if (count == 1)
                    value = *reinterpret_cast<long *>(data);
                XFree(data);
            }
            return value;
        };
        QCOMPARE(showingDesktop(), 0L);

        WinUtils::getInstance()->backDesktop();
        QTRY_COMPARE_WITH_TIMEOUT(showingDesktop(), 1L, 10000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
        QCOMPARE(targetText(), QStringLiteral("xy"));

        // Back to the windows, and a client of its own for the next test.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = showing;
        event.xclient.format = 32;
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(dpy, False);
        XCloseDisplay(dpy);
        mTarget.stop();
    }

    // Quitting while the focused client is stopped: the keyboard map is given
    // back at once, without waiting for the client, exactly as it was; also
    // the keycodes kept for it once it let the limit pass.
    void quitWhileAClientIsStoppedGivesTheMapBack_data()
    {
        QTest::addColumn<bool>("pastTheLimit");
        QTest::newRow("while the text waits for it") << false;
        QTest::newRow("past the limit, its keycodes kept") << true;
    }

    void quitWhileAClientIsStoppedGivesTheMapBack()
    {
        QFETCH(bool, pastTheLimit);
        REQUIRE_DISPLAY();
        if (pastTheLimit)
            QVERIFY2(openBackend(shortLimits()), qPrintable(mError));
        REQUIRE_CLIENT("gtk");
        LogCapture log;
        QVERIFY(stopClientMidText(velmora_x11::wideText(1500, 400)));
        if (pastTheLimit) {
            QTRY_VERIFY_WITH_TIMEOUT(mBackend->waitUntilIdle(0), 30000);
            QVERIFY(mBackend->borrowedKeycodes() > 0);
        }
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(velmora_x11::xkbDump(mXvfb.display()), mXkbAtStart);
        QCOMPARE(log.count(QStringLiteral("characters left out")), 1);
        mTarget.resume();
        QVERIFY(mTarget.clear(30000));
    }

    // A run that dies with keycodes borrowed leaves them changed; the next
    // start recognises them and gives them back, so every spare keycode is
    // there again. A key someone changed since is not ours any more.
    void leftoversOfADeadRunAreGivenBack_data()
    {
        QTest::addColumn<bool>("oneChangedSince");
        QTest::addColumn<bool>("midChange");
        QTest::newRow("as the run left them") << false << false;
        QTest::newRow("one changed since") << true << false;
        // The record then lists each key under its state before the change too.
        QTest::newRow("the run died during a keymap change") << false << true;
    }

    void leftoversOfADeadRunAreGivenBack()
    {
        QFETCH(bool, oneChangedSince);
        QFETCH(bool, midChange);
        REQUIRE_CLIENT("qt");
        closeBackend();
        const QByteArray display = mXvfb.display();
        const QVector<int> symbolsBefore = keycodesWithSymbols(display);

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        run.setProcessEnvironment(env);
        run.start(velmora_x11::typingTargetProgram(), {"--crash-after-typing", QString::fromUtf8("遗留的键")});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QVector<int> leftovers;
        for (const int code : keycodesWithSymbols(display)) {
            if (!symbolsBefore.contains(code))
                leftovers << code;
        }
        QCOMPARE(run.readAllStandardOutput().trimmed(), QByteArray("borrowed ") + QByteArray::number(leftovers.size()));
        QVERIFY(leftovers.size() >= 2);

        if (midChange) {
            Display *dpy = XOpenDisplay(display.constData());
            QVERIFY(dpy);
            const Window root = DefaultRootWindow(dpy);
            const Atom record = XInternAtom(dpy, "_VELMORA_BORROWED_KEYS", False);
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            QVector<long> entries;
            if (XGetWindowProperty(dpy, root, record, 0, 3 * 256, False, XA_INTEGER, &type, &format, &count, &after,
                                   &data)
                    == Success
                && data) {
                const auto *longs = reinterpret_cast<const long *>(data);
                entries = QVector<long>(longs, longs + count);
                XFree(data);
            }
            QCOMPARE(entries.size(), 3 * leftovers.size());
            for (int i = 0; i < leftovers.size(); ++i)
                entries << entries.at(3 * i) << long(0x1004e00 + i) << long(0x1004f00 + i);
            XChangeProperty(dpy, root, record, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(entries.constData()), entries.size());
            XSync(dpy, False);
            XCloseDisplay(dpy);
        }
        if (oneChangedSince) {
            Display *dpy = XOpenDisplay(display.constData());
            QVERIFY(dpy);
            KeySym mine = XK_F35;
            XChangeKeyboardMapping(dpy, leftovers.first(), 1, &mine, 1);
            XSync(dpy, False);
            XCloseDisplay(dpy);
        }
        QVERIFY2(openBackend(X11InputBackend::Limits()), qPrintable(mError));
        QCOMPARE(mBackend->counters().leftoversGivenBack, leftovers.size() - (oneChangedSince ? 1 : 0));
        if (oneChangedSince) {
            QVector<int> expected = symbolsBefore + QVector<int>{leftovers.first()};
            std::sort(expected.begin(), expected.end());
            QCOMPARE(keycodesWithSymbols(display), expected);
            Display *dpy = XOpenDisplay(display.constData());
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(dpy, leftovers.first(), 1, &none, 1);
            XSync(dpy, False);
            XCloseDisplay(dpy);
            QVERIFY(openBackend(X11InputBackend::Limits()));
        }
        QCOMPARE(mBackend->spareKeycodes(), mSparesAtStart);
        QCOMPARE(velmora_x11::xkbDump(display), mXkbAtStart);
    }

    void cleanupTestCase()
    {
        // The backend goes first: its display must close before the server does.
        closeBackend();
        mTarget.stop();
        mXvfb.stop();
    }
};

VELMORA_TEST(tst_X11InputBackend)
#include "tst_X11InputBackend.moc"
