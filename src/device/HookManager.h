#pragma once

#include "ClickDetector.h"

#include <QObject>
#include <QPointF>
#include <QString>

// The global mouse and keyboard hook. No event tap is installed on this
// platform: startHook and stopHook do nothing and no event arrives by itself.
// The event handlers and their click detection work when called.
class HookManager : public QObject
{
    Q_OBJECT
public:
    using KeyEvent = ClickDetector::KeyEvent;

    // Event types, numbered as the desktop's event services number them.
    enum EventType {
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        KeyDown = 10,
        KeyUp = 11,
    };

    // One event as an event tap hands it over.
    struct HookEvent {
        int type = 0;
        QPointF location;   // global screen position
        QString text;       // typed text of a keyboard event
        quint64 flags = 0;  // modifier flags of a keyboard event
    };

    static HookManager *getInstance();

    void startHook();
    void stopHook();

    // Event-tap callbacks: they act on the single instance and hand the event on unchanged.
    static HookEvent OnMouseEvent(const HookEvent &event);
    static HookEvent OnKeyboardEvent(const HookEvent &event);

    void buildClickType(int key, int status);

signals:
    void signalMouseEvent(int key, int status);
    void signalKeyboardEvent(int key, int status);
    void signalShowTrayPowerValue();
    void signalClickListener(int key);
    void signalLongClickListener(int key, int status);
    void signalDoubleClickListener(int key, int status);
    void signalPaddleWords(int status);

public slots:
    void onKeyCheck();

private:
    HookManager();
    HookManager(const HookManager &) = delete;
    HookManager &operator=(const HookManager &) = delete;

    void startMouseHook();
    void startKeyboardHook();
    void stopMouseHook();
    void stopKeyboardHook();
    void mouseEvent(const HookEvent &event);

    ClickDetector mKeyEvents;
    bool mIsDrag = false;
    qint64 mPressX = 0;
    qint64 mPressY = 0;
};
