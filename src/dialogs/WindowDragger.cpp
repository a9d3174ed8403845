#include "dialogs/WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDragger::press(const QMouseEvent *event)
{
    mLastPoint = event->globalPos();
    mDragging = true;
}

void WindowDragger::move(QWidget *window, const QMouseEvent *event)
{
    if (!mDragging)
        return;
    step(window, event->globalPos());
    mLastPoint = event->globalPos();
}

void WindowDragger::release(QWidget *window, const QMouseEvent *event)
{
    if (!mDragging)
        return;
    // The last step is not recorded: the next drag starts from its own press.
    step(window, event->globalPos());
    mDragging = false;
}

void WindowDragger::step(QWidget *window, const QPoint &globalPoint)
{
    window->move(window->pos() + (globalPoint - mLastPoint));
}
