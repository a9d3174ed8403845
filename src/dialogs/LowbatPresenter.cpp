#include "dialogs/LowbatPresenter.h"

#include "app/Logging.h"
#include "dialogs/LowBatView.h"

#include <QTimer>

LowbatPresenter::LowbatPresenter(LowBatView *view, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mLowbatTimer(new QTimer(this))
    , mMinLowbatTimer(new QTimer(this))
{
    mLowbatTimer->setObjectName(QStringLiteral("lowbatFrameTimer"));
    mLowbatTimer->setInterval(FrameIntervalMs);
    mMinLowbatTimer->setObjectName(QStringLiteral("minLowbatFrameTimer"));
    mMinLowbatTimer->setInterval(FrameIntervalMs);
    connect(mLowbatTimer, &QTimer::timeout, this, &LowbatPresenter::onLowbatAnimation);
    connect(mMinLowbatTimer, &QTimer::timeout, this, &LowbatPresenter::onMinLowbatAnimation);
}

void LowbatPresenter::startLowbatAnimation()
{
    mLowbatFrame = 0;
    if (!mLowbatTimer->isActive())
        mLowbatTimer->start();
}

void LowbatPresenter::stopLowbatAnimation()
{
    mLowbatFrame = 0;
    if (mLowbatTimer->isActive())
        mLowbatTimer->stop();
}

void LowbatPresenter::startMinLowbatAnimation()
{
    mMinLowbatFrame = 0;
    if (!mMinLowbatTimer->isActive())
        mMinLowbatTimer->start();
}

void LowbatPresenter::stopMinLowbatAnimation()
{
    mMinLowbatFrame = 0;
    if (mMinLowbatTimer->isActive())
        mMinLowbatTimer->stop();
}

void LowbatPresenter::onLowbatAnimation()
{
    if (++mLowbatFrame > LowbatFrames)
        mLowbatFrame = 1;
    mView->setLowbatAnimationImage(mLowbatFrame);
}

void LowbatPresenter::onMinLowbatAnimation()
{
    if (++mMinLowbatFrame > MinLowbatFrames)
        mMinLowbatFrame = 1;
    mView->setMinLowbatAnimationImage(mMinLowbatFrame);
}

bool LowbatPresenter::isHidden()
{
    return mView->IsHidden();
}

void LowbatPresenter::toShow()
{
    mView->toShow();
}

void LowbatPresenter::Isee()
{
    qCDebug(lcDialogs) << "i see";
}

void LowbatPresenter::noLongerRemind()
{
    qCDebug(lcDialogs) << "no longer remind";
}
