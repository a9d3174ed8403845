#include "dialogs/ModalWindowWait.h"

#include "app/Logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

ModalWindowWait::ModalWindowWait(QWidget *window)
    : QObject(window)
    , mWindow(window)
{
    window->installEventFilter(this);
}

QWindow *ModalWindowWait::blockingWindow()
{
    // A window-modal window blocks only its own parents.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && window->modality() == Qt::ApplicationModal)
            return window;
    }
    return nullptr;
}

void ModalWindowWait::show()
{
    QWindow *blocking = blockingWindow();
    if (!blocking) {
        cancel();
        mWindow->show();
        return;
    }
    if (!mWaiting)
        qCDebug(lcDialogs) << mWindow->metaObject()->className() << "waits for a modal window to close";
    mWaiting = true;
    watch(blocking);
}

void ModalWindowWait::cancel()
{
    mWaiting = false;
    disconnect(mHidden);
    disconnect(mGone);
}

void ModalWindowWait::watch(QWindow *blocking)
{
    disconnect(mHidden);
    disconnect(mGone);
    // Looked at again from the event loop: while it reports the change the
    // window still counts as modal, and its answer may open another one.
    const auto lookAgain = [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (mWaiting)
                show();
        }, Qt::QueuedConnection);
    };
    mHidden = connect(blocking, &QWindow::visibleChanged, this, [lookAgain](bool visible) {
        if (!visible)
            lookAgain();
    });
    mGone = connect(blocking, &QObject::destroyed, this, lookAgain);
}

bool ModalWindowWait::eventFilter(QObject *watched, QEvent *event)
{
    // Sent while the modal window is being shown: the window steps aside once that is done.
    if (watched == mWindow && event->type() == QEvent::WindowBlocked && mWindow->isVisible())
        QMetaObject::invokeMethod(this, &ModalWindowWait::stepAside, Qt::QueuedConnection);
    return false;
}

void ModalWindowWait::stepAside()
{
    if (!mWindow->isVisible() || !blockingWindow())
        return;
    mSteppingAside = true;
    mWindow->hide();
    mSteppingAside = false;
    show();
}
