#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QVector>

#include <functional>

struct _XDisplay;

// Tells when the clients that received keys on borrowed keycodes have read
// them, so the keyboard map may change under those keys. A client handles its
// events in order: once it answers a _NET_WM_PING sent after the keys, it has
// decoded each of them with the map of its moment. A client that stops
// answering is waited for up to the stall limit. One that lets it pass is
// silent: the keycodes it has not read keep their symbols (kept()) until it
// answers again or goes away, so whatever it reads when it goes on is what was
// sent; a text for it waits for that answer first. A window that does not
// take part in pings gets a time guard instead, long enough for the slowest
// client measured: it is taken to read its keys one after the other from when
// they are sent, so time that has passed counts for everything sent before it.
// A window's own events are listened to only while it is waited for.
// Not thread-safe: used by the thread that owns the connection.
class X11ClientSync
{
public:
    enum class Result {
        Confirmed,   // every window waited for has read its keys, is gone, or keeps its keycodes (silent)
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
    // Known from the last look while the focus stays on the same window.
    unsigned long focusTarget();
    // The next focusTarget() looks at the window again, as at the start of an
    // operation: a window that went away unheard may have left its number to
    // a new one, which must not be taken for it. Windows with nothing left to
    // confirm are forgotten.
    void lookAgain();
    // Notes that characters went to window, spareKeycodes being the spare
    // keycodes among their keys.
    void sent(unsigned long window, int characters, const QVector<int> &spareKeycodes);
    // Whether a window that is not silent still has to confirm keys on spare keycodes.
    bool pending() const;
    // Whether window let the limit pass and has not answered since.
    bool silent(unsigned long window) const;
    // The spare keycodes that silent windows have not read: they must keep their symbols.
    QVector<int> kept() const;
    // Waits until every window with unconfirmed keys on spare keycodes has
    // read them; silent ones only when silentToo (their answer frees their
    // kept keycodes). typingInto, when not 0, is the window of the running
    // operation: its stall and focus loss end the wait. Another window that
    // lets the limit pass becomes silent, and its keycodes are kept.
    Result confirm(unsigned long typingInto, bool silentToo = false);
    // Waits for a silent window to answer again, as confirm() waits for typingInto.
    Result answer(unsigned long window);
    // Takes every unconfirmed key as lost (the keycodes go back without waiting).
    void abandon();

    // Reads what the connection has received: answers and windows gone are
    // noted, the rest goes to the event handler.
    void readEvents();

    int answered() const { return mAnswered; }
    int missed() const { return mMissed; }
    int guarded() const { return mGuarded; }
    // Time the guards set out to wait, in all.
    qint64 guardedMs() const { return mGuardedMs; }
    // Time spent waiting so far.
    qint64 waitedMs() const { return mWaitedMs; }

private:
    struct Client
    {
        bool pings = false;
        bool silent = false;
        // Spare keycodes among the keys sent since the last confirmation.
        QVector<int> unread;
        // For the guard: when the window will have read every key sent to it
        // (on mClock), one key after the other from when each was sent.
        qint64 readBy = 0;
        long awaiting = 0; // stamp of the ping whose answer would confirm everything sent so far

        bool settled() const { return unread.isEmpty() && !silent; }
        void confirmed()
        {
            silent = false;
            unread.clear();
        }
    };

    // *pings: whether the window found takes part in pings.
    unsigned long walkToTarget(unsigned long focus, bool *pings);
    // When the guard lets keymap changes go ahead for a window that cannot confirm.
    static qint64 guardEnd(const Client &client);
    // Whether window lists any window-manager protocol; *pings: whether _NET_WM_PING is one of them.
    bool speaks(unsigned long window, bool *pings);
    Client &client(unsigned long window);
    void sendPing(unsigned long window, Client &client);
    bool gone(unsigned long window) const { return !mClients.contains(window); }
    // Selects on the root window what the clients' answers need, only while
    // a wait runs: the selection brings every window's comings and goings
    // too, which nobody would read while the backend sleeps.
    void listen(bool on);
    // Waits for the windows in turn; then stops listening and forgets the
    // windows with nothing left to confirm.
    Result waitFor(const QList<unsigned long> &windows, unsigned long typingInto);
    // Selects window's own structure events (its going away) for the wait only.
    Result wait(unsigned long window, unsigned long typingInto);
    Result waitUntilConfirmed(unsigned long window, unsigned long typingInto);
    // Forgets the windows other than the focused one that have nothing left
    // to confirm: not heard going away while unwatched, their numbers may be
    // given to new windows, which must start afresh.
    void forgetSettled();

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
    QElapsedTimer mClock;
    int mAnswered = 0;
    int mMissed = 0;
    int mGuarded = 0;
    qint64 mGuardedMs = 0;
    qint64 mWaitedMs = 0;
};
