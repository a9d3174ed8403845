#include "dialogs/AppAutoRunDialog.h"
#include "ui_AppAutoRunDialog.h"

#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/AppAutoRunPresenter.h"
#include "dialogs/WindowPlaceKeeper.h"

AppAutoRunDialog *AppAutoRunDialog::getInstance(QWidget *parent)
{
    static std::atomic<AppAutoRunDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new AppAutoRunDialog(parent); });
}

AppAutoRunDialog::AppAutoRunDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AppAutoRunDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    // The box starts as the form builds it (checked); every caller sets it first.
    mPresenter = new AppAutoRunPresenter(this, this);
    connect(ui->mSetupButtonSubmit, &QPushButton::clicked, mPresenter, &AppAutoRunPresenter::submit);
}

AppAutoRunDialog::~AppAutoRunDialog()
{
    delete ui;
}

void AppAutoRunDialog::done0()
{
    done(0);
}

void AppAutoRunDialog::done1()
{
    done(1);
}

bool AppAutoRunDialog::getAutoRunCheck()
{
    return ui->mSetupCheckAutoRun->isChecked();
}

void AppAutoRunDialog::toShow()
{
    show();
}

void AppAutoRunDialog::setCheckAppAutoRun(bool check)
{
    ui->mSetupCheckAutoRun->setChecked(check);
}

void AppAutoRunDialog::forceFinishView()
{
    if (ui->mSetupCheckAutoRun->isChecked())
        ui->mSetupCheckAutoRun->setChecked(false);
}

void AppAutoRunDialog::onClickButtonSubmit()
{
    mPresenter->submit();
}

void AppAutoRunDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void AppAutoRunDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void AppAutoRunDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}
