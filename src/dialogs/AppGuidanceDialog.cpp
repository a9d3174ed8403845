/*
 * Builds the frameless, translucent introduction window and pins it to the bottom-right corner of
 * the screen rectangle. It hands mouse press, move and release to one dragger, so the window can
 * be dragged by any point.
 */
#include "dialogs/AppGuidanceDialog.h"
#include "ui_AppGuidanceDialog.h"

#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

AppGuidanceDialog::AppGuidanceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AppGuidanceDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    // Runs after setupUi because it reads the window size that the form set.
    init();
}

AppGuidanceDialog::~AppGuidanceDialog()
{
    delete ui;
}

void AppGuidanceDialog::init()
{
    const QRect screen = WinUtils::getInstance()->getScreen();
    // right() + 1 and bottom() + 1 are the exclusive edges; e.g. a 1920x1040 area at 0,0 and a
    // 300x600 window give position 1620, 440.
    move(screen.right() + 1 - width(), screen.bottom() + 1 - height());
    connect(ui->mButtonClose, &QPushButton::clicked, this, &QDialog::close);
}

void AppGuidanceDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void AppGuidanceDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void AppGuidanceDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}
