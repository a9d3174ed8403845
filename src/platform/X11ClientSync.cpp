#include "platform/X11ClientSync.h"
#include "app/Logging.h"

#include <QDebug>
#include <QDeadlineTimer>

#include <poll.h>
#include <unistd.h>

// X headers last: they define macros (None, Bool, KeyPress...) that clash with Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The guard for a window that cannot confirm: each key takes its time from
// when it was sent or when the key before it was read, whichever is later, and
// the last one a margin more. Long enough for the slowest client measured (a
// GTK 3 view laying out a 6,000-character line again on every insertion took
// 4 ms a character on average, more towards the end).
constexpr int kGuardBaseMs = 300;
constexpr int kGuardPerCharacterMs = 10;
// How often a wait looks whether the typing window still has the focus.
constexpr int kFocusCheckMs = 100;
} // namespace

X11ClientSync::X11ClientSync(Display *display, int stallLimitMs)
    : mDisplay(display)
    , mStallLimitMs(stallLimitMs)
{
    mProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    mPing = XInternAtom(display, "_NET_WM_PING", False);
    mClock.start();
}

void X11ClientSync::listen(bool on)
{
    if (on == mListening)
        return;
    mListening = on;
    // Clients send their answer to the root window: Qt with the substructure
    // masks, GTK as its version does; selecting both structure masks sees either.
    XSelectInput(mDisplay, DefaultRootWindow(mDisplay),
                 on ? StructureNotifyMask | SubstructureNotifyMask : NoEventMask);
    if (on)
        return;
    // An answer to a ping sent before now would go unseen: the next wait pings again.
    for (Client &c : mClients)
        c.awaiting = 0;
}

void X11ClientSync::setEventHandler(std::function<void(void *)> handler)
{
    mHandler = std::move(handler);
}

void X11ClientSync::setInterruption(int wakeFd, std::function<bool()> interrupted)
{
    mWakeFd = wakeFd;
    mInterrupted = std::move(interrupted);
}

// The focus may sit on a child window; the window that answers for it is the
// nearest ancestor taking part in pings, else the nearest one that speaks any
// window-manager protocol, else the top-level window itself.
unsigned long X11ClientSync::focusTarget()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    // The round trips bring in every DestroyNotify sent before them: a window
    // that went away must be forgotten before its number, which the server may
    // give to a new window, is looked up.
    readEvents();
    // Asked before every keymap change: the walk below only when the focus moved.
    if (focus == mFocus && focus != None && focus != PointerRoot)
        return mFocusTarget;
    mFocus = focus;
    bool pings = false;
    mFocusTarget = walkToTarget(focus, &pings);
    readEvents(); // the walk's round trips too
    // A window known by this number that spoke otherwise went away unheard,
    // and a new one got its number: it starts afresh.
    const auto known = mClients.find(mFocusTarget);
    if (known != mClients.end() && mFocusTarget && known->pings != pings)
        mClients.erase(known);
    return mFocusTarget;
}

unsigned long X11ClientSync::walkToTarget(unsigned long focus, bool *pings)
{
    const Window root = DefaultRootWindow(mDisplay);
    if (focus == None || focus == PointerRoot) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(mDisplay, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        focus = child;
    }
    Window speaking = 0;
    Window top = 0;
    for (Window window = focus; window && window != root;) {
        if (speaks(window, pings)) {
            if (*pings)
                return window;
            if (!speaking)
                speaking = window;
        }
        top = window;
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned childCount = 0;
        if (!XQueryTree(mDisplay, window, &rootReturn, &parent, &children, &childCount))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    return speaking ? speaking : top;
}

bool X11ClientSync::speaks(unsigned long window, bool *pings)
{
    *pings = false;
    Atom *protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(mDisplay, window, &protocols, &count))
        return false;
    for (int i = 0; i < count; ++i)
        *pings = *pings || protocols[i] == mPing;
    XFree(protocols);
    return true;
}

X11ClientSync::Client &X11ClientSync::client(unsigned long window)
{
    auto found = mClients.find(window);
    if (found == mClients.end()) {
        found = mClients.insert(window, Client());
        // Window 0 stands for keys that went to no known window: a guard times them.
        if (window)
            speaks(window, &found->pings);
    }
    return *found;
}

void X11ClientSync::sent(unsigned long window, int characters, const QVector<int> &spareKeycodes)
{
    Client &c = client(window);
    c.readBy = qMax(mClock.elapsed(), c.readBy) + qint64(kGuardPerCharacterMs) * characters;
    for (const int keycode : spareKeycodes) {
        if (!c.unread.contains(keycode))
            c.unread.append(keycode);
    }
    c.awaiting = 0;
}

qint64 X11ClientSync::guardEnd(const Client &client)
{
    return client.readBy + kGuardBaseMs;
}

bool X11ClientSync::pending() const
{
    for (const Client &c : mClients) {
        if (!c.unread.isEmpty() && !c.silent)
            return true;
    }
    return false;
}

bool X11ClientSync::silent(unsigned long window) const
{
    const auto found = mClients.constFind(window);
    return found != mClients.constEnd() && found->silent;
}

QVector<int> X11ClientSync::kept() const
{
    QVector<int> keycodes;
    for (const Client &c : mClients) {
        if (!c.silent)
            continue;
        for (const int keycode : c.unread) {
            if (!keycodes.contains(keycode))
                keycodes.append(keycode);
        }
    }
    return keycodes;
}

X11ClientSync::Result X11ClientSync::confirm(unsigned long typingInto, bool silentToo)
{
    QList<unsigned long> windows;
    for (auto it = mClients.cbegin(); it != mClients.cend(); ++it) {
        if (!it->unread.isEmpty() && (silentToo || !it->silent))
            windows.append(it.key());
    }
    return waitFor(windows, typingInto);
}

X11ClientSync::Result X11ClientSync::answer(unsigned long window)
{
    return waitFor({window}, window);
}

void X11ClientSync::abandon()
{
    for (Client &c : mClients) {
        c.unread.clear();
        c.readBy = 0;
    }
}

X11ClientSync::Result X11ClientSync::waitFor(const QList<unsigned long> &windows, unsigned long typingInto)
{
    QElapsedTimer waited;
    waited.start();
    Result result = Result::Confirmed;
    for (const unsigned long window : windows) {
        result = wait(window, typingInto);
        if (result != Result::Confirmed)
            break;
    }
    mWaitedMs += waited.elapsed();
    // Also when a window is still unconfirmed: its answer, read after this
    // wait with no wait to follow (an idle give-back that gave way to another
    // operation), would leave the root window listened to while the backend
    // sleeps. The next wait pings such a window again.
    listen(false);
    forgetSettled();
    return result;
}

void X11ClientSync::forgetSettled()
{
    // The focused one stays, to be typed into without a look at it.
    const qint64 now = mClock.elapsed();
    for (auto it = mClients.begin(); it != mClients.end();) {
        // One timed by the guard is kept while it may still be reading.
        if (it.key() != mFocusTarget && it->settled() && (it->pings || guardEnd(*it) <= now))
            it = mClients.erase(it);
        else
            ++it;
    }
}

void X11ClientSync::lookAgain()
{
    mFocus = 0;
    forgetSettled();
}

void X11ClientSync::sendPing(unsigned long window, Client &c)
{
    listen(true);
    c.awaiting = ++mStamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = mProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(mPing);
    event.xclient.data.l[1] = c.awaiting;
    event.xclient.data.l[2] = long(window);
    XSendEvent(mDisplay, window, False, NoEventMask, &event);
    XFlush(mDisplay);
}

void X11ClientSync::readEvents()
{
    while (XPending(mDisplay) > 0) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type == ClientMessage && event.xclient.message_type == mProtocols
            && Atom(event.xclient.data.l[0]) == mPing) {
            auto found = mClients.find(Window(event.xclient.data.l[2]));
            if (found == mClients.end())
                continue;
            // An answer to our latest ping shows the window has read every
            // key sent before that ping. The window manager pings too, with
            // its own stamps: its answer may come before the client has read
            // our keys, and says nothing about them.
            if (found->awaiting && event.xclient.data.l[1] == found->awaiting) {
                found->confirmed();
                ++mAnswered;
            }
            continue;
        }
        if (event.type == DestroyNotify) {
            // Its number may come back as another window's.
            mFocus = 0;
            if (mClients.remove(event.xdestroywindow.window) > 0)
                continue;
        }
        if (mHandler)
            mHandler(&event);
    }
}

X11ClientSync::Result X11ClientSync::wait(unsigned long window, unsigned long typingInto)
{
    if (gone(window) || mClients.value(window).settled())
        return Result::Confirmed;
    // Selected before the look below: a window that goes away after it sends us its DestroyNotify.
    if (window)
        XSelectInput(mDisplay, window, StructureNotifyMask);
    XWindowAttributes attributes;
    if (window && !XGetWindowAttributes(mDisplay, window, &attributes)) {
        // Gone already.
        mClients.remove(window);
        return Result::Confirmed;
    }
    const Result result = waitUntilConfirmed(window, typingInto);
    // Its moves and changes would otherwise queue up for us while we sleep.
    if (window && !gone(window))
        XSelectInput(mDisplay, window, NoEventMask);
    return result;
}

X11ClientSync::Result X11ClientSync::waitUntilConfirmed(unsigned long window, unsigned long typingInto)
{
    if (mClients.value(window).pings && !mClients.value(window).awaiting)
        sendPing(window, mClients[window]);
    else if (!mClients.value(window).pings)
        mGuardedMs += qMax<qint64>(0, guardEnd(mClients.value(window)) - mClock.elapsed());

    const QDeadlineTimer stallAt(mStallLimitMs);
    QDeadlineTimer focusCheckAt(kFocusCheckMs);
    for (;;) {
        readEvents();
        if (gone(window) || mClients.value(window).settled())
            return Result::Confirmed;
        Client &c = mClients[window];
        if (mInterrupted && mInterrupted())
            return Result::Interrupted;

        qint64 remaining = 0;
        if (!c.pings) {
            remaining = guardEnd(c) - mClock.elapsed();
            if (remaining <= 0) {
                c.confirmed();
                ++mGuarded;
                return Result::Confirmed;
            }
        } else {
            remaining = stallAt.remainingTime();
            if (remaining <= 0) {
                // What it has not read stays readable: its keycodes are kept
                // until it answers or goes away.
                ++mMissed;
                c.silent = true;
                return window == typingInto ? Result::Stalled : Result::Confirmed;
            }
        }
        if (window == typingInto && focusCheckAt.hasExpired()) {
            if (focusTarget() != window)
                return Result::FocusLost;
            focusCheckAt = QDeadlineTimer(kFocusCheckMs);
        }
        if (XPending(mDisplay) > 0)
            continue;
        pollfd fds[2] = {{ConnectionNumber(mDisplay), POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        if (::poll(fds, mWakeFd >= 0 ? 2 : 1, int(qMin<qint64>(remaining, kFocusCheckMs))) > 0
            && (fds[1].revents & POLLIN)) {
            // Only a wake-up: what it is about, interrupted() tells.
            quint64 count = 0;
            [[maybe_unused]] const ssize_t n = ::read(mWakeFd, &count, sizeof count);
        }
    }
}
