#include "label.h"

#include <QMouseEvent>

label::label(QWidget *parent)
    : QLabel(parent)
{
    installEventFilter(this);
}

bool label::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        emit signalsMouseEnter();
        return true;
    case QEvent::Leave:
        emit signalsMouseLeave();
        return true;
    case QEvent::MouseButtonRelease:
        emit signalsMouseRelease();
        return true;
    default:
        return false;
    }
}

void label::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit signalsMousePress();
    event->accept();
}
