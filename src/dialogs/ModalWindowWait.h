#pragma once

#include <QObject>

class QWidget;
class QWindow;

// Keeps a window that stays on top out of the way of an application-modal
// window (the start-at-login prompt, the update dialog, a confirmation). Such a
// window blocks every other window of the program, so one shown over it would
// hide the only window that answers a click and answer none itself. A show
// asked for while one is up waits until the last of them closes; when one comes
// up over the shown window, that window steps aside and comes back after it.
class ModalWindowWait : public QObject
{
    Q_OBJECT

public:
    // Watches window, which is also the parent.
    explicit ModalWindowWait(QWidget *window);

    // The application-modal window on the screen, or nullptr.
    static QWindow *blockingWindow();

    // Shows the window now, or once no application-modal window is up.
    void show();
    // Drops a show that waits.
    void cancel();
    // The window is being hidden to make way, not closed.
    bool isSteppingAside() const { return mSteppingAside; }
    // A show waits for the modal window to close (the window stepped aside, or was asked for while it was up).
    bool isWaiting() const { return mWaiting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWindow *blocking);
    void stepAside();

    QWidget *mWindow;
    bool mWaiting = false;
    bool mSteppingAside = false;
    QMetaObject::Connection mHidden;
    QMetaObject::Connection mGone;
};
