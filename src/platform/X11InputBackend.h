#pragma once

#include "platform/InputBackend.h"

#include <QByteArray>

#include <memory>

// Types into whatever X client has the keyboard focus, through XTest.
// Every operation goes into one ordered queue that a thread of the backend
// works off, so callers return at once and see their calls carried out in
// call order. A character whose symbol the keyboard map holds goes out on its
// own key (Shift for the second level); the others borrow the two levels of
// spare keycodes, a segment of the text at a time, with one keymap change per
// segment. Before each change the focused client is pinged, so it has decoded
// every earlier key with the map of its moment. Caps Lock and held modifiers
// are released around a text and restored after it; the spare keycodes are
// given back once typing has been idle for a while and when the application
// quits. macOS key codes are mapped to X keysyms; the Command flag is Control.
// The Command key itself (a recorded shortcut) is Super.
class X11InputBackend : public InputBackend
{
public:
    // What the backend has done so far, for tests and the benchmark.
    struct Counters
    {
        int keymapChanges = 0;
        int pingsAnswered = 0;
        int pingsUnanswered = 0;
        int guardWaits = 0;
    };

    // Opens the display (empty name: $DISPLAY). Null when it cannot be opened or lacks XTest.
    static std::unique_ptr<X11InputBackend> open(const QByteArray &displayName = QByteArray());
    // Carries out what is queued, gives the spare keycodes back and closes the display.
    ~X11InputBackend() override;

    QString name() const override;
    bool isAvailable() const override;

    void postKeys(const QVector<InputKeyEvent> &events) override;
    void typeText(const QVector<InputKeyEvent> &events) override;
    void postShortcut(const InputKeyEvent &keyDown) override;
    void showDesktop(const QVector<InputKeyEvent> &events) override;
    void deleteFile(const InputKeyEvent &keyDown) override;

    // Puts every borrowed spare keycode back to no symbol once what is queued
    // has gone out, and waits for that (a few seconds at most).
    void restoreKeymap();
    // Waits until every operation queued so far has gone out; false when timeoutMs passed first.
    bool waitUntilIdle(int timeoutMs);
    // How many spare keycodes currently carry a borrowed symbol, and how many there are.
    int borrowedKeycodes() const;
    int spareKeycodes() const;
    // Events read from the display and not yet handled by the backend.
    int queuedEvents() const;
    Counters counters() const;

    // X keysym of a macOS virtual key code; 0 for a code without one.
    static quint32 keysymForMacKeyCode(quint16 keyCode);
    // X keysym that types one Unicode code point.
    static quint32 keysymForCodePoint(char32_t codePoint);
    // The code points of the text carried by key-down events, surrogate pairs joined;
    // a lone surrogate is dropped.
    static QVector<char32_t> codePoints(const QVector<InputKeyEvent> &events);

private:
    struct Private;
    explicit X11InputBackend(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
