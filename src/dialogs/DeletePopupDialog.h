#pragma once

#include "dialogs/DeletePopupView.h"

#include <QDialog>

class DeletePopupPresenter;

namespace Ui {
class DeletePopupDialog;
}

// Asks before the selected command words are deleted. The question and the
// button captions are in its pictures. It cannot be dragged.
class DeletePopupDialog : public QDialog, public DeletePopupView
{
    Q_OBJECT

public:
    static DeletePopupDialog *getInstance(QWidget *parent = nullptr);

    explicit DeletePopupDialog(QWidget *parent = nullptr);
    ~DeletePopupDialog() override;

    void done0() override;
    void done1() override;
    // Runs the question modally; 1 confirmed, 0 cancelled.
    int isExec() override;

private:
    Ui::DeletePopupDialog *ui;
    DeletePopupPresenter *mPresenter;
};
