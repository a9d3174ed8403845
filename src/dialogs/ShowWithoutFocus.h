#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Lets a window that shows without the user asking for it (a low battery, a
// mouse connected, a newer version) leave the keyboard focus in the
// application the user types in; a press on the window gives it the focus, as
// a click gives it to any window.
//
// Qt::WA_ShowWithoutActivating alone is not enough: Qt writes its
// _NET_WM_USER_TIME of 0 on a window of its own (_NET_WM_USER_TIME_WINDOW),
// which openbox, xfwm4 and metacity heed and icewm does not. So the window is
// also mapped refusing input (Qt::WindowDoesNotAcceptFocus on its native
// window, which every window manager heeds), and takes input again at the
// first press on it, or when it turns modal. The widget's own flags stay as
// they are: set through the widget, they would hide and make the window again.
class ShowWithoutFocus : public QObject
{
    Q_OBJECT
public:
    enum Shows {
        EveryShow,   // the window only ever shows by itself
        ThroughShow, // only show() below; the user opens the window otherwise
    };

    // Watches `window`, whose child it becomes.
    explicit ShowWithoutFocus(QWidget *window, Shows shows = EveryShow);

    // Shows the window without taking the focus; nothing when it is shown already.
    void show();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refuseFocus(bool refuse);
    void takeFocus();

    QWidget *mWindow;
    const bool mEveryShow;
    // Inside show().
    bool mShowing = false;
    // The shown window refuses input until a press on it.
    bool mRefusing = false;
    QPointer<QWindow> mHandle;
};
