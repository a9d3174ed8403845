/*
 * Implements the feedback form's view. Through these methods the presenter reads the title and
 * content, sets placeholders, clears both fields, and shows, closes or checks the window. The
 * presenter also drives a separate message window for status text. The dialog deletes the
 * presenter, the message window and the form in its destructor.
 */
#include "dialogs/FeedbackDialog.h"
#include "ui_FeedbackDialog.h"

#include <QPainter>
#include <QStyleOption>

#include "dialogs/FeedbackPresenter.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

FeedbackDialog::FeedbackDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FeedbackDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    // Made without a parent, so it is a top-level window of its own and only the destructor frees
    // it.
    mMessageDialog = new MessageDialog();
    // Both buttons are hidden: the message only shows its text and goes away through closeMessage.
    mMessageDialog->setSubmitHidden(true);
    mMessageDialog->setCancelHidden(true);
    // Created without a parent, so the destructor deletes it explicitly.
    mPresenter = new FeedbackPresenter(this);
    connect(ui->mFeedbackButtonSubmit, &QPushButton::clicked, mPresenter, &FeedbackPresenter::submit);
    connect(ui->mFeedbackCancel, &QPushButton::clicked, mPresenter, &FeedbackPresenter::cancel);
    connect(ui->mButtonJoin, &QPushButton::clicked, mPresenter, &FeedbackPresenter::openGroupPage);
    ui->mButtonJoin->setToolTip(QStringLiteral("点击联系我们！"));
}

FeedbackDialog::~FeedbackDialog()
{
    // The presenter goes first, while the message window and the form that its view calls reach
    // still exist.
    delete mPresenter;
    delete mMessageDialog;
    delete ui;
}

QString FeedbackDialog::getFeedbackEditTitleText()
{
    return ui->mFeedbackEditTitle->text();
}

QString FeedbackDialog::getFeedbackEditContentPlainText()
{
    // Plain text, so any formatting in the box does not reach the presenter.
    return ui->mFeedbackEditContent->toPlainText();
}

void FeedbackDialog::setFeedbackEditTitlePlaceholderText(QString text)
{
    ui->mFeedbackEditTitle->setPlaceholderText(text);
}

void FeedbackDialog::setFeedbackEditContentPlaceholderText(QString text)
{
    ui->mFeedbackEditContent->setPlaceholderText(text);
}

void FeedbackDialog::toClose()
{
    close();
}

void FeedbackDialog::toShow()
{
    show();
}

bool FeedbackDialog::isHidden()
{
    // Qualified call to QWidget::isHidden; an unqualified one would call this override again.
    return QDialog::isHidden();
}

void FeedbackDialog::clearText()
{
    ui->mFeedbackEditTitle->clear();
    // Clears only the two fields; the placeholders stay until set again.
    ui->mFeedbackEditContent->clear();
}

void FeedbackDialog::setMessageText(QString text)
{
    mMessageDialog->setTitle(text);
}

void FeedbackDialog::showMessage()
{
    mMessageDialog->show();
}

void FeedbackDialog::closeMessage()
{
    mMessageDialog->close();
}

void FeedbackDialog::paintEvent(QPaintEvent *)
{
    // A translucent window skips its styled background: draw it here.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void FeedbackDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void FeedbackDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void FeedbackDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}
