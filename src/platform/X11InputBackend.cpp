#include "platform/X11InputBackend.h"
#include "app/Logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

// X headers last: they define macros (None, Bool, KeyPress...) that clash with Qt's.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A spare keycode is not re-used for another symbol sooner than this after
// its last press, so that clients still reading the older keymap see the
// symbol that was meant when they handle that press.
constexpr qint64 kReuseGapMs = 150;
// Borrowed keycodes are put back after typing has been idle this long.
constexpr int kRestoreDelayMs = 2000;
constexpr int kMaxSpareKeycodes = 64;

int nonFatalXError(Display *display, XErrorEvent *error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    qCWarning(lcPlatform) << "X error:" << text << "request" << int(error->request_code);
    return 0;
}

struct MacKey
{
    quint16 code;
    KeySym keysym;
};

// macOS virtual key codes of the shared key table (and a few neighbours).
const MacKey kMacKeys[] = {
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x},
    {8, XK_c}, {9, XK_v}, {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e}, {15, XK_r},
    {16, XK_y}, {17, XK_t}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {22, XK_6},
    {23, XK_5}, {24, XK_equal}, {25, XK_9}, {26, XK_7}, {27, XK_minus}, {28, XK_8},
    {29, XK_0}, {30, XK_bracketright}, {31, XK_o}, {32, XK_u}, {33, XK_bracketleft},
    {34, XK_i}, {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j}, {39, XK_apostrophe},
    {40, XK_k}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash},
    {45, XK_n}, {46, XK_m}, {47, XK_period}, {48, XK_Tab}, {49, XK_space}, {50, XK_grave},
    {51, XK_BackSpace}, {53, XK_Escape},
    // The Command key is the Super key, as the shortcut field records it;
    // the Command flag of the built-in shortcuts is Control. Option is Alt.
    {54, XK_Super_R}, {55, XK_Super_L}, {56, XK_Shift_L}, {57, XK_Caps_Lock},
    {58, XK_Alt_L}, {59, XK_Control_L}, {60, XK_Shift_R}, {61, XK_Alt_R}, {62, XK_Control_R},
    {64, XK_F17}, {76, XK_KP_Enter}, {79, XK_F18}, {80, XK_F19}, {90, XK_F20},
    {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3}, {100, XK_F8}, {101, XK_F9},
    {103, XK_F11}, {105, XK_F13}, {106, XK_F16}, {107, XK_F14}, {109, XK_F10}, {111, XK_F12},
    {113, XK_F15}, {115, XK_Home}, {116, XK_Prior}, {117, XK_Delete}, {118, XK_F4},
    {119, XK_End}, {120, XK_F2}, {121, XK_Next}, {122, XK_F1}, {123, XK_Left},
    {124, XK_Right}, {125, XK_Down}, {126, XK_Up},
};

} // namespace

struct X11InputBackend::Private
{
    struct Slot
    {
        KeyCode keycode = 0;
        KeySym keysym = NoSymbol;
        qint64 lastUse = -1;
        int held = 0;
    };

    Display *display = nullptr;
    QVector<Slot> spares;
    QElapsedTimer clock;
    QTimer restoreTimer;

    ~Private()
    {
        if (display)
            XCloseDisplay(display);
    }

    void findSpareKeycodes()
    {
        int minCode = 0;
        int maxCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        int perCode = 0;
        KeySym *map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        if (!map)
            return;
        // From the top down: the high keycodes are the ones no keyboard uses.
        for (int code = maxCode; code >= minCode && spares.size() < kMaxSpareKeycodes; --code) {
            const KeySym *syms = map + (code - minCode) * perCode;
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && syms[i] == NoSymbol;
            if (empty) {
                Slot slot;
                slot.keycode = KeyCode(code);
                spares.append(slot);
            }
        }
        XFree(map);
    }

    bool isSpare(KeyCode keycode) const
    {
        for (const Slot &slot : spares) {
            if (slot.keycode == keycode)
                return true;
        }
        return false;
    }

    void remap(Slot &slot, KeySym keysym)
    {
        KeySym syms[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, slot.keycode, 2, syms, 1);
        slot.keysym = keysym;
    }

    // A keycode that produces keysym: one of the keyboard's own when it has one
    // (for keys pressed by code), otherwise a spare keycode mapped to it.
    KeyCode keycodeFor(KeySym keysym, bool preferOwn)
    {
        if (preferOwn) {
            const KeyCode own = XKeysymToKeycode(display, keysym);
            if (own != 0 && !isSpare(own))
                return own;
        }
        for (Slot &slot : spares) {
            if (slot.keysym == keysym)
                return slot.keycode;
        }
        Slot *chosen = nullptr;
        for (Slot &slot : spares) {
            if (slot.held > 0)
                continue;
            if (!chosen || slot.lastUse < chosen->lastUse)
                chosen = &slot;
        }
        if (!chosen) {
            qCWarning(lcPlatform) << "X11 input: no spare keycode free";
            return 0;
        }
        if (chosen->lastUse >= 0) {
            const qint64 wait = chosen->lastUse + kReuseGapMs - clock.elapsed();
            if (wait > 0) {
                XSync(display, False);
                QThread::msleep(static_cast<unsigned long>(wait));
            }
        }
        remap(*chosen, keysym);
        return chosen->keycode;
    }

    Slot *slotOf(KeyCode keycode)
    {
        for (Slot &slot : spares) {
            if (slot.keycode == keycode)
                return &slot;
        }
        return nullptr;
    }

    void press(KeyCode keycode, bool down)
    {
        if (keycode == 0)
            return;
        XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
        if (Slot *slot = slotOf(keycode)) {
            slot->lastUse = clock.elapsed();
            slot->held = down ? slot->held + 1 : qMax(0, slot->held - 1);
        }
    }

    void pressKeysym(KeySym keysym, bool down)
    {
        press(keycodeFor(keysym, true), down);
    }

    void tap(KeyCode keycode)
    {
        press(keycode, true);
        press(keycode, false);
    }

    // Every keymap change sends this connection a few notifications that
    // nothing asks for; read them off so Xlib's queue does not grow with
    // every character typed, and keep Xlib's own keymap copy current.
    void drainEvents()
    {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
        }
    }

    void finish()
    {
        XFlush(display);
        drainEvents();
        restoreTimer.start(kRestoreDelayMs);
    }

    void restore()
    {
        restoreTimer.stop();
        bool changed = false;
        for (Slot &slot : spares) {
            if (slot.keysym == NoSymbol || slot.held > 0)
                continue;
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, slot.keycode, 2, none, 1);
            slot.keysym = NoSymbol;
            changed = true;
        }
        if (changed)
            XSync(display, False);
        drainEvents();
    }
};

std::unique_ptr<X11InputBackend> X11InputBackend::open(const QByteArray &displayName)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        qCDebug(lcPlatform) << "X11 input: cannot open display" << displayName;
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        qCDebug(lcPlatform) << "X11 input: the display has no XTest extension";
        XCloseDisplay(display);
        return nullptr;
    }
    // Xlib's default error handler ends the process; a refused request must not.
    XSetErrorHandler(nonFatalXError);
    // Our fake events must not be held up by another client's grab of the server.
    XTestGrabControl(display, True);

    auto d = std::make_unique<Private>();
    d->display = display;
    d->clock.start();
    d->findSpareKeycodes();
    if (d->spares.isEmpty())
        qCWarning(lcPlatform) << "X11 input: no spare keycode, text cannot be typed";
    d->restoreTimer.setSingleShot(true);
    Private *raw = d.get();
    QObject::connect(&d->restoreTimer, &QTimer::timeout, [raw] { raw->restore(); });
    // The backend usually lives as long as the process: give the keycodes back
    // when the application quits, not only after the idle delay.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &d->restoreTimer, [raw] { raw->restore(); });
    return std::unique_ptr<X11InputBackend>(new X11InputBackend(std::move(d)));
}

X11InputBackend::X11InputBackend(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

X11InputBackend::~X11InputBackend()
{
    d->restore();
}

QString X11InputBackend::name() const
{
    return QStringLiteral("x11");
}

bool X11InputBackend::isAvailable() const
{
    return true;
}

void X11InputBackend::postKeys(const QVector<InputKeyEvent> &events)
{
    for (const InputKeyEvent &event : events) {
        const KeySym keysym = keysymForMacKeyCode(event.keyCode);
        if (keysym == 0) {
            qCDebug(lcPlatform) << "X11 input: no X key for key code" << event.keyCode;
            continue;
        }
        const bool command = event.flags & InputKeyEvent::CommandFlag;
        if (event.keyDown) {
            if (command)
                d->pressKeysym(XK_Control_L, true);
            d->pressKeysym(keysym, true);
        } else {
            d->pressKeysym(keysym, false);
            if (command)
                d->pressKeysym(XK_Control_L, false);
        }
    }
    d->finish();
}

void X11InputBackend::typeText(const QVector<InputKeyEvent> &events)
{
    const QVector<char32_t> points = codePoints(events);
    qCDebug(lcPlatform) << "X11 input: typing characters:" << points.size();
    if (points.isEmpty())
        return;

    // Caps Lock would turn typed letters into capitals: release it while typing.
    XkbStateRec state{};
    XkbGetState(d->display, XkbUseCoreKbd, &state);
    const bool capsLocked = state.locked_mods & LockMask;
    if (capsLocked)
        XkbLockModifiers(d->display, XkbUseCoreKbd, LockMask, 0);

    for (const char32_t point : points) {
        const KeyCode keycode = d->keycodeFor(keysymForCodePoint(point), false);
        d->tap(keycode);
        XFlush(d->display);
    }

    if (capsLocked)
        XkbLockModifiers(d->display, XkbUseCoreKbd, LockMask, LockMask);
    d->finish();
}

void X11InputBackend::postShortcut(const InputKeyEvent &keyDown)
{
    const KeySym keysym = keysymForMacKeyCode(keyDown.keyCode);
    if (keysym == 0) {
        qCDebug(lcPlatform) << "X11 input: no X key for key code" << keyDown.keyCode;
        return;
    }
    // Given as a key-down only; the key-up follows so no key stays held.
    InputKeyEvent keyUp = keyDown;
    keyUp.keyDown = false;
    postKeys({keyDown, keyUp});
}

void X11InputBackend::showDesktop(const QVector<InputKeyEvent> &)
{
    const Window root = DefaultRootWindow(d->display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(d->display, "_NET_SHOWING_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    XSendEvent(d->display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d->display);
    qCDebug(lcPlatform) << "X11 input: show desktop requested";
}

void X11InputBackend::deleteFile(const InputKeyEvent &)
{
    // File managers here move the selection to the trash on a plain Delete.
    d->tap(d->keycodeFor(XK_Delete, true));
    d->finish();
}

void X11InputBackend::restoreKeymap()
{
    d->restore();
}

int X11InputBackend::borrowedKeycodes() const
{
    int count = 0;
    for (const Private::Slot &slot : d->spares)
        count += slot.keysym != NoSymbol ? 1 : 0;
    return count;
}

int X11InputBackend::spareKeycodes() const
{
    return d->spares.size();
}

int X11InputBackend::queuedEvents() const
{
    return XQLength(d->display);
}

quint32 X11InputBackend::keysymForMacKeyCode(quint16 keyCode)
{
    for (const MacKey &key : kMacKeys) {
        if (key.code == keyCode)
            return quint32(key.keysym);
    }
    return 0;
}

quint32 X11InputBackend::keysymForCodePoint(char32_t codePoint)
{
    switch (codePoint) {
    case '\n':
    case '\r':
        return XK_Return;
    case '\t':
        return XK_Tab;
    case '\b':
        return XK_BackSpace;
    default:
        break;
    }
    // Latin-1 keysyms equal their code points; everything else has a Unicode keysym.
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return quint32(codePoint);
    return 0x01000000u | quint32(codePoint);
}

QVector<char32_t> X11InputBackend::codePoints(const QVector<InputKeyEvent> &events)
{
    QString units;
    for (const InputKeyEvent &event : events) {
        if (event.keyDown)
            units += event.text;
    }
    QVector<char32_t> points;
    points.reserve(units.size());
    for (int i = 0; i < units.size(); ++i) {
        const QChar unit = units.at(i);
        if (unit.isHighSurrogate() && i + 1 < units.size() && units.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(unit, units.at(i + 1)));
            ++i;
        } else if (unit.isSurrogate()) {
            qCDebug(lcPlatform) << "X11 input: lone surrogate dropped at" << i;
        } else {
            points.append(unit.unicode());
        }
    }
    return points;
}
