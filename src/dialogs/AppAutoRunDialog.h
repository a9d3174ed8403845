#pragma once

#include "dialogs/AppAutoRunView.h"
#include "dialogs/WindowDragger.h"

#include <QDialog>

class AppAutoRunPresenter;

namespace Ui {
class AppAutoRunDialog;
}

// Asks whether the program starts at login: one box and a submit button.
// Its callers set the box before they show it.
class AppAutoRunDialog : public QDialog, public AppAutoRunView
{
    Q_OBJECT

public:
    static AppAutoRunDialog *getInstance(QWidget *parent = nullptr);

    explicit AppAutoRunDialog(QWidget *parent = nullptr);
    ~AppAutoRunDialog() override;

    void done0() override;
    void done1() override;
    bool getAutoRunCheck() override;
    void toShow() override;

    void setCheckAppAutoRun(bool check);
    void forceFinishView();
    void onClickButtonSubmit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::AppAutoRunDialog *ui;
    AppAutoRunPresenter *mPresenter;
    WindowDragger mDragger;
};
