#pragma once

#include "dialogs/WindowDragger.h"

#include <QDialog>

namespace Ui {
class AppGuidanceDialog;
}

// A tall picture that introduces the program, at the bottom right of the
// primary screen, with a close button. Dragged by any point.
class AppGuidanceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AppGuidanceDialog(QWidget *parent = nullptr);
    ~AppGuidanceDialog() override;

    void init();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::AppGuidanceDialog *ui;
    WindowDragger mDragger;
};
