#include "dialogs/NotificationDialog.h"
#include "ui_NotificationDialog.h"

#include "dialogs/ToastAnimation.h"

#include <QTimer>

NotificationDialog::NotificationDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NotificationDialog)
{
    ui->setupUi(this);
    mHideTimer = ToastAnimation::setUp(this);
    connect(mHideTimer, &QTimer::timeout, this, &NotificationDialog::hideAnimation);
}

NotificationDialog::~NotificationDialog()
{
    ToastAnimation::release(mHideTimer);
    delete ui;
}

void NotificationDialog::showMessage(const QString &text)
{
    ui->label->setText(text);
    showAnimation();
}

void NotificationDialog::showAnimation()
{
    ToastAnimation::slideIn(this, mHideTimer);
}

void NotificationDialog::hideAnimation()
{
    ToastAnimation::slideOut(this);
}
