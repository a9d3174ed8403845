#include "platform/X11InputBackend.h"
#include "app/Logging.h"
#include "platform/DesktopInputMethod.h"
#include "platform/X11ClientSync.h"
#include "platform/X11Keymap.h"
#include "platform/X11TypingPlanner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

#include <sys/eventfd.h>
#include <unistd.h>

// X headers last: they define macros (None, Bool, KeyPress...) that clash with Qt's.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// How long quitting waits for the give-back; nothing in it waits for a client.
constexpr int kQuitWaitMs = 3000;
// How often an idle backend looks whether the user let go of a modifier it pressed again.
constexpr int kHeldModifierLookMs = 250;
constexpr int kMaxSpareKeycodes = 64;

int nonFatalXError(Display *display, XErrorEvent *error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    // A window that went away between a look at it and a request to it is no fault.
    if (error->error_code == BadWindow)
        qCDebug(lcPlatform) << "X error:" << text << "request" << int(error->request_code);
    else
        qCWarning(lcPlatform) << "X error:" << text << "request" << int(error->request_code);
    return 0;
}

// Xlib's default error handler ends the process; a refused request must not.
// Ours is in force only while the backend talks to the server, so it does not
// replace another library's handler for the rest of the process.
class ErrorHandlerScope
{
public:
    explicit ErrorHandlerScope(Display *display)
        : mDisplay(display)
        , mPrevious(XSetErrorHandler(nonFatalXError))
    {
    }
    ~ErrorHandlerScope()
    {
        // Errors of our requests arrive by now, while our handler is still set.
        XSync(mDisplay, False);
        XSetErrorHandler(mPrevious);
    }
    ErrorHandlerScope(const ErrorHandlerScope &) = delete;
    ErrorHandlerScope &operator=(const ErrorHandlerScope &) = delete;

private:
    Display *mDisplay;
    XErrorHandler mPrevious;
};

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

struct Operation
{
    enum Kind { Keys, Text, ShowDesktop, DeleteFile, GiveBack, GiveBackNow, Stop };
    Kind kind = Keys;
    QVector<InputKeyEvent> events;
};

bool keyIn(const char keys[32], int code)
{
    return keys[code / 8] & (1 << (code % 8));
}

} // namespace

struct X11InputBackend::Private
{
    // Shared between the callers and the thread, under mutex.
    QMutex mutex;
    QWaitCondition wake;
    QWaitCondition done;
    std::deque<Operation> queue;
    quint64 queued = 0;
    quint64 finished = 0;
    Counters counters;
    std::atomic<int> borrowed{0};
    std::atomic<int> xlibQueue{0};
    std::atomic<int> waiting{0};
    // Quitting: no wait for a client from now until the give-back.
    std::atomic<bool> urgent{false};
    std::atomic<bool> inputMethodSwitched{false};
    int wakeFd = -1;
    int spareCount = 0;
    Limits limits;
    QThread *thread = nullptr;
    QObject quitContext;

    // The thread's own from here on.
    Display *display = nullptr;
    bool hasXInput = false;
    std::unique_ptr<X11Keymap> keymap;
    std::unique_ptr<X11ClientSync> clientSync;
    X11TypingPlanner planner;
    QDeadlineTimer restoreAt = QDeadlineTimer(QDeadlineTimer::Forever);
    bool idleGiveBack = false;
    // Modifiers pressed again for a user who held them; see releaseStaleModifiers().
    QVector<int> restoredModifiers;
    int otherEvents = 0;
    std::unique_ptr<InputMethodControl> inputMethod;
    // The window whose input method is switched to direct input (inputMethodSwitched).
    unsigned long switchedFor = 0;
    QDeadlineTimer switchBackAt = QDeadlineTimer(QDeadlineTimer::Forever);

    ~Private()
    {
        inputMethod.reset();
        clientSync.reset();
        keymap.reset();
        if (display)
            XCloseDisplay(display);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void enqueue(Operation::Kind kind, const QVector<InputKeyEvent> &events = {})
    {
        QMutexLocker lock(&mutex);
        Operation operation;
        operation.kind = kind;
        operation.events = events;
        queue.push_back(std::move(operation));
        ++queued;
        ++waiting;
        wake.wakeOne();
        // A wait for a client on the thread may have to give way (quitting, idle give-back).
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    bool waitUntilDone(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&mutex);
        const quint64 target = queued;
        while (finished < target) {
            if (!done.wait(&mutex, deadline))
                return finished >= target;
        }
        return true;
    }

    void run()
    {
        QMutexLocker lock(&mutex);
        for (;;) {
            while (queue.empty()) {
                if (!restoredModifiers.isEmpty()) {
                    // A few looks a second until the user lets go of it.
                    lock.unlock();
                    {
                        ErrorHandlerScope errors(display);
                        releaseStaleModifiers();
                    }
                    lock.relock();
                    if (!queue.empty())
                        break;
                }
                const bool switchBack = inputMethodSwitched && switchBackAt.hasExpired();
                if (switchBack || (planner.borrowed() > 0 && restoreAt.hasExpired())) {
                    lock.unlock();
                    {
                        ErrorHandlerScope errors(display);
                        idleGiveBack = true;
                        if (switchBack)
                            switchInputMethodBack(false);
                        else
                            giveBack(true);
                        idleGiveBack = false;
                    }
                    finishOperation();
                    lock.relock();
                    continue;
                }
                QDeadlineTimer until(QDeadlineTimer::Forever);
                if (planner.borrowed() > 0)
                    until = restoreAt;
                if (inputMethodSwitched)
                    until = qMin(until, switchBackAt);
                if (!restoredModifiers.isEmpty())
                    until = qMin(until, QDeadlineTimer(kHeldModifierLookMs));
                wake.wait(&mutex, until);
            }
            const Operation operation = std::move(queue.front());
            queue.pop_front();
            --waiting;
            lock.unlock();
            {
                ErrorHandlerScope errors(display);
                execute(operation);
            }
            finishOperation();
            restoreAt = QDeadlineTimer(limits.idleGiveBackMs);
            if (inputMethodSwitched)
                switchBackAt = QDeadlineTimer(limits.inputMethodSettleMs);
            lock.relock();
            ++finished;
            done.wakeAll();
            if (operation.kind == Operation::Stop)
                return;
        }
    }

    // Asked by a wait for a client on this thread.
    bool interrupted() const
    {
        return urgent || (idleGiveBack && waiting > 0);
    }

    void execute(const Operation &operation)
    {
        releaseStaleModifiers();
        clientSync->lookAgain();
        switch (operation.kind) {
        case Operation::Keys: {
            int presses = 0;
            for (const InputKeyEvent &event : operation.events)
                presses += event.keyDown ? 1 : 0;
            // Left out, the presses only: a release never types, and one
            // whose press went out before must still go.
            const bool answering = presses == 0 || focusAnswers(clientSync->focusTarget(), presses, false);
            for (const InputKeyEvent &event : operation.events) {
                if (answering || !event.keyDown)
                    postKey(event);
            }
            break;
        }
        case Operation::Text:
            typeText(operation.events);
            break;
        case Operation::ShowDesktop:
            showDesktop();
            break;
        case Operation::DeleteFile:
            // File managers here move the selection to the trash on a plain Delete.
            if (focusAnswers(clientSync->focusTarget(), 1, false)) {
                pressKeysym(XK_Delete, true);
                pressKeysym(XK_Delete, false);
            }
            break;
        case Operation::GiveBack:
            giveBack(true);
            break;
        case Operation::GiveBackNow:
        case Operation::Stop:
            giveBackNow();
            break;
        }
        giveBackLent();
        XFlush(display);
    }

    // Every keymap change sends this connection a few notifications that
    // nothing asks for; read them off so Xlib's queue does not grow with
    // every character typed, and keep Xlib's own keymap copy current.
    void handleEvent(XEvent *event)
    {
        if (event->type == MappingNotify)
            XRefreshKeyboardMapping(&event->xmapping);
        else
            ++otherEvents;
    }

    void finishOperation()
    {
        clientSync->readEvents();
        borrowed = planner.borrowed();
        xlibQueue = XQLength(display);
        QMutexLocker lock(&mutex);
        counters.pingsAnswered = clientSync->answered();
        counters.pingsMissed = clientSync->missed();
        counters.guardWaits = clientSync->guarded();
        counters.msGuarded = clientSync->guardedMs();
        counters.msWaitingForClients = clientSync->waitedMs();
        counters.otherEvents = otherEvents;
    }

    // Every window that got borrowed keys must have read them before the map
    // changes under them. typingInto: the window of the running text.
    X11ClientSync::Result changeKeymap(const QVector<X11TypingPlanner::SpareChange> &changes,
                                       unsigned long typingInto = 0)
    {
        if (clientSync->pending()) {
            const X11ClientSync::Result result = clientSync->confirm(typingInto);
            if (result != X11ClientSync::Result::Confirmed)
                return result;
        }
        // Looked at after the wait: the window may have closed or lost the
        // focus meanwhile, and the next keys would go to another one.
        if (typingInto && clientSync->focusTarget() != typingInto)
            return X11ClientSync::Result::FocusLost;
        applyChanges(changes);
        return X11ClientSync::Result::Confirmed;
    }

    // Gives back every borrowed keycode that no window still has to read.
    // silentToo: windows that let the limit pass are waited for as well (once
    // more, up to the limit); what they keep is tried again later.
    void giveBack(bool silentToo)
    {
        restoreAt = QDeadlineTimer(QDeadlineTimer::Forever);
        if (planner.borrowed() == 0)
            return;
        // Given way to a new operation: it may use what is borrowed. Quitting
        // waits for no client.
        if (clientSync->confirm(0, silentToo) != X11ClientSync::Result::Confirmed) {
            if (!urgent)
                restoreAt = QDeadlineTimer(limits.idleGiveBackMs);
            else
                forceGiveBack();
            return;
        }
        planner.setKept(clientSync->kept());
        applyChanges(planner.giveBack());
        if (planner.borrowed() > 0)
            restoreAt = QDeadlineTimer(limits.idleGiveBackMs);
    }

    // Keycodes a silent window keeps, lent to another window's keys, get its
    // symbols back as soon as that window has read them: the silent one may go
    // on at any moment, and it decodes its keys with the map it finds.
    void giveBackLent()
    {
        if (!planner.lent() || clientSync->confirm(0) != X11ClientSync::Result::Confirmed)
            return;
        planner.setKept(clientSync->kept());
        applyChanges(planner.giveBackLent());
    }

    // Without waiting for any client: what one has not read is lost to it anyway.
    void forceGiveBack()
    {
        clientSync->abandon();
        planner.setKept({});
        applyChanges(planner.giveBack());
        restoreAt = QDeadlineTimer(QDeadlineTimer::Forever);
    }

    void applyChanges(const QVector<X11TypingPlanner::SpareChange> &changes)
    {
        if (!changes.isEmpty() && keymap->apply(changes)) {
            QMutexLocker lock(&mutex);
            ++counters.keymapChanges;
        }
    }

    // Plans (plan() answers whether its plan changes the map) with the
    // keycodes that silent windows keep taken last. Before such a plan goes
    // ahead, the windows still reading keys are waited for: one that lets the
    // limit pass keeps its keycodes too, and the plan is made again.
    template <typename Plan>
    X11ClientSync::Result planAroundUnread(unsigned long typingInto, Plan plan)
    {
        const X11TypingPlanner unplanned = planner;
        const QVector<int> kept = clientSync->kept();
        planner.setKept(kept);
        if (!plan() || !clientSync->pending())
            return X11ClientSync::Result::Confirmed;
        const X11ClientSync::Result result = clientSync->confirm(typingInto);
        if (result == X11ClientSync::Result::Confirmed && clientSync->kept() != kept) {
            planner = unplanned;
            planner.setKept(clientSync->kept());
            plan();
        }
        return result;
    }

    void giveBackNow()
    {
        if (inputMethodSwitched)
            switchInputMethodBack(true);
        forceGiveBack();
        releaseStaleModifiers();
        urgent = false;
    }

    void fakeKey(int keycode, bool down)
    {
        XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
    }

    // A key pressed by code: the keyboard's own key for the symbol when it
    // has one, otherwise a spare keycode carrying it on both levels.
    void pressKeysym(KeySym keysym, bool down)
    {
        keymap->refresh();
        int keycode = keymap->keycodeOf(quint32(keysym));
        const unsigned long target = clientSync->focusTarget();
        if (keycode == 0) {
            X11TypingPlanner::SpareChange change;
            planAroundUnread(0, [&] {
                keycode = planner.keycodeForKey(quint32(keysym), &change);
                return change.keycode != 0;
            });
            if (change.keycode != 0)
                changeKeymap({change});
            if (keycode == 0) {
                qCWarning(lcPlatform) << "X11 input: no spare keycode free";
                return;
            }
            planner.press(keycode, down);
        }
        fakeKey(keycode, down);
        clientSync->sent(target, 1, keymap->isSpare(keycode) ? QVector<int>{keycode} : QVector<int>());
    }

    void postKey(const InputKeyEvent &event)
    {
        const KeySym keysym = keysymForMacKeyCode(event.keyCode);
        if (keysym == 0) {
            qCDebug(lcPlatform) << "X11 input: no X key for key code" << event.keyCode;
            return;
        }
        const bool command = event.flags & InputKeyEvent::CommandFlag;
        if (event.keyDown) {
            if (command)
                pressKeysym(XK_Control_L, true);
            pressKeysym(keysym, true);
        } else {
            pressKeysym(keysym, false);
            if (command)
                pressKeysym(XK_Control_L, false);
        }
    }

    // Keys down on some keyboard other than XTest's: the ones the user holds.
    QVector<int> physicallyDown(const QVector<int> &keycodes)
    {
        QVector<int> down;
        if (!hasXInput || keycodes.isEmpty())
            return down;
        int pointer = 0;
        XIGetClientPointer(display, None, &pointer);
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
        int masterKeyboard = 0;
        for (int i = 0; i < count; ++i) {
            if (devices[i].deviceid == pointer)
                masterKeyboard = devices[i].attachment;
        }
        const Atom xtest = XInternAtom(display, "XTEST Device", False);
        char keys[32] = {};
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo &device = devices[i];
            if (device.use != XISlaveKeyboard || device.attachment != masterKeyboard)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            const bool isXTest = XIGetProperty(display, device.deviceid, xtest, 0, 1, False, XA_INTEGER, &type,
                                               &format, &items, &after, &data)
                    == Success
                && data && format == 8 && items == 1 && data[0];
            if (data)
                XFree(data);
            if (isXTest)
                continue;
            XDevice *opened = XOpenDevice(display, XID(device.deviceid));
            if (!opened)
                continue;
            if (XDeviceState *state = XQueryDeviceState(display, opened)) {
                XInputClass *part = state->data;
                for (int c = 0; c < state->num_classes; ++c) {
                    if (part->c_class == KeyClass) {
                        const auto *keyState = reinterpret_cast<XKeyState *>(part);
                        for (int b = 0; b < 32; ++b)
                            keys[b] |= keyState->keys[b];
                    }
                    part = reinterpret_cast<XInputClass *>(reinterpret_cast<char *>(part) + part->length);
                }
                XFreeDeviceState(state);
            }
            XCloseDevice(display, opened);
        }
        XIFreeDeviceInfo(devices);
        for (const int code : keycodes) {
            if (keyIn(keys, code))
                down.append(code);
        }
        return down;
    }

    // A modifier pressed again for the user stays down on XTest's own
    // keyboard after the user lets go of it (the server then shows it up), and
    // a later press of it through XTest would do nothing: release it there
    // once it shows up.
    void releaseStaleModifiers()
    {
        if (restoredModifiers.isEmpty())
            return;
        char keys[32] = {};
        XQueryKeymap(display, keys);
        for (int i = restoredModifiers.size() - 1; i >= 0; --i) {
            if (!keyIn(keys, restoredModifiers.at(i))) {
                fakeKey(restoredModifiers.at(i), false);
                restoredModifiers.removeAt(i);
            }
        }
        XFlush(display);
    }

    // How a text (or keys: characters false) ends early: a count, never the text.
    void reportCut(X11ClientSync::Result why, int count, bool characters = true)
    {
        if (characters) {
            QMutexLocker lock(&mutex);
            counters.charactersDropped += count;
        }
        const char *what = characters ? "characters left out:" : "keys left out:";
        switch (why) {
        case X11ClientSync::Result::Stalled:
            qCWarning(lcPlatform) << "X11 input: the focused window did not answer for" << limits.stallMs << "ms;"
                                  << what << count;
            break;
        case X11ClientSync::Result::FocusLost:
            qCWarning(lcPlatform) << "X11 input: the focused window lost the focus or went away;" << what << count;
            break;
        case X11ClientSync::Result::Interrupted:
            qCWarning(lcPlatform) << "X11 input: quitting;" << what << count;
            break;
        case X11ClientSync::Result::Confirmed:
            break;
        }
    }

    // A window that let the limit pass gets no key until it answers again:
    // typed blind, what it reads would be wrong. Waited for up to the limit;
    // past it (or when the focus moves) the line counts what is left out.
    bool focusAnswers(unsigned long target, int count, bool characters)
    {
        if (!clientSync->silent(target))
            return true;
        const X11ClientSync::Result answered = clientSync->answer(target);
        if (answered == X11ClientSync::Result::Confirmed)
            return true;
        reportCut(answered, count, characters);
        return false;
    }

    void typeText(const QVector<InputKeyEvent> &events)
    {
        const QVector<char32_t> points = codePoints(events);
        if (points.isEmpty())
            return;
        const unsigned long target = clientSync->focusTarget();
        if (!focusAnswers(target, points.size(), true))
            return;
        keymap->refresh();

        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        // Modifier keys held down (by the user or by an earlier key event)
        // would change what the keys type: up for the text.
        char keys[32] = {};
        XQueryKeymap(display, keys);
        QVector<int> heldKeys;
        QVector<int> heldModifiers;
        for (int code = 8; code < 256; ++code) {
            if (!keyIn(keys, code))
                continue;
            heldKeys.append(code);
            if (keymap->modifiersOf(code) & ~unsigned(LockMask))
                heldModifiers.append(code);
        }
        for (const int code : heldModifiers)
            fakeKey(code, false);
        // Caps Lock would turn letters into capitals: off for the text.
        const bool capsLocked = state.locked_mods & LockMask;
        if (capsLocked)
            XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);

        const int shiftKey = keymap->shiftKeycode();
        const bool past = passInputMethod(target);
        QHash<quint32, X11TypingPlanner::Stroke> own
            = keymap->ownKeys(state.group, state.locked_mods & ~unsigned(LockMask), heldKeys);
        if (past) {
            // Only keys that type no character (Return, Tab) stay on their own keys.
            for (auto it = own.begin(); it != own.end();)
                it = it.key() >= 0xff00u && it.key() <= 0xffffu && !it->shift ? std::next(it) : own.erase(it);
        }
        planner.setShiftAvailable(shiftKey != 0 && !past);
        planner.setOwnKeys(own);
        QVector<quint32> symbols;
        symbols.reserve(points.size());
        for (const char32_t point : points)
            symbols.append(keysymForCodePoint(point, past));
        int dropped = 0;
        QVector<X11TypingPlanner::Segment> segments;
        X11ClientSync::Result cut = planAroundUnread(target, [&] {
            segments = planner.plan(symbols, &dropped);
            for (const X11TypingPlanner::Segment &segment : segments) {
                if (!segment.changes.isEmpty())
                    return true;
            }
            return false;
        });
        int left = 0;
        for (const X11TypingPlanner::Segment &segment : segments) {
            if (cut == X11ClientSync::Result::Confirmed && !segment.changes.isEmpty())
                cut = changeKeymap(segment.changes, target);
            if (cut != X11ClientSync::Result::Confirmed) {
                left += segment.strokes.size();
                continue;
            }
            bool shifted = false;
            QVector<int> spares;
            for (const X11TypingPlanner::Stroke &stroke : segment.strokes) {
                if (stroke.shift != shifted) {
                    fakeKey(shiftKey, stroke.shift);
                    shifted = stroke.shift;
                }
                fakeKey(stroke.keycode, true);
                fakeKey(stroke.keycode, false);
                if (keymap->isSpare(stroke.keycode) && !spares.contains(stroke.keycode))
                    spares.append(stroke.keycode);
            }
            if (shifted)
                fakeKey(shiftKey, false);
            clientSync->sent(target, segment.strokes.size(), spares);
            XFlush(display);
        }

        if (capsLocked)
            XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        // Pressed again only where the user still holds it: one let go of
        // during the text must not come back as a stuck Shift or Control.
        for (const int code : physicallyDown(heldModifiers)) {
            fakeKey(code, true);
            if (!restoredModifiers.contains(code))
                restoredModifiers.append(code);
        }
        qCDebug(lcPlatform) << "X11 input: typed characters:" << points.size() - left << "segments:" << segments.size();
        if (dropped > 0)
            qCWarning(lcPlatform) << "X11 input: characters left out, no spare keycode free:" << dropped;
        if (cut == X11ClientSync::Result::Confirmed)
            return;
        reportCut(cut, left);
        // The planner counts the dropped part's symbols as mapped: it learns
        // what the map holds, and what the window has not read stays there.
        planner.setCarried(keymap->carried());
        if (cut == X11ClientSync::Result::Interrupted)
            forceGiveBack();
        else
            giveBack(false);
    }

    // Before a text for target: whether its characters must pass an input
    // method that composes, which is switched to direct input where it must be.
    bool passInputMethod(unsigned long target)
    {
        if (!inputMethod)
            return false;
        if (inputMethodSwitched && target == switchedFor)
            return true;
        if (inputMethodSwitched)
            switchInputMethodBack(true);
        if (!inputMethod->composes())
            return false;
        const bool switched = inputMethod->suspend();
        if (switched) {
            switchedFor = target;
            inputMethodSwitched = true;
        }
        QMutexLocker lock(&mutex);
        ++counters.inputMethodTexts;
        if (switched)
            ++counters.inputMethodSwitches;
        return true;
    }

    // Gives the input method switched for a text its mode back. The window
    // must have read the keys first, or the last ones would be composed after
    // all; now: without waiting (quitting, or the focus moved on).
    void switchInputMethodBack(bool now)
    {
        switchBackAt = QDeadlineTimer(QDeadlineTimer::Forever);
        if (!now && clientSync->pending() && clientSync->confirm(0) == X11ClientSync::Result::Interrupted) {
            // Given way to a new operation, after which the wait begins again.
            if (urgent)
                switchInputMethodBack(true);
            return;
        }
        // The input method answers for the focused window only: one that took
        // the focus meanwhile must not get another's mode.
        if (clientSync->focusTarget() == switchedFor)
            inputMethod->resume();
        else
            qCWarning(lcPlatform).noquote() << "X11 input: the focus moved on before" << inputMethod->name()
                                            << "got its mode back; the window typed into keeps direct input";
        inputMethodSwitched = false;
    }

    void showDesktop()
    {
        const Window root = DefaultRootWindow(display);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        qCDebug(lcPlatform) << "X11 input: show desktop requested";
    }
};

std::unique_ptr<X11InputBackend> X11InputBackend::open(const QByteArray &displayName)
{
    return open(displayName, Limits());
}

std::unique_ptr<X11InputBackend> X11InputBackend::open(const QByteArray &displayName, const Limits &limits)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!displayName.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(displayName));
    return open(displayName, limits, std::make_unique<DesktopInputMethod>(env));
}

std::unique_ptr<X11InputBackend> X11InputBackend::open(const QByteArray &displayName, const Limits &limits,
                                                       std::unique_ptr<InputMethodControl> inputMethod)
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
    int xkbOpcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &xkbOpcode, &eventBase, &errorBase, &xkbMajor, &xkbMinor)) {
        qCDebug(lcPlatform) << "X11 input: the display has no XKB extension";
        XCloseDisplay(display);
        return nullptr;
    }

    auto d = std::make_unique<Private>();
    d->display = display;
    d->limits = limits;
    d->inputMethod = std::move(inputMethod);
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without XInput a held modifier is not pressed again after a text.
    int xiOpcode = 0, xiMajor = 2, xiMinor = 0;
    d->hasXInput = XQueryExtension(display, "XInputExtension", &xiOpcode, &eventBase, &errorBase)
        && XIQueryVersion(display, &xiMajor, &xiMinor) == Success;
    {
        ErrorHandlerScope errors(display);
        // Our fake events must not be held up by another client's grab of the server.
        XTestGrabControl(display, True);
        d->keymap = std::make_unique<X11Keymap>(display);
        d->counters.leftoversGivenBack = d->keymap->adoptLeftovers();
        const QVector<int> spares = d->keymap->findSpareKeycodes(kMaxSpareKeycodes);
        d->keymap->setSpareKeycodes(spares);
        d->planner = X11TypingPlanner(spares);
        d->spareCount = spares.size();
        d->clientSync = std::make_unique<X11ClientSync>(display, limits.stallMs);
    }
    if (d->counters.leftoversGivenBack > 0)
        qCInfo(lcPlatform) << "X11 input: keycodes an earlier run left borrowed, given back:"
                           << d->counters.leftoversGivenBack;
    if (d->spareCount == 0)
        qCWarning(lcPlatform) << "X11 input: no spare keycode, characters missing from the keyboard map cannot be typed";
    Private *raw = d.get();
    d->clientSync->setEventHandler([raw](void *event) { raw->handleEvent(static_cast<XEvent *>(event)); });
    d->clientSync->setInterruption(d->wakeFd, [raw] { return raw->interrupted(); });
    d->thread = QThread::create([raw] { raw->run(); });
    d->thread->setObjectName(QStringLiteral("X11 input"));
    d->thread->start();
    std::unique_ptr<X11InputBackend> backend(new X11InputBackend(std::move(d)));
    // The backend usually lives as long as the process: give the keycodes back
    // when the application quits, not only after the idle delay.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        X11InputBackend *self = backend.get();
        QObject::connect(app, &QCoreApplication::aboutToQuit, &raw->quitContext, [self] { self->giveBackAtQuit(); });
    }
    return backend;
}

X11InputBackend::X11InputBackend(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

X11InputBackend::~X11InputBackend()
{
    d->urgent = true;
    d->enqueue(Operation::Stop);
    d->thread->wait();
    delete d->thread;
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
    d->enqueue(Operation::Keys, events);
}

void X11InputBackend::typeText(const QVector<InputKeyEvent> &events)
{
    d->enqueue(Operation::Text, events);
}

void X11InputBackend::postShortcut(const InputKeyEvent &keyDown)
{
    if (keysymForMacKeyCode(keyDown.keyCode) == 0) {
        qCDebug(lcPlatform) << "X11 input: no X key for key code" << keyDown.keyCode;
        return;
    }
    // Given as a key-down only; the key-up follows so no key stays held.
    InputKeyEvent keyUp = keyDown;
    keyUp.keyDown = false;
    d->enqueue(Operation::Keys, {keyDown, keyUp});
}

void X11InputBackend::showDesktop(const QVector<InputKeyEvent> &)
{
    d->enqueue(Operation::ShowDesktop);
}

void X11InputBackend::deleteFile(const InputKeyEvent &)
{
    d->enqueue(Operation::DeleteFile);
}

void X11InputBackend::restoreKeymap()
{
    d->enqueue(Operation::GiveBack);
    d->waitUntilDone(-1);
}

void X11InputBackend::giveBackAtQuit()
{
    d->urgent = true;
    d->enqueue(Operation::GiveBackNow);
    if (!d->waitUntilDone(kQuitWaitMs))
        qCWarning(lcPlatform) << "X11 input: the keyboard map could not be given back in time";
}

bool X11InputBackend::waitUntilIdle(int timeoutMs)
{
    return d->waitUntilDone(timeoutMs);
}

int X11InputBackend::borrowedKeycodes() const
{
    return d->borrowed;
}

int X11InputBackend::spareKeycodes() const
{
    return d->spareCount;
}

int X11InputBackend::queuedEvents() const
{
    return d->xlibQueue;
}

X11InputBackend::Counters X11InputBackend::counters() const
{
    QMutexLocker lock(&d->mutex);
    return d->counters;
}

bool X11InputBackend::inputMethodSwitched() const
{
    return d->inputMethodSwitched;
}

quint32 X11InputBackend::keysymForMacKeyCode(quint16 keyCode)
{
    for (const MacKey &key : kMacKeys) {
        if (key.code == keyCode)
            return quint32(key.keysym);
    }
    return 0;
}

quint32 X11InputBackend::keysymForCodePoint(char32_t codePoint, bool pastInputMethod)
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
    // Input methods compose from the Latin-1 keysyms only.
    if (!pastInputMethod && ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)))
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
