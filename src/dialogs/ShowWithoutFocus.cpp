#include "dialogs/ShowWithoutFocus.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// Read by Qt's X11 plugin as it maps the window: a _NET_WM_USER_TIME of 0.
// The widget attribute reaches the native window only when Qt makes it.
const char kShowWithoutActivating[] = "_q_showWithoutActivating";

} // namespace

ShowWithoutFocus::ShowWithoutFocus(QWidget *window, Shows shows)
    : QObject(window)
    , mWindow(window)
    , mEveryShow(shows == EveryShow)
{
    mWindow->installEventFilter(this);
}

void ShowWithoutFocus::show()
{
    mShowing = true;
    mWindow->show();
    mShowing = false;
}

bool ShowWithoutFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mWindow) {
        // Sent before Qt maps the window; a spontaneous one comes from the
        // window system for a window already mapped.
        if (event->type() == QEvent::Show && !event->spontaneous())
            refuseFocus(mEveryShow || mShowing);
    } else if (watched == mHandle && event->type() == QEvent::MouseButtonPress && mRefusing) {
        // Qt itself asks for the focus at a press only for a window that takes input.
        takeFocus();
    }
    return false;
}

void ShowWithoutFocus::refuseFocus(bool refuse)
{
    QWindow *handle = mWindow->windowHandle();
    if (!handle)
        return;
    if (handle != mHandle) {
        mHandle = handle;
        handle->installEventFilter(this);
        // The update dialog, shown by itself and then opened from the menu.
        connect(handle, &QWindow::modalityChanged, this, [this](Qt::WindowModality modality) {
            if (modality != Qt::NonModal && mRefusing)
                takeFocus();
        });
    }
    mRefusing = refuse;
    handle->setProperty(kShowWithoutActivating, QVariant(refuse));
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, refuse || mWindow->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

void ShowWithoutFocus::takeFocus()
{
    refuseFocus(false);
    mWindow->activateWindow();
}
