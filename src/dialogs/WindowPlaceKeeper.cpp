#include "dialogs/WindowPlaceKeeper.h"

#include "app/Logging.h"
#include "platform/WinUtils.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

WindowPlaceKeeper::WindowPlaceKeeper(QWidget *window)
    : QObject(window)
    , mWindow(window)
    , mPlace(window->pos())
    , mSize(window->size())
{
    mWindow->installEventFilter(this);
}

WindowPlaceKeeper *WindowPlaceKeeper::owing(const QWidget *window)
{
    auto *keeper = window->findChild<WindowPlaceKeeper *>(QString(), Qt::FindDirectChildrenOnly);
    return keeper && keeper->mOwed ? keeper : nullptr;
}

QRect WindowPlaceKeeper::placedGeometry(const QWidget *window)
{
    const WindowPlaceKeeper *keeper = owing(window);
    if (!keeper)
        return window->geometry();
    // A hidden window reports a move or resize of the program's only as it shows.
    const QPoint place = window->testAttribute(Qt::WA_PendingMoveEvent) ? window->pos() : keeper->mPlace;
    const QSize size = window->testAttribute(Qt::WA_PendingResizeEvent) ? window->size() : keeper->mSize;
    // geometry() counts the client area, pos() the frame.
    return QRect(place + window->geometry().topLeft() - window->pos(), size);
}

void WindowPlaceKeeper::move(QWidget *window, const QPoint &to)
{
    WindowPlaceKeeper *keeper = owing(window);
    if (!keeper) {
        window->move(to);
        return;
    }
    const QSize size = placedGeometry(window).size();
    // Taken at once: a hidden window reports its move only when it shows.
    keeper->mPlace = to;
    keeper->mSize = size;
    if (window->size() != size)
        window->setGeometry(QRect(to + window->geometry().topLeft() - window->pos(), size));
    else
        window->move(to);
}

void WindowPlaceKeeper::resize(QWidget *window, const QSize &size)
{
    WindowPlaceKeeper *keeper = owing(window);
    if (!keeper) {
        window->resize(size);
        return;
    }
    // Qt would resize the window where it recorded it, at that place's factor.
    const QRect placed(placedGeometry(window).topLeft(), size);
    keeper->mSize = size;
    window->setGeometry(placed);
}

bool WindowPlaceKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mHandle) {
        if (event->type() == QEvent::Expose && mOwed && mHandle->isExposed())
            QTimer::singleShot(0, this, &WindowPlaceKeeper::check);
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
        watchHandle();
        // Hidden before it was exposed, the window still owes the check: its
        // record is the corner, not where it is put.
        if (!mOwed) {
            mPlace = mWindow->pos();
            mSize = mWindow->size();
        }
        break;
    case QEvent::Resize:
        if (!event->spontaneous())
            mSize = mWindow->size();
        break;
    case QEvent::Move:
        if (!event->spontaneous()) {
            mPlace = mWindow->pos();
        } else if (mWindow->isVisible() && mWindow->pos() != mPlace) {
            mOwed = true;
            // Before it is exposed the window manager may still be framing it.
            if (mWindow->windowHandle() && mWindow->windowHandle()->isExposed())
                QTimer::singleShot(0, this, &WindowPlaceKeeper::check);
        }
        break;
    default:
        break;
    }
    return false;
}

void WindowPlaceKeeper::watchHandle()
{
    QWindow *handle = mWindow->windowHandle();
    if (!handle || handle == mHandle)
        return;
    mHandle = handle;
    handle->installEventFilter(this);
}

void WindowPlaceKeeper::check()
{
    if (!mOwed || !mWindow->isVisible())
        return;
    mOwed = false;
    if (mWindow->pos() == mPlace && mWindow->size() == mSize)
        return;
    // The X server answers for the client area, pos() counts the frame.
    const QRect put(mPlace + mWindow->geometry().topLeft() - mWindow->pos(), mSize);
    const QRect device = WinUtils::toDevicePixels(put, mHandle ? mHandle->screen() : nullptr);
    const std::optional<QRect> xServer = WinUtils::getInstance()->getWindowGeometry(mWindow->winId());
    if (!xServer || xServer->topLeft() != device.topLeft())
        return;
    qCInfo(lcDialogs).nospace() << mWindow->metaObject()->className() << ": Qt recorded it at "
                                << mWindow->geometry() << ", the X server has it where it was put, at " << put;
    // Recorded on a monitor of another factor, Qt rescaled the window for it,
    // and a plain move since may have taken that size to the X server. A size
    // of the X server's own (a resize still on its way) is left to the window
    // system's answer.
    const QSize sentByQt =
        WinUtils::toDevicePixels(QRect(put.topLeft(), mWindow->size()), mHandle ? mHandle->screen() : nullptr).size();
    if (xServer->size() == device.size() || xServer->size() == sentByQt)
        mWindow->setGeometry(put);
    else
        mWindow->move(mPlace);
}
