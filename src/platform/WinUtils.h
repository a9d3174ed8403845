#pragma once

#include "app/TestOverride.h"
#include "platform/InputBackend.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QScreen;

#include <functional>
#include <memory>
#include <optional>

// Acts on other applications (synthetic key events) and answers questions
// about the screen. Key events are composed here as macOS virtual key codes
// and handed to an input backend: X11 when a display is reachable, otherwise
// a backend that logs and drops them; tests install a recording one.
class WinUtils
{
public:
    static WinUtils *getInstance();

    void sendKeyboard(quint16 keyCode, bool keyDown);
    void backspace();
    void backDesktop();
    void selectAll();
    void copyContent();
    void cutContent();
    void deleteFile();
    void sendInput(const QString &text);

    // The primary screen's available area (without panels and docks).
    QRect getScreen();
    // The available area of every screen, the primary's first.
    QList<QRect> getScreens();
    // The available area of the screen holding `point`, else the primary's.
    QRect getScreenAt(const QPoint &point);
    // The available area of the screen holding most of `window`; when none
    // holds any of it, the nearest one.
    QRect getScreenOf(const QRect &window);
    QPoint getPosition1();
    QPoint getPosition2();
    QPoint getPosition();
    QString getForegroundWindowName();

    // The desktop tells neither the caret position nor the foreground window's
    // name here; tests answer them to reach the rules that use them. Empty
    // functions give back the desktop's answers, (0, 0) and an empty name.
    void setFocusSourceForTest(std::function<QPoint()> caretPosition,
                               std::function<QString()> foregroundWindowName);

    // Tests report the screens here, as after a monitor is unplugged or the
    // resolution lowered: each screen's available area, the primary's first.
    // An empty function gives back the desktop's.
    void setScreensForTest(std::function<QList<QRect>()> availableAreas);

    // Where the X server has a window of ours (its client area, without the
    // window manager's frame) on the screen, in its own units (device
    // pixels); nothing off X11 or when it cannot tell. Asked on Qt's own
    // connection, so from the GUI thread.
    std::optional<QRect> getWindowGeometry(quintptr window);
    using WindowGeometry = std::function<std::optional<QRect>(quintptr window)>;
    // Tests answer in place of the X server; an empty function asks it again.
    void setWindowGeometryForTest(WindowGeometry geometry);
    // Where Qt puts a top-level window that it has at `geometry`, in device
    // pixels: Qt 5 scales the window by the factor of one screen, the one
    // holding its centre (the window's current screen first), around that
    // screen's top left corner, which both units share.
    static QRect toDevicePixels(const QRect &geometry, const QScreen *current);

    // Marks a window of ours, unmapped and about to be shown, to be left out
    // of the taskbar and the pager: _NET_WM_STATE_SKIP_TASKBAR and
    // _NET_WM_STATE_SKIP_PAGER join the states its _NET_WM_STATE holds, to
    // which Qt adds its own as it maps the window. Nothing off X11.
    void skipTaskbarAndPager(quintptr window);

    void cacheClipboard();
    void revertClipboard();
    QString SimplifiedToTraditional(const QString &text);

    // On a Wayland session (XDG_SESSION_TYPE=wayland) logs that typing reaches
    // X11 (XWayland) applications only; called once at start.
    static void logWaylandLimit();

    // The backend in use, created on first use when none was installed.
    InputBackend *inputBackend();
    // Installs a backend and hands back the previous one (null if none was made yet).
    std::unique_ptr<InputBackend> setInputBackend(std::unique_ptr<InputBackend> backend);

    // Virtual key codes used by the operations above.
    static constexpr quint16 KeyA = 0;
    static constexpr quint16 KeyS = 1;
    static constexpr quint16 KeyX = 7;
    static constexpr quint16 KeyC = 8;
    static constexpr quint16 KeyDelete = 51;
    static constexpr quint16 KeyF11 = 103;

private:
    WinUtils() = default;
    void postShortcut(quint16 keyCode);

    std::unique_ptr<InputBackend> mBackend;
    TestOverride<QPoint> mCaretPosition;
    TestOverride<QString> mForegroundWindowName;
    TestOverride<QList<QRect>> mScreens;
    TestOverride<WindowGeometry> mWindowGeometry;
};
