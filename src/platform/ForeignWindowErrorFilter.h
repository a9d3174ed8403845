#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

// Drops the X server's "BadWindow" answer to a TranslateCoordinates request
// about a window of another client, which Qt 5.15 (before 5.15.11) reports as
// a warning now and then when a modal dialog closes under the pointer: hiding
// a modal window, Qt looks for the window under the pointer by walking the
// window tree from the root, and the window manager destroys the frame of the
// dialog it has just unmanaged during that walk. The walk then finds no window
// to send an enter to, which is the right answer, so the error says nothing.
// This program sends no such request itself. Errors about its own windows and
// every other error still reach Qt's report.
class ForeignWindowErrorFilter : public QAbstractNativeEventFilter
{
public:
    using IsOwnWindow = std::function<bool(quint32 window)>;

    // Without a function, a window is this program's when one of its QWindows
    // has it as native window.
    explicit ForeignWindowErrorFilter(IsOwnWindow isOwnWindow = IsOwnWindow());

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // Installs one filter for the application's life when it runs on X11.
    static void install();

private:
    IsOwnWindow mIsOwnWindow;
};
