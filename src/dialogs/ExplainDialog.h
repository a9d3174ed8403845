#pragma once

#include "dialogs/WindowDragger.h"

#include <QDialog>

namespace Ui {
class ExplainDialog;
}

// The manual window: the manual picture of the mouse model in use, over the
// built-in manual of the RQ14 until a picture is handed over.
class ExplainDialog : public QDialog
{
    Q_OBJECT

public:
    static ExplainDialog *getInstance(QWidget *parent = nullptr);

    explicit ExplainDialog(QWidget *parent = nullptr);
    ~ExplainDialog() override;

    // A file that cannot be read leaves only the built-in picture.
    virtual void setImage(QString path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void init();

    Ui::ExplainDialog *ui;
    WindowDragger mDragger;
};
