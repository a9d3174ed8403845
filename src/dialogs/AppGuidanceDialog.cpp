#include "dialogs/AppGuidanceDialog.h"
#include "ui_AppGuidanceDialog.h"

#include "dialogs/TranslucentWindowMask.h"
#include "platform/WinUtils.h"

AppGuidanceDialog::AppGuidanceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AppGuidanceDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    init();
}

AppGuidanceDialog::~AppGuidanceDialog()
{
    delete ui;
}

void AppGuidanceDialog::init()
{
    // The sizes of the available area, not its edges: an area that does not
    // start at the origin leaves the dialog short of its bottom right corner.
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.width() - width(), screen.height() - height());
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
