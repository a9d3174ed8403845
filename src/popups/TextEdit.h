#pragma once

#include <QPoint>
#include <QTextEdit>

// The text box of the voice windows: Return, Enter and Space never reach the
// text, they become signals (a read-only box reports Return as a send key, an
// editable one as the end of editing); a left-button release is reported too.
class TextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalEditFinish();
    void signalEditSpaceKey();
    void signalEditEnterKey();
    void signalEditMouseButtonRelease();
    void signalCursorMove(QPoint point); // declared for the forms; nothing emits it

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
