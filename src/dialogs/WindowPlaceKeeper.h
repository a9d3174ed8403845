#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;
class QWindow;

// Keeps Qt's record of a top-level window's place in step with the X server's.
//
// A window manager frames a window as it maps it: openbox reparents it into a
// new frame that stands at the screen's corner and moves the frame to the
// window's place a moment later. Qt answers a real ConfigureNotify of that
// moment by asking the X server where the window is; when the answer comes
// before the frame's move, Qt records the corner and no later event corrects
// it. The window stands where it was put while its shape, its pointer tests
// and what is placed from it (mapToGlobal, a drag, a combo box's list) count
// from the corner, until the program ends.
//
// So when the window system moves a shown window away from where the program
// (or a drag) last put it, the keeper asks the X server once the window is
// exposed: if the window stands where it was put, Qt is told so by a move to
// that very place; if it stands elsewhere, the window manager or the user
// moved it there and the move stands. It never takes a window anywhere the X
// server does not already have it.
//
// With high-DPI scaling the X server counts in device pixels and Qt in its
// own, each screen by its factor: the two are compared as Qt maps them. With a
// factor per monitor, the corner Qt recorded may lie on another monitor than
// the window; Qt then rescales the window for that monitor, so the window is
// given back its size as well as its place.
//
// Until the X server has been asked, what the program works out from the
// window's geometry (its place on the screen, its growth, what is placed
// beside it) goes by where it put the window and the size it gave it, and a
// move the program makes carries that size: Qt would map the size it counted
// for the other monitor at the factor of the one the window moves to. Windows
// without a keeper, and windows whose record is not in doubt, go by Qt's
// record as it is.
class WindowPlaceKeeper : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, whose child it becomes.
    explicit WindowPlaceKeeper(QWidget *window);

    // The window's geometry() as the program gave it.
    static QRect placedGeometry(const QWidget *window);
    // The program's move(), and its resize() where it put the window.
    static void move(QWidget *window, const QPoint &to);
    static void resize(QWidget *window, const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The keeper of a window whose record is in doubt, or none.
    static WindowPlaceKeeper *owing(const QWidget *window);
    void watchHandle();
    void check();

    QWidget *mWindow;
    QPointer<QWindow> mHandle;
    // Where the program or a drag last put the window (its pos()), and the
    // size it gave it.
    QPoint mPlace;
    QSize mSize;
    // A move by the window system took Qt's record off mPlace: the X server
    // is to be asked once the window is exposed. The program's own moves
    // meanwhile leave it owed, as Qt's size may still be the stale one.
    bool mOwed = false;
};
