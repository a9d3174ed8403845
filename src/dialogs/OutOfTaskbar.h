#pragma once

#include <QObject>

class QWidget;

// Keeps a window out of the taskbar and the pager, on any window manager.
//
// xfwm4 and metacity leave a tool window out by themselves; openbox and icewm
// list every window that does not ask otherwise, so a panel shows a button for
// each popup. The window manager reads _NET_WM_STATE as it maps a window and
// removes it when the window is hidden, and Qt adds its own states to what the
// property holds just before it maps the window: so the skip states are written
// at every show, between the two.
class OutOfTaskbar : public QObject
{
    Q_OBJECT
public:
    // Watches `window`, whose child it becomes.
    explicit OutOfTaskbar(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *mWindow;
};
