#include "dialogs/UpdateDialog.h"
#include "ui_UpdateDialog.h"

#include "app/Logging.h"
#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/AppAutoRunDialog.h"
#include "dialogs/ShowWithoutFocus.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/UpdatePresenter.h"
#include "dialogs/WindowPlaceKeeper.h"

UpdateDialog *UpdateDialog::getInstance(QWidget *parent)
{
    static std::atomic<UpdateDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new UpdateDialog(parent); });
}

UpdateDialog::UpdateDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpdateDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    mUnasked = new ShowWithoutFocus(this, ShowWithoutFocus::ThroughShow);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    // The title picture draws the close mark; the button over it takes the clicks.
    ui->Close->raise();
    mPresenter = new UpdatePresenter(this, this);
    initView();
    setListener();
}

UpdateDialog::~UpdateDialog()
{
    delete ui;
}

void UpdateDialog::initView()
{
    // The form opens on the neutral checking page.
    setRetryButtonVisible(false);
}

void UpdateDialog::setListener()
{
    connect(ui->mButtonOk, &QPushButton::clicked, this, [this] { hide(); });
    connect(ui->mButtonUpdate, &QPushButton::clicked, mPresenter, &UpdatePresenter::onButtonUpdate);
    connect(ui->mButtonOnVerra, &QPushButton::clicked, this, [this] {
        emit signalNoUpdate();
        hide();
    });
    connect(ui->mButtonCancel, &QPushButton::clicked, mPresenter, &UpdatePresenter::onButtonCancel);
    connect(ui->mButtonRetry, &QPushButton::clicked, mPresenter, &UpdatePresenter::onButtonRetry);
    connect(mPresenter, &UpdatePresenter::signalCheckVersion, this, &UpdateDialog::signalCheckVersion);
    connect(ui->Close, &QPushButton::clicked, this, &QWidget::close);
}

void UpdateDialog::onVersion(VersionInfo vi)
{
    mPresenter->onVersion(vi);
}

void UpdateDialog::onVersionCheckStarted()
{
    mPresenter->onVersionCheckStarted();
}

void UpdateDialog::onVersionCheckFailed()
{
    mPresenter->onVersionCheckFailed();
}

void UpdateDialog::showPage(int page)
{
    mPresenter->showPage(page);
}

void UpdateDialog::toExec()
{
    exec();
}

void UpdateDialog::showUnasked()
{
    mUnasked->show();
}

void UpdateDialog::done0()
{
    done(0);
}

void UpdateDialog::done1()
{
    done(1);
}

void UpdateDialog::setStackedWidgetCurrentIndex(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
}

void UpdateDialog::setProgressBarValue(int value)
{
    ui->progressBar->setValue(value);
}

void UpdateDialog::setProgressBarMaximum(int maximum)
{
    ui->progressBar->setRange(0, maximum);
}

void UpdateDialog::toHide()
{
    hide();
}

bool UpdateDialog::isHidden() const
{
    return QWidget::isHidden();
}

void UpdateDialog::toShow()
{
    show();
}

void UpdateDialog::setNewestVersion(QString text)
{
    ui->mTextNewestVersion->setText(text);
}

void UpdateDialog::setDiscoverNewestVersionInfo(QString notes)
{
    ui->mUpdateTextDescription->setPlainText(notes);
}

void UpdateDialog::setCheckText(QString text)
{
    ui->mTextChecking->setText(text);
}

void UpdateDialog::setRetryButtonVisible(bool visible)
{
    ui->mButtonRetry->setVisible(visible);
}

void UpdateDialog::closeAppAutoRunView()
{
    AppAutoRunDialog *prompt = AppAutoRunDialog::getInstance();
    if (prompt->isHidden())
        return;
    prompt->forceFinishView();
    prompt->onClickButtonSubmit();
    prompt->hide();
    qCDebug(lcDialogs) << "=========AppAutoRunDialog::getInstance()->hide()";
}

void UpdateDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void UpdateDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void UpdateDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}
