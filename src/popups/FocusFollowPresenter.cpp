#include "FocusFollowPresenter.h"

#include "FocusFollowView.h"
#include "PopupViewAdapter.h"
#include "app/Logging.h"

#include <QTimer>

namespace {
const PopupPresenter::Twin kTwin{
    "FocusFollowPresenter",
    /*logRequest*/ false,
    /*logOutput*/ true,
    /*logEnterMode*/ false,
    /*logFollowSpeak*/ true,
    /*traditionalPassOnAnyRow*/ false,
    /*failureWhileHiddenClears*/ true,
    /*clickModeHoldsForSend*/ false,
};
constexpr int kMoveWindowMs = 100;
} // namespace

FocusFollowPresenter::FocusFollowPresenter(FocusFollowView *view)
    : PopupPresenter(new PopupViewAdapter<FocusFollowView>(view), kTwin)
    , mFocusFollowView(view)
{
    mTimerMoveWindow = new QTimer(this);
    mTimerMoveWindow->setInterval(kMoveWindowMs);
    connect(mTimerMoveWindow, &QTimer::timeout, this, [this] {
        if (!mFocusFollowView->IsHidden())
            mFocusFollowView->moveWindow();
    });
}

void FocusFollowPresenter::startMoveWindow()
{
    mTimerMoveWindow->start();
}

void FocusFollowPresenter::stopMoveWindow()
{
    if (mTimerMoveWindow->isActive())
        mTimerMoveWindow->stop();
}

bool FocusFollowPresenter::isHidden()
{
    return mFocusFollowView->IsHidden();
}

void FocusFollowPresenter::toHide()
{
    qCDebug(lcPopups) << "FocusFollowPresenter::toHide()";
    mFocusFollowView->toHide();
}
