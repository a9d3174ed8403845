#pragma once

#include <QElapsedTimer>
#include <QHash>

#include <functional>

struct _XDisplay;

// Tells when the clients that received keys on borrowed keycodes have read
// them, so the keyboard map may change under those keys. A client handles its
// events in order: once it answers a _NET_WM_PING sent after the keys, it has
// decoded each of them with the map of its moment. A client that stops
// answering is waited for up to the stall limit; past it the caller gives up
// on it. A window that does not take part in pings, or that once let the limit
// pass, gets a time guard instead, long enough for the slowest client measured,
// and is still pinged: its next answer ends the guard and puts it back on the
// ping pace.
// A window's own events are listened to only while it is waited for.
// Not thread-safe: used by the thread that owns the connection.
class X11ClientSync
{
public:
    enum class Result {
        Confirmed,   // every window that got borrowed keys has read them (or is gone)
        Stalled,     // the typing window did not answer within the stall limit
        FocusLost,   // the typing window lost the keyboard focus while we waited
        Interrupted, // the interruption check asked to stop waiting
    };

    X11ClientSync(_XDisplay *display, int stallLimitMs);

    // Every event read while waiting that is not ours goes here.
    void setEventHandler(std::function<void(void *xevent)> handler);
    // A waiting loop also wakes when wakeFd becomes readable, and stops with
    // Interrupted as soon as interrupted() says so.
    void setInterruption(int wakeFd, std::function<bool()> interrupted);

    // The window the keyboard focus types into: the focused client's top-level
    // window (the one that answers pings when it takes part in them); 0 for none.
    unsigned long focusTarget();
    // Notes that characters went to window; borrowed: some of them on borrowed keycodes.
    void sent(unsigned long window, int characters, bool borrowed);
    // Whether some window still has to confirm keys on borrowed keycodes.
    bool pending() const;
    // Waits until every window with unconfirmed borrowed keys has read them.
    // typingInto, when not 0, is the window of the running operation: its
    // stall and focus loss end the wait. Other windows past the limit count as
    // confirmed (the caller cannot wait for ever on a window it no longer types into).
    Result confirm(unsigned long typingInto);
    // Takes what window has not confirmed as lost: nothing waits for it any more.
    void abandon(unsigned long window);

    // Reads what the connection has received: answers and windows gone are
    // noted, the rest goes to the event handler.
    void readEvents();

    int answered() const { return mAnswered; }
    int missed() const { return mMissed; }
    int guarded() const { return mGuarded; }
    // Time spent in confirm() so far.
    qint64 waitedMs() const { return mWaitedMs; }

private:
    struct Client
    {
        bool pings = false;
        bool silent = false;
        bool borrowed = false;
        int characters = 0;
        long awaiting = 0; // stamp of the ping whose answer would confirm everything sent so far
        QElapsedTimer sinceSent;
    };

    unsigned long walkToTarget(unsigned long focus);
    // Whether window lists any window-manager protocol; *pings: whether _NET_WM_PING is one of them.
    bool speaks(unsigned long window, bool *pings);
    Client &client(unsigned long window);
    void sendPing(unsigned long window, Client &client);
    bool gone(unsigned long window) const { return !mClients.contains(window); }
    // Selects on the root window what the clients' answers need, only while
    // confirm() waits for them: the selection brings every window's comings
    // and goings too, which nobody would read while the backend sleeps.
    void listen(bool on);
    // Selects window's own structure events (its going away) for the wait only.
    Result wait(unsigned long window, unsigned long typingInto);
    Result waitUntilConfirmed(unsigned long window, unsigned long typingInto);

    _XDisplay *mDisplay;
    int mStallLimitMs;
    std::function<void(void *)> mHandler;
    int mWakeFd = -1;
    std::function<bool()> mInterrupted;
    unsigned long mProtocols = 0;
    unsigned long mPing = 0;
    bool mListening = false;
    long mStamp = 0;
    unsigned long mFocus = 0;
    unsigned long mFocusTarget = 0;
    QHash<unsigned long, Client> mClients;
    int mAnswered = 0;
    int mMissed = 0;
    int mGuarded = 0;
    qint64 mWaitedMs = 0;
};
