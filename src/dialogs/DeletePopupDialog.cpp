/*
 * Builds the delete confirmation window and wires its two buttons to a presenter. The presenter
 * calls back done0, done1 and isExec, which map onto QDialog::done and exec.
 */
#include "dialogs/DeletePopupDialog.h"
#include "ui_DeletePopupDialog.h"

#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/DeletePopupPresenter.h"
#include "dialogs/WindowPlaceKeeper.h"

DeletePopupDialog *DeletePopupDialog::getInstance(QWidget *parent)
{
    static std::atomic<DeletePopupDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new DeletePopupDialog(parent); });
}

DeletePopupDialog::DeletePopupDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DeletePopupDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    // The dialog is both the view and the parent, so Qt deletes the presenter with the dialog.
    mPresenter = new DeletePopupPresenter(this, this);
    connect(ui->mButtonSubmit, &QPushButton::clicked, mPresenter, &DeletePopupPresenter::submit);
    connect(ui->mButtonCancel, &QPushButton::clicked, mPresenter, &DeletePopupPresenter::cancel);
}

DeletePopupDialog::~DeletePopupDialog()
{
    delete ui;
}

void DeletePopupDialog::done0()
{
    done(0);
}

void DeletePopupDialog::done1()
{
    done(1);
}

int DeletePopupDialog::isExec()
{
    // Blocks in a local event loop until done ends it, and returns the code given to done; Escape
    // rejects, which gives 0.
    return exec();
}
