#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the pointer: a press of any button anywhere
// starts the drag, each move follows the pointer's global displacement, and the
// release makes a last step. Windows call it from their mouse event handlers.
class WindowDragger
{
public:
    void press(const QMouseEvent *event);
    void move(QWidget *window, const QMouseEvent *event);
    void release(QWidget *window, const QMouseEvent *event);

    bool isDragging() const { return mDragging; }
    QPoint lastPoint() const { return mLastPoint; }
    void setLastPoint(const QPoint &globalPoint) { mLastPoint = globalPoint; }

private:
    void step(QWidget *window, const QPoint &globalPoint);

    QPoint mLastPoint;
    bool mDragging = false;
};
