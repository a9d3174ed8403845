#include "dialogs/MessageDialog.h"
#include "ui_MessageDialog.h"

#include "dialogs/WindowPlaceKeeper.h"

MessageDialog::MessageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MessageDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    connect(ui->mMessageButtonSubmit, &QPushButton::clicked, this, [this]() { done(1); });
    connect(ui->mMessageButtonCancel, &QPushButton::clicked, this, [this]() { done(0); });
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::setTitle(QString text)
{
    ui->mMessageTextTitle->setText(text);
}

QString MessageDialog::title() const
{
    return ui->mMessageTextTitle->text();
}

void MessageDialog::setSubmitHidden(bool hidden)
{
    ui->mMessageButtonSubmit->setHidden(hidden);
}

void MessageDialog::setCancelHidden(bool hidden)
{
    ui->mMessageButtonCancel->setHidden(hidden);
}
