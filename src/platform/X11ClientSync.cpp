#include "platform/X11ClientSync.h"
#include "app/Logging.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QThread>

#include <poll.h>

// X headers last: they define macros (None, Bool, KeyPress...) that clash with Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// How long an answer may take: a second, and more the more characters the
// client still has to handle (a slow client reads a few hundred a second).
constexpr int kPingBaseMs = 1000;
constexpr int kPingPerCharacterMs = 5;
// The guard for a client that does not answer, counted from the last key event.
constexpr int kGuardBaseMs = 150;
constexpr int kGuardPerCharacterMs = 2;
} // namespace

X11ClientSync::X11ClientSync(Display *display)
    : mDisplay(display)
{
    mProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    mPing = XInternAtom(display, "_NET_WM_PING", False);
    // Clients send their answer to the root window: Qt with the substructure
    // masks, GTK as its version does; selecting both structure masks sees either.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    mSinceSent.start();
}

void X11ClientSync::setEventHandler(std::function<void(void *)> handler)
{
    mHandler = std::move(handler);
}

void X11ClientSync::sent(int characters)
{
    mPending = true;
    mCharacters += characters;
    mSinceSent.restart();
}

void X11ClientSync::sync()
{
    if (!mPending)
        return;
    const int characters = mCharacters;
    mPending = false;
    mCharacters = 0;

    const Window target = pingTarget();
    if (target && !mSilent.contains(target)) {
        if (ping(target, kPingBaseMs + kPingPerCharacterMs * characters)) {
            ++mAnswered;
            return;
        }
        ++mUnanswered;
        mSilent.insert(target);
        qCWarning(lcPlatform) << "X11 input: the focused client did not answer a ping; timing typing by a guard";
    }
    // No way to know when the client has read the keys: give it time.
    XSync(mDisplay, False);
    const qint64 wait = kGuardBaseMs + qint64(kGuardPerCharacterMs) * characters
        - mSinceSent.elapsed();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    ++mGuarded;
}

// The window that should answer for the keyboard focus: the focus window or
// the nearest ancestor taking part in pings (the focus may sit on a child).
unsigned long X11ClientSync::pingTarget()
{
    const Window root = DefaultRootWindow(mDisplay);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    if (focus == None || focus == PointerRoot) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(mDisplay, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        focus = child;
    }
    for (Window window = focus; window && window != root;) {
        Atom *protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(mDisplay, window, &protocols, &count)) {
            bool pings = false;
            for (int i = 0; i < count; ++i)
                pings = pings || protocols[i] == mPing;
            XFree(protocols);
            if (pings)
                return window;
        }
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned childCount = 0;
        if (!XQueryTree(mDisplay, window, &rootReturn, &parent, &children, &childCount))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    return 0;
}

bool X11ClientSync::ping(unsigned long window, int timeoutMs)
{
    const long stamp = ++mStamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = mProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(mPing);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    XSendEvent(mDisplay, window, False, NoEventMask, &event);
    XFlush(mDisplay);

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (XPending(mDisplay) > 0) {
            XEvent answer;
            XNextEvent(mDisplay, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == mProtocols
                && Atom(answer.xclient.data.l[0]) == mPing && answer.xclient.data.l[1] == stamp
                && Window(answer.xclient.data.l[2]) == window)
                return true;
            if (mHandler)
                mHandler(&answer);
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
        ::poll(&fd, 1, int(qMin<qint64>(remaining, 100)));
    }
}
