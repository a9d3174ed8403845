#pragma once

#include <QObject>
#include <QRegion>

#include <functional>

class QTimer;
class QWidget;

// The shape of a frameless window that paints only part of itself.
//
// Without a compositing manager (openbox, i3, Xfce with compositing off, a
// plain X server) the X server draws a translucent window's transparent
// pixels black. There the window gets a mask of the pixels it paints, worked
// out again shortly after its size or a widget in it changes or it repaints,
// so the desktop shows through; with a compositor the window is left as it
// is. A window may also name the part of it that takes the pointer (an input
// shape): that part is its mask with or without a compositor, so clicks
// elsewhere reach the window below.
//
// With Qt's high-DPI scaling a pixel of Qt's is several of the screen's (2x2
// at 200 %), and an edge of what a window paints may cross one: Qt's mask,
// counted in its own pixels, would show a black device pixel or hide a
// painted one there. So at a scale factor the paint is looked at device pixel
// by device pixel and that shape goes to the X server as it is; Qt's mask
// holds every pixel of Qt's that any of it touches.
class TranslucentWindowMask : public QObject
{
    Q_OBJECT
public:
    using Shape = std::function<QRegion()>;

    // Watches `window`, whose child it becomes. `inputShape` answers in window
    // coordinates, from the window's widgets as they are at the call.
    explicit TranslucentWindowMask(QWidget *window, Shape inputShape = Shape());

    // Whether a compositing manager draws translucent windows: asked of the X
    // server once. Off X11 the answer is yes (a Wayland display composites, the
    // offscreen platform shows no pixels).
    static bool isCompositing();
    // Tests answer in place of the X server; -1 asks it again.
    static void setCompositingForTest(int compositing);

    // The part of the window that is seen and takes the pointer, in window
    // coordinates: the input shape if the window has one, else its mask, else
    // the whole window.
    QRegion shape() const;
    // Whether a point on the screen lies in that part, at the window's place.
    bool contains(const QPoint &global) const;

    // Sets the mask of the shown window at once (it otherwise follows a
    // change within a few ms, and is set as the window shows).
    void update();

    // The shape the X server has, in device pixels: the mask scaled by the
    // window's device pixel ratio, or at a ratio other than 1 without a
    // compositor, the device pixels painted.
    QRegion deviceShape() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWidgets();
    void schedule();
    // The pixels painted at least half opaque, at `ratio` device pixels to one of Qt's.
    QRegion paintedShape(qreal ratio) const;
    void setDeviceShape(const QRegion &device);

    QWidget *mWindow;
    Shape mInputShape;
    QTimer *mPending = nullptr;
    // The shape set on the X server here rather than through Qt's mask, and
    // the window it was set on; empty while Qt's mask stands.
    QRegion mDeviceShape;
    quintptr mShapedWindow = 0;
};
