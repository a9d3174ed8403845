/*
 * Builds the draggable manual window once through getInstance, with a translucent frameless
 * background and a close button. setImage replaces the label's pixmap with a picture read through
 * readServerPicture. Mouse events go to the dragger.
 */
#include "dialogs/ExplainDialog.h"
#include "ui_ExplainDialog.h"

#include "app/Resources.h"
#include "app/ServerPicture.h"
#include "app/Singleton.h"
#include "dialogs/WindowPlaceKeeper.h"

#include <QPixmap>

ExplainDialog *ExplainDialog::getInstance(QWidget *parent)
{
    static std::atomic<ExplainDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new ExplainDialog(parent); });
}

ExplainDialog::ExplainDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ExplainDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Velmora"));
    init();
}

ExplainDialog::~ExplainDialog()
{
    delete ui;
}

void ExplainDialog::init()
{
    // Close only hides the single instance, so a later getInstance returns the same window with
    // its last picture.
    connect(ui->mExplainButtonClose, &QPushButton::clicked, this, &QWidget::close);
}

void ExplainDialog::setImage(QString path)
{
    ui->mExplainImage->setPixmap(readServerPicture(path));
}

void ExplainDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void ExplainDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void ExplainDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}
