#include "dialogs/RestDialog.h"
#include "ui_RestDialog.h"

#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/TopEdgeSlide.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

RestDialog *RestDialog::getInstance(QWidget *parent)
{
    static std::atomic<RestDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new RestDialog(parent); });
}

RestDialog::RestDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RestDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setWindowTitle(QStringLiteral("Velmora"));
    placeAtTheBottom();
    initData();
    setListener();
}

RestDialog::~RestDialog()
{
    delete ui;
}

void RestDialog::initData()
{
    mPointerWatch = new PointerWatch(this, PointerAwayTicks, this);
    connect(mPointerWatch, &PointerWatch::signalPointerAway, this, &RestDialog::animationHide);
}

void RestDialog::setListener()
{
    connect(ui->mButtonClose, &QPushButton::clicked, this, &RestDialog::animationHide);
}

// Zero height on the line two pixels above the bottom of the primary's
// available area, at its right edge.
void RestDialog::placeAtTheBottom()
{
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.right() + 1 - width() - 2, screen.bottom() + 1 - 2);
    resize(width(), 0);
}

void RestDialog::showContent()
{
    placeAtTheBottom();
    changeBackground();
    animationShow();
}

void RestDialog::changeBackground()
{
    // The backgrounds are not in the resource tree: the panel stays empty.
    mCurrentBackground = QStringLiteral(":/zh_res/res_1080/Rest/bg%1.png").arg(mBackgroundIndex + 1, 4, 10, QLatin1Char('0'));
    ui->mBackground->setPixmap(QPixmap(mCurrentBackground));
    mBackgroundIndex = (mBackgroundIndex + 1) % BackgroundCount;
}

void RestDialog::animationShow()
{
    showNormal();
    TopEdgeSlide::toHeight(this, ui->Shadow->height(), [this] { mPointerWatch->start(); });
}

void RestDialog::animationHide()
{
    TopEdgeSlide::toHeight(this, 0, [this] { hide(); });
}
