#include "dialogs/QuitDialog.h"
#include "ui_QuitDialog.h"

#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOption>

QuitDialog::QuitDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuitDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    init();
}

QuitDialog::~QuitDialog()
{
    delete ui;
}

void QuitDialog::init()
{
    connect(ui->mQuitButtonSubmit, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    connect(ui->mQuitButtonCancel, &QPushButton::clicked, this, [this]() { done(0); });
}

void QuitDialog::paintEvent(QPaintEvent *)
{
    // A translucent window skips its styled background: draw it here.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void QuitDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void QuitDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void QuitDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}
