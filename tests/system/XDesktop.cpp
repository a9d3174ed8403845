/*
 * Brings up a private X screen with Xvfb and opens an Xlib connection of its own to it. It then
 * runs a window manager: openbox with a written configuration, unless useWindowManager chose
 * another program beforehand. The desktop's state is read from the EWMH properties on the root and
 * client windows, and the pointer and keys are driven through XTest. The look-ups return empty
 * results when there is no connection. stop() undoes start() in reverse order: the manager first,
 * then the connection, then the server.
 */
#include "XDesktop.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// New windows take the focus, the pointer never moves it, one desktop, no menus.
const char kOpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><underMouse>no</underMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <menu><file>/dev/null</file></menu>
</openbox_config>
)";

// A window listed a moment ago (a client list, the active window) may be gone
// by the time it is looked at; Xlib's own handler would end the process.
int ignoreVanishedWindow(Display *display, XErrorEvent *error)
{
    // A vanished window is skipped quietly; any other error is logged. Returning 0 lets the failed
    // call simply return to its caller in both cases.
    if (error->error_code != BadWindow) {
        // The buffer is zero-filled, so the text stays terminated even when no message is written.
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        qWarning() << "X error of the test's own desktop look-up:" << text << "request" << int(error->request_code);
    }
    return 0;
}

} // namespace

XDesktop::~XDesktop()
{
    stop();
}

bool XDesktop::available(QString *why)
{
    // Only Xvfb is checked here; a missing openbox is reported by start().
    if (velmora_x11::XvfbServer::executable().isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed (package xvfb)");
        return false;
    }
    return true;
}

void XDesktop::useWindowManager(const QString &program, const QStringList &arguments)
{
    // Kept for the next start(); an empty program means openbox with its written configuration.
    mWindowManagerProgram = program;
    mWindowManagerArguments = arguments;
}

bool XDesktop::start(const QString &home, QString *error, const QList<QRect> &monitors)
{
    // An empty list starts one screen of mScreenSize; otherwise the given monitors are used.
    if (!(monitors.isEmpty() ? mXvfb.start(error, mScreenSize) : mXvfb.startMonitors(monitors, error)))
        return false;
    mDisplay = XOpenDisplay(mXvfb.display().constData());
    if (!mDisplay) {
        *error = QStringLiteral("cannot open display ") + QString::fromLatin1(mXvfb.display());
        return false;
    }
    // Xlib error handlers are process-wide, so this one covers every Xlib call the test makes from
    // now on.
    XSetErrorHandler(ignoreVanishedWindow);

    QString program = mWindowManagerProgram;
    QStringList arguments = mWindowManagerArguments;
    QDir().mkpath(home);
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty()) {
            *error = QStringLiteral("openbox is not installed (package openbox; ./test.sh installs it)");
            return false;
        }
        const QString config = QDir(home).absoluteFilePath(QStringLiteral("openbox-rc.xml"));
        QFile file(config);
        // Only a write error is checked, not the byte count.
        if (!file.open(QIODevice::WriteOnly) || file.write(kOpenboxConfig) < 0) {
            *error = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.close();
        // The arguments given with useWindowManager are replaced only when openbox is chosen here.
        // The --sm-disable flag keeps it from looking for a session manager.
        arguments = QStringList{QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config};
    }

    // A clean environment with the test's home, so the manager reads no configuration of the
    // machine's user.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(mXvfb.display()));
    mWindowManager.setProcessEnvironment(env);
    mWindowManager.setProcessChannelMode(QProcess::MergedChannels);
    mWindowManager.start(program, arguments);
    const QString name = QFileInfo(program).fileName();
    if (!mWindowManager.waitForStarted(10000)) {
        *error = name + QStringLiteral(" did not start: ") + mWindowManager.errorString();
        return false;
    }
    // The manager is up once it announces what it supports.
    const QDeadlineTimer deadline(20000);
    // The root's _NET_SUPPORTED list appears once the manager has taken the screen. It is polled
    // every 20 ms for up to 20 s, and a manager that exits ends the wait at once.
    while (cardinals(DefaultRootWindow(mDisplay), "_NET_SUPPORTED").isEmpty()) {
        if (deadline.hasExpired() || mWindowManager.state() != QProcess::Running) {
            *error = name + QStringLiteral(" did not take the screen: ")
                + QString::fromLocal8Bit(mWindowManager.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void XDesktop::stop()
{
    mWindowManager.stop();
    if (mDisplay) {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
    }
    mXvfb.stop();
}

unsigned long XDesktop::atom(const char *name)
{
    return XInternAtom(mDisplay, name, False);
}

QList<unsigned long> XDesktop::cardinals(unsigned long window, const char *property)
{
    QList<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // Reads up to 4096 items. Xlib hands back format-32 data as an array of long, which is why it
    // is read as unsigned long below.
    if (XGetWindowProperty(mDisplay, window, atom(property), 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data)
            == Success
        && data) {
        // Properties of another format, such as strings, give an empty list.
        if (format == 32) {
            const auto *longs = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(longs[i]);
        }
        XFree(data);
    }
    return values;
}

XDesktop::Window XDesktop::describe(unsigned long id)
{
    Window window;
    window.id = id;
    XWindowAttributes attributes;
    // A window that is gone comes back with only its id set.
    if (!XGetWindowAttributes(mDisplay, id, &attributes))
        return window;
    window.viewable = attributes.map_state == IsViewable;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The window's origin in root coordinates. Under a reparenting manager, the attributes' own x
    // and y would be relative to the frame rather than the screen.
    XTranslateCoordinates(mDisplay, id, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    window.frame = QRect(x, y, attributes.width, attributes.height);
    const QList<unsigned long> pid = cardinals(id, "_NET_WM_PID");
    window.pid = pid.isEmpty() ? 0 : qint64(pid.first());

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // The UTF-8 _NET_WM_NAME is tried first; for 8-bit data, count is the number of bytes. Without
    // it, the older WM_NAME is read with XFetchName.
    if (XGetWindowProperty(mDisplay, id, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                           &format, &count, &after, &data)
            == Success
        && data) {
        window.name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    } else {
        char *name = nullptr;
        if (XFetchName(mDisplay, id, &name) && name) {
            window.name = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return window;
}

QList<XDesktop::Window> XDesktop::clients()
{
    QList<Window> list;
    if (!mDisplay)
        return list;
    // The list is the manager's. A window closed in between gives an entry with only its id.
    for (unsigned long id : cardinals(DefaultRootWindow(mDisplay), "_NET_CLIENT_LIST"))
        list.append(describe(id));
    return list;
}

XDesktop::Window XDesktop::activeWindow()
{
    if (!mDisplay)
        return Window();
    const QList<unsigned long> active = cardinals(DefaultRootWindow(mDisplay), "_NET_ACTIVE_WINDOW");
    // An active window of 0 means none has the focus.
    if (active.isEmpty() || active.first() == 0)
        return Window();
    return describe(active.first());
}

QStringList XDesktop::windowStates(unsigned long id)
{
    QStringList names;
    if (!mDisplay)
        return names;
    for (unsigned long state : cardinals(id, "_NET_WM_STATE")) {
        char *name = XGetAtomName(mDisplay, state);
        if (name) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return names;
}

bool XDesktop::showingDesktop()
{
    if (!mDisplay)
        return false;
    const QList<unsigned long> value = cardinals(DefaultRootWindow(mDisplay), "_NET_SHOWING_DESKTOP");
    // A missing property counts as off.
    return !value.isEmpty() && value.first() != 0;
}

void XDesktop::setShowingDesktop(bool on)
{
    // EWMH asks for this request as a client message to the root, which the manager acts on.
    // showingDesktop() only changes once the manager has updated the property.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(mDisplay);
    event.xclient.message_type = atom("_NET_SHOWING_DESKTOP");
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // Flushes the request to the server; this does not wait for the manager's answer.
    XSync(mDisplay, False);
}

void XDesktop::movePointer(const QPoint &point)
{
    // A screen of -1 means the current screen, and the coordinates are the root's.
    XTestFakeMotionEvent(mDisplay, -1, point.x(), point.y(), CurrentTime);
    XSync(mDisplay, False);
}

void XDesktop::click(const QPoint &point)
{
    movePointer(point);
    // Button 1 is pressed and released at the point the pointer was just moved to.
    XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
    XSync(mDisplay, False);
}

void XDesktop::pressKey(unsigned long keysym)
{
    // Only the key itself is pressed; no modifier is held with it.
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
    XSync(mDisplay, False);
}

QImage XDesktop::grabScreen()
{
    if (!mDisplay)
        return QImage();
    const ::Window root = DefaultRootWindow(mDisplay);
    XWindowAttributes attributes;
    XGetWindowAttributes(mDisplay, root, &attributes);
    XImage *image = XGetImage(mDisplay, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    // When X's pixels are 32-bit little-endian, whole rows are copied. bytes_per_line is used as
    // the source stride, because X rows may be padded.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        for (int y = 0; y < attributes.height; ++y)
            memcpy(picture.scanLine(y), image->data + y * image->bytes_per_line, size_t(attributes.width) * 4);
    } else {
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x)
                picture.setPixel(x, y, uint(XGetPixel(image, x, y)) | 0xFF000000u);
        }
    }
    XDestroyImage(image);
    return picture;
}
