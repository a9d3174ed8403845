#pragma once

#include <QElapsedTimer>
#include <QSet>

#include <functional>

struct _XDisplay;

// Waits until the focused client has handled every key event sent to it so
// far, before the keyboard map changes under them. A client handles its
// events in order, so once it answers a _NET_WM_PING sent after the keys, it
// has decoded each of them with the keymap of its moment. A client that does
// not take part in pings, or does not answer within the bound, gets a time
// guard instead (and is not pinged again).
// Not thread-safe: used by the thread that owns the connection.
class X11ClientSync
{
public:
    // Selects on the root window what the clients' answers need (both structure
    // masks: Qt and GTK send them with different masks).
    explicit X11ClientSync(_XDisplay *display);

    // Every event read while waiting that is not an answer goes here.
    void setEventHandler(std::function<void(void *xevent)> handler);

    // Notes that key events went out (characters: how many characters they type).
    void sent(int characters);
    // Waits as above; does nothing when no key went out since the last sync.
    void sync();

    int answered() const { return mAnswered; }
    int unanswered() const { return mUnanswered; }
    int guarded() const { return mGuarded; }

private:
    unsigned long pingTarget();
    bool ping(unsigned long window, int timeoutMs);

    _XDisplay *mDisplay;
    std::function<void(void *)> mHandler;
    unsigned long mProtocols = 0;
    unsigned long mPing = 0;
    long mStamp = 0;
    bool mPending = false;
    int mCharacters = 0;
    QElapsedTimer mSinceSent;
    QSet<unsigned long> mSilent;
    int mAnswered = 0;
    int mUnanswered = 0;
    int mGuarded = 0;
};
