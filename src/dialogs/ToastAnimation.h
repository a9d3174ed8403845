#pragma once

class QDialog;
class QTimer;

// The slide-in toasts' shared behaviour: a frameless, focus-less banner that
// starts with width 0 at the right end of the screen's top, widens in to its
// full width, and later slides out across the right edge and closes.
class ToastAnimation
{
public:
    static constexpr int Width = 336;
    static constexpr int DurationMs = 800;
    static constexpr int StayMs = 3000;

    // Window flags, attributes and the hidden starting place; makes the hide timer.
    static QTimer *setUp(QDialog *toast);
    // Shows the toast and widens it in; the hide timer starts once it is fully in.
    static void slideIn(QDialog *toast, QTimer *hideTimer);
    // Moves the toast right by its width, then closes it.
    static void slideOut(QDialog *toast);
    // Stops the hide timer and lets the event loop delete it.
    static void release(QTimer *hideTimer);
};
