#pragma once

#include "dialogs/WindowDragger.h"

#include <QDialog>

namespace Ui {
class QuitDialog;
}

// Asks whether to leave the program: confirm ends the application's event
// loop at once, cancel closes the dialog with result 0. Dragged by any point.
class QuitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QuitDialog(QWidget *parent = nullptr);
    ~QuitDialog() override;

public slots:
    void init();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::QuitDialog *ui;
    WindowDragger mDragger;
};
