#include "dialogs/TranslucentWindowMask.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <QX11Info>

#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {
// A change of the window waits this long for the ones that follow it (an
// animation frame moves a dozen widgets): at most one new mask per frame.
constexpr int kSettleMs = 15;
int sCompositingForTest = -1;

// A region of Qt's pixels in device pixels, as Qt scales a window's mask.
QRegion toDevicePixels(const QRegion &region, qreal ratio)
{
    QRegion device;
    for (const QRect &rect : region)
        device += QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toRect();
    return device;
}

// Every pixel of Qt's that a region of device pixels touches.
QRegion coveringPixels(const QRegion &device, qreal ratio)
{
    QRegion region;
    for (const QRect &rect : device)
        region += QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
    return region;
}
} // namespace

TranslucentWindowMask::TranslucentWindowMask(QWidget *window, Shape inputShape)
    : QObject(window)
    , mWindow(window)
    , mInputShape(std::move(inputShape))
{
    // With a compositor and no input shape there is nothing to keep.
    if (isCompositing() && !mInputShape)
        return;
    mPending = new QTimer(this);
    mPending->setSingleShot(true);
    mPending->setInterval(kSettleMs);
    connect(mPending, &QTimer::timeout, this, &TranslucentWindowMask::update);
    mWindow->installEventFilter(this);
    watchWidgets();
}

bool TranslucentWindowMask::isCompositing()
{
    if (sCompositingForTest >= 0)
        return sCompositingForTest != 0;
    static const bool compositing = !QX11Info::isPlatformX11() || QX11Info::isCompositingManagerRunning();
    return compositing;
}

void TranslucentWindowMask::setCompositingForTest(int compositing)
{
    sCompositingForTest = compositing;
}

QRegion TranslucentWindowMask::shape() const
{
    if (mInputShape)
        return mInputShape();
    return mWindow->mask().isEmpty() ? QRegion(mWindow->rect()) : mWindow->mask();
}

bool TranslucentWindowMask::contains(const QPoint &global) const
{
    return shape().contains(global - mWindow->geometry().topLeft());
}

void TranslucentWindowMask::update()
{
    if (!mPending)
        return;
    mPending->stop();
    // A hidden window is worked out again as it shows.
    if (!mWindow->isVisible())
        return;
    watchWidgets();
    QRegion region = mInputShape ? mInputShape() : QRegion(mWindow->rect());
    const qreal ratio = mWindow->devicePixelRatioF();
    QRegion device;
    if (!isCompositing()) {
        if (ratio == 1) {
            region &= paintedShape(1);
        } else {
            device = toDevicePixels(region, ratio) & paintedShape(ratio);
            region = coveringPixels(device, ratio);
        }
    }
    // An empty region would mean no mask, the whole window black: a window
    // that paints nothing gets a mask beside itself, so none of it shows.
    if (region.isEmpty())
        region = QRegion(-1, -1, 1, 1);
    if (region != mWindow->mask()) {
        const QRegion added = region - mWindow->mask();
        mWindow->setMask(region);
        // What was drawn outside the old mask never reached the screen: the
        // part the new one adds is drawn again.
        mWindow->update(added);
    }
    // Set after Qt's mask, which sets the X server's shape in whole pixels
    // of Qt's; back at a ratio of 1, Qt's own again.
    if (!device.isEmpty() || !mDeviceShape.isEmpty())
        setDeviceShape(device.isEmpty() ? QRegion() : device);
}

QRegion TranslucentWindowMask::deviceShape() const
{
    if (!mDeviceShape.isEmpty())
        return mDeviceShape;
    return toDevicePixels(mWindow->mask(), mWindow->devicePixelRatioF());
}

void TranslucentWindowMask::setDeviceShape(const QRegion &device)
{
    const quintptr window = mWindow->internalWinId();
    if (device == mDeviceShape && window == mShapedWindow)
        return;
    mDeviceShape = device;
    mShapedWindow = window;
    if (!QX11Info::isPlatformX11() || !window)
        return;
    // Without one of our own, the shape Qt's mask gives.
    const QRegion shape = deviceShape();
    std::vector<XRectangle> rects;
    rects.reserve(size_t(shape.rectCount()));
    for (const QRect &rect : shape)
        rects.push_back({short(rect.x()), short(rect.y()), ushort(rect.width()), ushort(rect.height())});
    XShapeCombineRectangles(QX11Info::display(), window, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                            ShapeSet, Unsorted);
    XFlush(QX11Info::display());
}

bool TranslucentWindowMask::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == mWindow) {
        // Before the window is mapped: it never shows without its mask.
        if (type == QEvent::Show)
            update();
        // A repaint may change what is painted without moving anything (a
        // text drawn straight on the transparent window).
        else if ((type == QEvent::Resize || type == QEvent::ChildAdded
                  || (type == QEvent::UpdateRequest && !isCompositing()))
                 && mWindow->isVisible())
            schedule();
    } else if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide
                || type == QEvent::ChildAdded)
               && mWindow->isVisible()) {
        schedule();
    }
    return false;
}

void TranslucentWindowMask::watchWidgets()
{
    // Installing again only moves the filter to the front.
    for (QWidget *widget : mWindow->findChildren<QWidget *>()) {
        if (!widget->isWindow())
            widget->installEventFilter(this);
    }
}

void TranslucentWindowMask::schedule()
{
    if (!mPending->isActive())
        mPending->start();
}

QRegion TranslucentWindowMask::paintedShape(qreal ratio) const
{
    QImage picture(mWindow->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    mWindow->render(&picture, QPoint(), QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    // Pixels at least half opaque; the fainter edge of a rounded corner shows the desktop.
    QImage painted = picture.createAlphaMask();
    painted.setDevicePixelRatio(1);
    return QRegion(QBitmap::fromImage(painted));
}
