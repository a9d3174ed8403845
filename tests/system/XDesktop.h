#pragma once

// A desktop of its own for the whole-program test: a private Xvfb, the openbox
// window manager on it (it keeps _NET_ACTIVE_WINDOW and _NET_SHOWING_DESKTOP),
// and a connection through which the test looks at the screen and clicks as a
// user would.

#include "ChildProcess.h"
#include "XvfbSession.h"

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

typedef struct _XDisplay Display;

class XDesktop
{
public:
    struct Window {
        unsigned long id = 0;
        QString name;    // _NET_WM_NAME, else WM_NAME
        qint64 pid = 0;  // _NET_WM_PID
        QRect frame;     // on the screen, without the window manager's frame
        bool viewable = false;
    };

    XDesktop() = default;
    ~XDesktop();

    static bool available(QString *why);
    // A window manager of the test's own to start instead of openbox; up once
    // it sets _NET_SUPPORTED on the root.
    void useWindowManager(const QString &program, const QStringList &arguments);
    // The size of Xvfb's screen, 1280x800 unless told.
    void useScreenSize(const QSize &size) { mScreenSize = size; }
    // Xvfb, then openbox with its configuration written into home, which is also
    // the window manager's HOME. With `monitors` (the primary first), Xorg with
    // those monitors instead of Xvfb.
    bool start(const QString &home, QString *error, const QList<QRect> &monitors = {});
    void stop();

    QByteArray display() const { return mXvfb.display(); }

    // Managed client windows (_NET_CLIENT_LIST), oldest first.
    QList<Window> clients();
    // The window the manager calls active, or a default Window.
    Window activeWindow();
    // The names of the states in a window's _NET_WM_STATE (_NET_WM_STATE_ABOVE, ...).
    QStringList windowStates(unsigned long id);
    // Waits until the window manager has handled what was sent to it so far.
    bool waitForWindowManager(int timeoutMs) { return mXvfb.waitForWindowManager(timeoutMs); }
    bool showingDesktop();
    // Asks the manager to show or leave the desktop, as a panel button would.
    void setShowingDesktop(bool on);
    // Moves the pointer and clicks the left button there.
    void click(const QPoint &point);
    void movePointer(const QPoint &point);
    // Presses and releases the key of this X keysym (XK_Return, ...).
    void pressKey(unsigned long keysym);
    QImage grabScreen();

private:
    unsigned long atom(const char *name);
    QList<unsigned long> cardinals(unsigned long window, const char *property);
    Window describe(unsigned long id);

    velmora_x11::XvfbServer mXvfb;
    ChildProcess mWindowManager;
    QString mWindowManagerProgram;
    QStringList mWindowManagerArguments;
    QSize mScreenSize{1280, 800};
    Display *mDisplay = nullptr;
};
