#include "platform/WinUtils.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "platform/NullInputBackend.h"
#include "platform/X11InputBackend.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QVector>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// X11 when a display opens; never when Qt itself runs without one (offscreen
// tests, minimal platform), so such a process cannot type into a real desktop.
std::unique_ptr<InputBackend> createDefaultBackend()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        if (std::unique_ptr<X11InputBackend> x11 = X11InputBackend::open())
            return x11;
    }
    return std::make_unique<NullInputBackend>();
}

InputKeyEvent keyEvent(quint16 keyCode, bool keyDown, quint64 flags = 0, int tap = InputKeyEvent::HidTap)
{
    InputKeyEvent event;
    event.keyCode = keyCode;
    event.keyDown = keyDown;
    event.flags = flags;
    event.tap = tap;
    return event;
}

} // namespace

WinUtils *WinUtils::getInstance()
{
    static std::atomic<WinUtils *> instance{nullptr};
    return lazySingleton(instance, [] { return new WinUtils; });
}

void WinUtils::logWaylandLimit()
{
    // XTest reaches X clients only; native Wayland windows never see the keys.
    if (qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        qCInfo(lcPlatform) << "Wayland session: typing reaches X11 (XWayland) applications only";
}

InputBackend *WinUtils::inputBackend()
{
    if (!mBackend) {
        mBackend = createDefaultBackend();
        qCDebug(lcPlatform) << "input backend:" << mBackend->name();
    }
    return mBackend.get();
}

std::unique_ptr<InputBackend> WinUtils::setInputBackend(std::unique_ptr<InputBackend> backend)
{
    std::unique_ptr<InputBackend> previous = std::move(mBackend);
    mBackend = std::move(backend);
    return previous;
}

void WinUtils::sendKeyboard(quint16 keyCode, bool keyDown)
{
    inputBackend()->postKeys({keyEvent(keyCode, keyDown)});
}

void WinUtils::backspace()
{
    sendKeyboard(KeyDelete, true);
    sendKeyboard(KeyDelete, false);
}

void WinUtils::backDesktop()
{
    inputBackend()->showDesktop({keyEvent(KeyF11, true), keyEvent(KeyF11, false)});
}

void WinUtils::postShortcut(quint16 keyCode)
{
    inputBackend()->postShortcut(keyEvent(keyCode, true, InputKeyEvent::CommandFlag));
}

void WinUtils::selectAll()
{
    qCDebug(lcPlatform) << "selectAll";
    postShortcut(KeyA);
}

void WinUtils::copyContent()
{
    postShortcut(KeyC);
}

void WinUtils::cutContent()
{
    postShortcut(KeyX);
}

void WinUtils::deleteFile()
{
    inputBackend()->deleteFile(keyEvent(KeyDelete, true, InputKeyEvent::CommandFlag));
}

void WinUtils::sendInput(const QString &text)
{
    // The text itself is the user's dictation: only its length is logged.
    qCDebug(lcPlatform) << "sendInput: length" << text.size();
    if (text.isEmpty())
        return;
    QVector<InputKeyEvent> events;
    events.reserve(text.size() * 2);
    for (const QChar unit : text) {
        InputKeyEvent down = keyEvent(KeyS, true, 0, InputKeyEvent::SessionTap);
        down.text = QString(unit);
        InputKeyEvent up = down;
        up.keyDown = false;
        events.append(down);
        events.append(up);
    }
    inputBackend()->typeText(events);
}

QRect WinUtils::getScreen()
{
    const QRect rect = getScreens().value(0);
    qCDebug(lcPlatform) << "屏幕分辨率：" << rect;
    return rect;
}

QList<QRect> WinUtils::getScreens()
{
    return mScreens.value([] {
        QList<QRect> areas;
        QScreen *primary = QGuiApplication::primaryScreen();
        if (primary)
            areas << primary->availableGeometry();
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen != primary)
                areas << screen->availableGeometry();
        }
        return areas;
    });
}

QRect WinUtils::getScreenAt(const QPoint &point)
{
    const QList<QRect> areas = getScreens();
    for (const QRect &area : areas) {
        if (area.contains(point))
            return area;
    }
    return areas.value(0);
}

QRect WinUtils::getScreenOf(const QRect &window)
{
    const QList<QRect> areas = getScreens();
    QRect best = areas.value(0);
    qint64 bestShare = -1;
    qint64 bestDistance = 0;
    for (const QRect &area : areas) {
        const QRect common = area.intersected(window);
        const qint64 share = qint64(common.width()) * common.height();
        // Gaps on each axis between the two; zero where they overlap.
        const qint64 dx = qMax(0, qMax(area.left() - window.right(), window.left() - area.right()));
        const qint64 dy = qMax(0, qMax(area.top() - window.bottom(), window.top() - area.bottom()));
        const qint64 distance = dx * dx + dy * dy;
        if (share > bestShare || (share == 0 && bestShare == 0 && distance < bestDistance)) {
            best = area;
            bestShare = share;
            bestDistance = distance;
        }
    }
    return best;
}

void WinUtils::setScreensForTest(std::function<QList<QRect>()> availableAreas)
{
    mScreens.set(std::move(availableAreas));
}

std::optional<QRect> WinUtils::getWindowGeometry(quintptr window)
{
    const WindowGeometry geometry = mWindowGeometry.value([] { return WindowGeometry(); });
    if (geometry)
        return geometry(window);
    if (!QX11Info::isPlatformX11() || !window)
        return std::nullopt;
    Display *display = QX11Info::display();
    int x = 0;
    int y = 0;
    ::Window child = 0;
    ::Window root = 0;
    int relativeX = 0;
    int relativeY = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XTranslateCoordinates(display, window, QX11Info::appRootWindow(), 0, 0, &x, &y, &child)
        || !XGetGeometry(display, window, &root, &relativeX, &relativeY, &width, &height, &border, &depth))
        return std::nullopt;
    return QRect(x, y, int(width), int(height));
}

void WinUtils::setWindowGeometryForTest(WindowGeometry geometry)
{
    mWindowGeometry.set([geometry = std::move(geometry)] { return geometry; });
}

QRect WinUtils::toDevicePixels(const QRect &geometry, const QScreen *current)
{
    const QScreen *screen = current ? current : QGuiApplication::primaryScreen();
    if (!screen)
        return geometry;
    const QPoint centre = geometry.center();
    if (!screen->geometry().contains(centre)) {
        // Else the last one it overlaps, else its own.
        const QScreen *holding = screen;
        for (const QScreen *sibling : screen->virtualSiblings()) {
            if (sibling->geometry().contains(centre)) {
                holding = sibling;
                break;
            }
            if (sibling->geometry().intersects(geometry))
                holding = sibling;
        }
        screen = holding;
    }
    const qreal factor = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    return QRect((geometry.topLeft() - origin) * factor + origin, geometry.size() * factor);
}

void WinUtils::skipTaskbarAndPager(quintptr window)
{
    if (!QX11Info::isPlatformX11() || !window)
        return;
    Display *display = QX11Info::display();
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    QVector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 32) {
            const auto *atoms = reinterpret_cast<const Atom *>(data);
            states = QVector<Atom>(atoms, atoms + count);
        }
        XFree(data);
    }
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom skip = XInternAtom(display, name, False);
        if (!states.contains(skip))
            states.append(skip);
    }
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(states.constData()), states.size());
    // Handed to Qt's connection now, ahead of Qt's own look at the property.
    XFlush(display);
}

QPoint WinUtils::getPosition1()
{
    return mCaretPosition.value([] { return QPoint(0, 0); });
}

QPoint WinUtils::getPosition2()
{
    return QPoint(0, 0);
}

QPoint WinUtils::getPosition()
{
    const QPoint first = getPosition1();
    // On any screen, its far edges included.
    for (const QRect &screen : getScreens()) {
        if (screen.adjusted(0, 0, 1, 1).contains(first))
            return first;
    }
    return getPosition2();
}

QString WinUtils::getForegroundWindowName()
{
    return mForegroundWindowName.value([] { return QString(QLatin1String("")); });
}

void WinUtils::setFocusSourceForTest(std::function<QPoint()> caretPosition,
                                     std::function<QString()> foregroundWindowName)
{
    mCaretPosition.set(std::move(caretPosition));
    mForegroundWindowName.set(std::move(foregroundWindowName));
}

void WinUtils::cacheClipboard()
{
}

void WinUtils::revertClipboard()
{
}

QString WinUtils::SimplifiedToTraditional(const QString &text)
{
    return text;
}
