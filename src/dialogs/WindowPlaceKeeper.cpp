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
            mOwed = false;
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
    // Recorded on a monitor of another factor, Qt rescaled the window for it.
    // A size of the X server's own (a resize still on its way) is left to the
    // window system's answer.
    if (xServer->size() == device.size())
        mWindow->setGeometry(put);
    else
        mWindow->move(mPlace);
}
