#pragma once

#include <QLabel>

// The clickable label of the voice windows: pointer enter and leave, a left
// press and any release become signals. A press is never passed on, so a
// press on the label does not start dragging the window under it.
class label : public QLabel
{
    Q_OBJECT
public:
    explicit label(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalsMouseEnter();
    void signalsMouseLeave();
    void signalsMousePress();
    void signalsMouseRelease();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
