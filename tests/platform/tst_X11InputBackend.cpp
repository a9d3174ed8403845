#include "VelmoraTest.h"

#include "XvfbSession.h"
#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Keycodes without any symbol on a display: the spare ones the backend borrows.
int emptyKeycodes(const QByteArray &display)
{
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return -1;
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    int empty = 0;
    for (int code = 0; code <= maxCode - minCode; ++code) {
        bool none = true;
        for (int i = 0; i < perCode; ++i)
            none = none && map[code * perCode + i] == NoSymbol;
        empty += none ? 1 : 0;
    }
    XFree(map);
    XCloseDisplay(dpy);
    return empty;
}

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

InputKeyEvent down(const QString &unit)
{
    InputKeyEvent e;
    e.keyCode = 1;
    e.tap = 1;
    e.text = unit;
    return e;
}

} // namespace

class tst_X11InputBackend : public QObject
{
    Q_OBJECT

private:
    velmora_x11::XvfbServer mXvfb;
    velmora_x11::TypingTarget mTarget;
    std::unique_ptr<InputBackend> mPrevious;
    X11InputBackend *mBackend = nullptr;
    int mEmptyBefore = -1;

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

    // The real thing: Xvfb, a separate Qt client with a focused line edit, and
    // WinUtils typing into it through the X11 backend.
    void typesIntoARealClient()
    {
        if (velmora_x11::XvfbServer::executable().isEmpty())
            QSKIP("Xvfb is not installed: the end-to-end typing test needs it (package xvfb)");
        QString error;
        QVERIFY2(mXvfb.start(&error), qPrintable(error));
        const QString binDir = qEnvironmentVariable("VELMORA_TEST_BIN_DIR", QCoreApplication::applicationDirPath());
        const QString target = binDir + "/velmora_typing_target";
        QVERIFY2(mTarget.start(target, {}, mXvfb.display(), &error), qPrintable(error));
        mEmptyBefore = emptyKeycodes(mXvfb.display());
        QVERIFY(mEmptyBefore > 0);

        std::unique_ptr<X11InputBackend> backend = X11InputBackend::open(mXvfb.display());
        QVERIFY(backend);
        mBackend = backend.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(backend));
        WinUtils *w = WinUtils::getInstance();

        w->sendInput(QString::fromUtf8("ab中文😀"));
        w->backspace();
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("ab中文"), 15000);

        // Select all, then type over it: Control must have been released, or the
        // replacement would arrive as shortcuts instead of text.
        w->selectAll();
        w->sendInput(QString::fromUtf8("替换 Text!"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString::fromUtf8("替换 Text!"), 15000);
    }

    void userShortcutPassesThrough()
    {
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
        WinUtils *w = WinUtils::getInstance();
        // Control+A as a user shortcut: downs in order, ups in reverse; then Delete.
        w->sendKeyboard(59, true);
        w->sendKeyboard(0, true);
        w->sendKeyboard(0, false);
        w->sendKeyboard(59, false);
        w->backspace();
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QString(""), 15000);
    }

    void capsLockDoesNotChangeTypedLetters()
    {
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
        QVERIFY(capsLocked(mXvfb.display(), 1));
        WinUtils::getInstance()->sendInput(QStringLiteral("aB1"));
        QTRY_COMPARE_WITH_TIMEOUT(targetText(), QStringLiteral("aB1"), 15000);
        QVERIFY(capsLocked(mXvfb.display()));
        capsLocked(mXvfb.display(), 0);
    }

    void spareKeycodesAreGivenBack()
    {
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
        QVERIFY(mBackend->borrowedKeycodes() > 0);
        QVERIFY(emptyKeycodes(mXvfb.display()) < mEmptyBefore);
        // Given back on its own once typing has been idle.
        QTRY_COMPARE_WITH_TIMEOUT(mBackend->borrowedKeycodes(), 0, 15000);
        QCOMPARE(emptyKeycodes(mXvfb.display()), mEmptyBefore);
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
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        WinUtils *w = WinUtils::getInstance();
        w->selectAll();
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
        QCOMPARE(heldKeys(mXvfb.display()), QVector<int>());
    }

    // Show the desktop is a request to the window manager, not a key.
    void backDesktopAsksTheWindowManager()
    {
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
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
    // keycodes back at once, whatever the idle delay.
    void quittingGivesKeycodesBack()
    {
        if (!mBackend)
            QSKIP("needs the display of typesIntoARealClient");
        WinUtils::getInstance()->sendInput(QString::fromUtf8("退出"));
        QVERIFY(mBackend->borrowedKeycodes() > 0);
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QCOMPARE(mBackend->borrowedKeycodes(), 0);
        QCOMPARE(emptyKeycodes(mXvfb.display()), mEmptyBefore);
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
