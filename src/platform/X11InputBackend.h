#pragma once

#include "platform/InputBackend.h"

#include <QByteArray>

#include <memory>

class InputMethodControl;

// Types into whatever X client has the keyboard focus, through XTest.
// Every operation goes into one ordered queue that a thread of the backend
// works off, so callers return at once and see their calls carried out in
// call order. A character whose symbol the keyboard map holds goes out on its
// own key (Shift for the second level); the others borrow the two levels of
// spare keycodes, a segment of the text at a time, with one keymap change per
// segment. A borrowed keycode keeps its symbols until every window that got
// it has answered a ping sent after its use, so each key is decoded with the
// map of its moment; the queue waits for that (up to the stall limit) rather
// than change the map under a client that has not read its keys. Past the
// limit the rest of that text is dropped; the keycodes that window has not
// read keep their symbols until it answers or goes away, so it reads what was
// sent, and a text for it waits for that answer first (past the limit it is
// dropped too). Another window's text borrows such keycodes only when no
// other is free, and they get the kept symbols back as soon as it has read
// them. When the window loses the focus or goes away, the rest of the text is
// dropped and the keycodes are given back. Caps Lock and held
// modifiers are released around a text; a modifier is pressed again after it
// only while the user still holds it on a keyboard. The spare keycodes are
// given back once typing has been idle for a while and, without waiting for
// any client, when the application quits; a run that ended without giving
// them back is recognised and cleaned up by the next start.
// While an input method composes (fcitx5 or ibus in Chinese mode), every
// character of a text goes out on its Unicode keysym, plain level only (no
// Shift, which input methods take as a switch), and one that would still change
// some of them is switched to direct input for the text; it is switched back
// once typing has settled and the window has read its keys.
// macOS key codes are mapped to X keysyms; the Command flag is Control.
// The Command key itself (a recorded shortcut) is Super.
class X11InputBackend : public InputBackend
{
public:
    // What the backend has done so far, for tests and the benchmark.
    struct Counters
    {
        int keymapChanges = 0;
        int pingsAnswered = 0;
        // Pings that went past the stall limit.
        int pingsMissed = 0;
        // Keymap changes timed by a guard (a window that cannot confirm).
        int guardWaits = 0;
        // Time those guards set out to wait, in all.
        qint64 msGuarded = 0;
        // Characters of texts cut short (stall, focus lost, quit).
        int charactersDropped = 0;
        // Keycodes a run before left borrowed, given back at the start.
        int leftoversGivenBack = 0;
        // Time spent waiting for clients to read their keys.
        qint64 msWaitingForClients = 0;
        // Events the display sent that the backend had no use for.
        int otherEvents = 0;
        // Texts typed past a composing input method, and the times it was
        // switched to direct input for them.
        int inputMethodTexts = 0;
        int inputMethodSwitches = 0;
    };

    // The backend's intervals, in one place; tests shorten them.
    struct Limits
    {
        // How long a window may take to show it has read keys on borrowed keycodes.
        int stallMs = 10000;
        // Borrowed keycodes go back after typing has been idle this long.
        int idleGiveBackMs = 2000;
        // An input method switched to direct input for a text is switched
        // back once typing has been idle this long and the window has read
        // the keys: a toolkit may hand its last keys to the input method a
        // little after it has answered for them.
        int inputMethodSettleMs = 300;
    };

    // Opens the display (empty name: $DISPLAY). Null when it cannot be opened or lacks XTest.
    // Without an input method given, the desktop's is looked for before each text.
    static std::unique_ptr<X11InputBackend> open(const QByteArray &displayName = QByteArray());
    static std::unique_ptr<X11InputBackend> open(const QByteArray &displayName, const Limits &limits);
    static std::unique_ptr<X11InputBackend> open(const QByteArray &displayName, const Limits &limits,
                                                 std::unique_ptr<InputMethodControl> inputMethod);
    // Gives the spare keycodes back at once (see giveBackAtQuit) and closes the display.
    ~X11InputBackend() override;

    QString name() const override;
    bool isAvailable() const override;

    void postKeys(const QVector<InputKeyEvent> &events) override;
    void typeText(const QVector<InputKeyEvent> &events) override;
    void postShortcut(const InputKeyEvent &keyDown) override;
    void showDesktop(const QVector<InputKeyEvent> &events) override;
    void deleteFile(const InputKeyEvent &keyDown) override;

    // Puts every borrowed spare keycode back to no symbol once what is queued
    // has gone out and the clients have read their keys, and waits for that.
    // Keycodes of a window that does not answer within the limit stay borrowed
    // until it does or goes away.
    void restoreKeymap();
    // Quitting: typing that would have to wait for a client is dropped, and
    // the keycodes go back without waiting for any client. Waits for that.
    void giveBackAtQuit();
    // Waits until every operation queued so far has gone out; false when timeoutMs passed first.
    bool waitUntilIdle(int timeoutMs);
    // How many spare keycodes currently carry a borrowed symbol, and how many there are.
    int borrowedKeycodes() const;
    int spareKeycodes() const;
    // Events read from the display and not yet handled by the backend.
    int queuedEvents() const;
    Counters counters() const;
    // Whether an input method is switched to direct input for typing now.
    bool inputMethodSwitched() const;

    // X keysym of a macOS virtual key code; 0 for a code without one.
    static quint32 keysymForMacKeyCode(quint16 keyCode);
    // X keysym that types one Unicode code point. Past an input method every
    // printable character is its Unicode keysym, ASCII included.
    static quint32 keysymForCodePoint(char32_t codePoint, bool pastInputMethod = false);
    // The code points of the text carried by key-down events, surrogate pairs joined;
    // a lone surrogate is dropped.
    static QVector<char32_t> codePoints(const QVector<InputKeyEvent> &events);

private:
    struct Private;
    explicit X11InputBackend(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
