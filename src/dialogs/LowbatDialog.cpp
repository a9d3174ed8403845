#include "dialogs/LowbatDialog.h"
#include "ui_LowbatDialog.h"

#include "app/Logging.h"
#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/LowbatPresenter.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/ShowWithoutFocus.h"
#include "dialogs/TopEdgeSlide.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QMouseEvent>
#include <QPixmap>

namespace {

// The frame pictures live outside the resource tree: every frame loads an
// empty pixmap and only the panel picture shows, while the timers run on.
QString framePath(const QString &folderAndName, int frame)
{
    return QStringLiteral(":/zh_res/res_1080/Lowbat/%1%2.png")
        .arg(folderAndName)
        .arg(frame, 4, 10, QLatin1Char('0'));
}

} // namespace

LowbatDialog *LowbatDialog::getInstance(QWidget *parent)
{
    static std::atomic<LowbatDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new LowbatDialog(parent); });
}

LowbatDialog::LowbatDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LowbatDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    // It shows by itself, while the user may be typing elsewhere.
    new ShowWithoutFocus(this);
    // No Linux counterpart: set for completeness, without effect here.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));

    mPresenter = new LowbatPresenter(this, this);
    mPointerWatch = new PointerWatch(this, PointerAwayTicks, this);
    connect(mPointerWatch, &PointerWatch::signalPointerAway, this, &LowbatDialog::animationHide);
    connect(ui->mButtonNoLongerRemind, &QPushButton::clicked, this, &LowbatDialog::onNoLongerRemind);

    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.right() + 1 - PanelWidth, screen.bottom() + 1 - PanelHeight);
}

LowbatDialog::~LowbatDialog()
{
    delete ui;
}

bool LowbatDialog::IsHidden()
{
    return QWidget::isHidden();
}

void LowbatDialog::toShow()
{
    ui->mButtonNoLongerRemind->resize(126, 114);
    ui->mButtonNoLongerRemind->move(156, 0);
    const QList<QWidget *> panels{ui->stackedWidget,   ui->LowbatView,          ui->LowbatBg,
                                  ui->mLowbatAnimation, ui->MinLowbatView,      ui->MinLowbatBg,
                                  ui->mMinLowbatAnimation, ui->MouseShutdownView, ui->MouseShutdownBg,
                                  ui->MouseCharging,    ui->MouseChargingBg};
    for (QWidget *panel : panels) {
        panel->resize(PanelWidth, PanelHeight);
        panel->move(0, 0);
    }

    const int page = currentPage();
    ui->mButtonNoLongerRemind->setVisible(page == 0 || page == 1);

    // Size and place at once: Qt maps both at the factor of the monitor the popup shows on.
    const QRect screen = WinUtils::getInstance()->getScreen();
    setGeometry(QRect(QPoint(screen.right() + 1 - ShownWidth, screen.bottom() + 1 - ShownHeight),
                      QSize(ShownWidth, ShownHeight)));
    showNormal();
    mPointerWatch->start();
    qCDebug(lcDialogs) << "====LowbatDialog::toShow ";
}

void LowbatDialog::setLowbatAnimationImage(int frame)
{
    ui->mLowbatAnimation->setPixmap(QPixmap(framePath(QStringLiteral("lobat_animation/lobat_animation"), frame)));
}

void LowbatDialog::setMinLowbatAnimationImage(int frame)
{
    ui->mMinLowbatAnimation->setPixmap(QPixmap(
        framePath(QStringLiteral("lowbat_power_shortage_animation/lowbat_power_shortage"), frame)));
}

void LowbatDialog::setLowbatAnimationView()
{
    changeView(0);
}

void LowbatDialog::setMinLowAnimationView()
{
    changeView(1);
}

void LowbatDialog::setMouseShutdownView()
{
    changeView(2);
}

void LowbatDialog::setMouseChargingView()
{
    changeView(3);
}

void LowbatDialog::changeView(int index)
{
    qCDebug(lcDialogs) << "===index: " << index;
    ui->stackedWidget->setCurrentIndex(index);
    switch (index) {
    case 0:
        mPresenter->startLowbatAnimation();
        break;
    case 1:
        mPresenter->stopLowbatAnimation();
        mPresenter->startMinLowbatAnimation();
        break;
    case 2:
    case 3:
        mPresenter->stopLowbatAnimation();
        mPresenter->stopMinLowbatAnimation();
        break;
    default:
        break;
    }
    toShow();
}

void LowbatDialog::animationShow()
{
    showNormal();
    // The top edge rises by the popup's height; the bottom edge stays.
    TopEdgeSlide::toHeight(this, 2 * WindowPlaceKeeper::placedGeometry(this).height(),
                           [this] { mPointerWatch->start(); });
}

void LowbatDialog::animationHide()
{
    TopEdgeSlide::toHeight(this, 0, [this] {
        const int page = currentPage();
        if (page == 0)
            emit signalLowbatViewAutoHide();
        else if (page == 1)
            emit signalMinLowbatViewAutoHide();
        hide();
    });
}

void LowbatDialog::onNoLongerRemind()
{
    const int page = currentPage();
    if (page == 0) {
        mPresenter->stopLowbatAnimation();
        emit signalLowbatNoLongerRemind();
    } else if (page == 1) {
        mPresenter->stopMinLowbatAnimation();
        emit signalMinLowbatNoLongerRemind();
    }
    // Hidden at once, without sinking.
    close();
}

int LowbatDialog::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void LowbatDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void LowbatDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void LowbatDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}
