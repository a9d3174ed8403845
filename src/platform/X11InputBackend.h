#pragma once

#include "platform/InputBackend.h"

#include <QByteArray>

#include <memory>

// Types into whatever X client has the keyboard focus, through XTest.
// Text goes out character by character on spare keycodes that are mapped to
// the character's keysym for the moment (same symbol on every level, Caps Lock
// released while typing), so it does not depend on the layout or on modifiers;
// the spare keycodes are put back once typing has been idle for a while.
// macOS key codes are mapped to X keysyms; the Command flag is Control.
// The Command key itself (a recorded shortcut) is Super.
class X11InputBackend : public InputBackend
{
public:
    // Opens the display (empty name: $DISPLAY). Null when it cannot be opened or lacks XTest.
    static std::unique_ptr<X11InputBackend> open(const QByteArray &displayName = QByteArray());
    ~X11InputBackend() override;

    QString name() const override;
    bool isAvailable() const override;

    void postKeys(const QVector<InputKeyEvent> &events) override;
    void typeText(const QVector<InputKeyEvent> &events) override;
    void postShortcut(const InputKeyEvent &keyDown) override;
    void showDesktop(const QVector<InputKeyEvent> &events) override;
    void deleteFile(const InputKeyEvent &keyDown) override;

    // Puts every borrowed spare keycode back to no symbol now.
    void restoreKeymap();
    // How many spare keycodes currently carry a borrowed symbol, and how many there are.
    int borrowedKeycodes() const;
    int spareKeycodes() const;
    // Events read from the display and not yet handled by the backend.
    int queuedEvents() const;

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
