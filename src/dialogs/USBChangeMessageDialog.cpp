#include "dialogs/USBChangeMessageDialog.h"
#include "ui_USBChangeMessageDialog.h"

#include "dialogs/ToastAnimation.h"

#include <QTimer>

USBChangeMessageDialog::USBChangeMessageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::USBChangeMessageDialog)
{
    ui->setupUi(this);
    mHideTimer = ToastAnimation::setUp(this);
    connect(mHideTimer, &QTimer::timeout, this, &USBChangeMessageDialog::hideAnimation);
}

USBChangeMessageDialog::~USBChangeMessageDialog()
{
    ToastAnimation::release(mHideTimer);
    delete ui;
}

void USBChangeMessageDialog::showMessage(bool plugIn)
{
    ui->label->setText(plugIn ? QStringLiteral("设备插入") : QStringLiteral("设备拔出"));
    showAnimation();
}

void USBChangeMessageDialog::showAnimation()
{
    ToastAnimation::slideIn(this, mHideTimer);
}

void USBChangeMessageDialog::hideAnimation()
{
    ToastAnimation::slideOut(this);
}
