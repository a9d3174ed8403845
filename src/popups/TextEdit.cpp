/*
 * Makes a text box that reports keys and clicks instead of acting on them. It filters its own key
 * presses, turns Return, Enter and Space into signals and consumes them. It announces a
 * left-button release before the normal handling runs.
 */
#include "TextEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

TextEdit::TextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    installEventFilter(this);
}

bool TextEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Events of other objects and other event types go through unchanged.
    if (watched != this || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (isReadOnly())
            emit signalEditEnterKey();
        else
            emit signalEditFinish();
        return true;
    }
    if (key == Qt::Key_Space) {
        emit signalEditSpaceKey();
        return true;
    }
    return false;
}

void TextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button counts; other releases must not move the cursor
    // or end a selection.
    if (event->button() != Qt::LeftButton)
        return;
    emit signalEditMouseButtonRelease();
    QTextEdit::mouseReleaseEvent(event);
}
