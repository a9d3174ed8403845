#pragma once

#include "platform/InputKeyEvent.h"

#include <QString>
#include <QVector>

// Where WinUtils' logical key events go. WinUtils decides which events an
// operation consists of; a backend either carries them out (X11) or keeps
// them (tests). A backend may carry an operation out after the call has
// returned, but always in call order. Show-desktop and delete-file are
// operations of their own because their key codes do not mean the same thing
// everywhere.
class InputBackend
{
public:
    virtual ~InputBackend();

    virtual QString name() const = 0;
    // False when the backend cannot reach any display; its operations are then no-ops.
    virtual bool isAvailable() const = 0;

    // Key events passed through exactly as given (sendKeyboard, backspace).
    virtual void postKeys(const QVector<InputKeyEvent> &events) = 0;
    // The down/up pairs of one typed text, each carrying one UTF-16 code unit.
    virtual void typeText(const QVector<InputKeyEvent> &events) = 0;
    // A modifier shortcut given as its key-down only (select all, copy, cut).
    virtual void postShortcut(const InputKeyEvent &keyDown) = 0;
    // Show the desktop; events are the key presses that stand for it.
    virtual void showDesktop(const QVector<InputKeyEvent> &events) = 0;
    // Move the selected file to the trash; keyDown is the shortcut that stands for it.
    virtual void deleteFile(const InputKeyEvent &keyDown) = 0;
};
