#include "dialogs/VelmoraMessageDialog.h"
#include "ui_VelmoraMessageDialog.h"

#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QTimer>

VelmoraMessageDialog *VelmoraMessageDialog::getInstance(QWidget *parent)
{
    static std::atomic<VelmoraMessageDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new VelmoraMessageDialog(parent); });
}

VelmoraMessageDialog::VelmoraMessageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::VelmoraMessageDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));

    // Placed once: a later change of the screen does not move it.
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.right() + 1 - width(), screen.bottom() + 1 - height());

    mHideTimer = new QTimer(this);
    mHideTimer->setObjectName(QStringLiteral("hideTimer"));
    mHideTimer->setSingleShot(true);
    mHideTimer->setInterval(HideMs);
    connect(mHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

VelmoraMessageDialog::~VelmoraMessageDialog()
{
    delete ui;
}

void VelmoraMessageDialog::setMessageText(QString text)
{
    ui->label->setText(text);
    show();
    mHideTimer->start();
}
