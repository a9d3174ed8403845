#include "voice/VoiceWindowHider.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/UserPreferences.h"
#include "voice/InputView.h"

#include <QThread>
#include <QTimer>

#include <utility>

VoiceWindowHider::VoiceWindowHider(InputView *view, const UserPreferences &preferences, const SessionStatus &status,
                                   std::function<void()> stopStatus, QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mUserPreferences(preferences)
    , mStatus(status)
    , mStopStatus(std::move(stopStatus))
{
    mTimerCloseTranslateView = makeNamedTimer(this, "mTimerCloseTranslateView", 1000, false);
    connect(mTimerCloseTranslateView, &QTimer::timeout, this, &VoiceWindowHider::onCloseViewTimeout);
    mTimerDelayHide = makeNamedTimer(this, "mTimerDelayHide", mDelayHideInput, true);
    connect(mTimerDelayHide, &QTimer::timeout, this, &VoiceWindowHider::onDelayHide);
}

void VoiceWindowHider::setIntervals(int closeView, int delayHideCommand, int delayHideInput)
{
    mTimerCloseTranslateView->setInterval(closeView);
    mDelayHideCommand = delayHideCommand;
    mDelayHideInput = delayHideInput;
}

void VoiceWindowHider::stop()
{
    mTimerDelayHide->stop();
    mTimerCloseTranslateView->stop();
}

void VoiceWindowHider::stopCloseViewPoll()
{
    mTimerCloseTranslateView->stop();
}

void VoiceWindowHider::restartCloseViewPoll()
{
    mTimerCloseTranslateView->start();
}

void VoiceWindowHider::startDelayHide()
{
    mTimerDelayHide->setInterval(mStatus.mode == SessionStatus::VoiceCommand ? mDelayHideCommand
                                                                              : mDelayHideInput);
    mTimerDelayHide->stop();
    mTimerDelayHide->start();
}

void VoiceWindowHider::startCloseViewTimer()
{
    if (!mTimerCloseTranslateView->isActive())
        mTimerCloseTranslateView->start();
}

void VoiceWindowHider::onDelayHide()
{
    qCDebug(lcVoice) << "VoiceWindowHider::onDelayHide()";
    if (mStatus.listening)
        return;
    qCDebug(lcVoice) << "VoiceWindowHider::delayHide()";

    if (mStatus.mode == SessionStatus::VoiceCommand) {
        if (mStatus.active)
            return; // the command still waits for its answer
        if (!mInputView->isOnMouseEnter()) {
            mStopStatus();
            mInputView->toHide();
            qCDebug(lcVoice) << "mInputView->toHide() 0004";
        } else if (!mTimerCloseTranslateView->isActive()) {
            qCDebug(lcVoice) << QThread::currentThreadId() << "mTimerCloseTranslateView->start()1";
            mTimerCloseTranslateView->start();
        }
        return;
    }

    mStopStatus();
    struct Popup
    {
        bool (InputView::*isHidden)();
        int (InputView::*viewStatus)();
        bool (InputView::*isEditing)();
        bool (InputView::*isPointerOver)();
        void (InputView::*hide)();
    };
    const Popup popups[] = {
        {&InputView::isHiddenFocusView, &InputView::getCurrentFocusViewStatus, &InputView::isFoOnEditing,
         &InputView::isFoMouseEnter, &InputView::toHideFocusView},
        {&InputView::isHiddenNoFocusView, &InputView::getCurrentNoFocusViewStatus, &InputView::isNoFoOnEditing,
         &InputView::isNoFoMouseEnter, &InputView::toHideNoFocusView},
    };
    InputView *view = mInputView;
    for (const Popup &popup : popups) {
        if ((view->*popup.isHidden)())
            continue;
        if (!view->isHiddenChangeTranLanguageView() || !view->isHiddenChangeTranMoreLanguageView())
            return;
        const int status = (view->*popup.viewStatus)();
        if (status == InputView::TranslationPage
            && (mUserPreferences.isAutoSendMode == 0 || (view->*popup.isEditing)()))
            return; // the translation waits to be sent
        if ((view->*popup.isPointerOver)()) {
            view->setMicStatus(false);
            mTimerCloseTranslateView->start();
            return;
        }
        if (status == InputView::MicPage)
            return;
        (view->*popup.hide)();
    }
}

void VoiceWindowHider::onCloseViewTimeout()
{
    qCDebug(lcVoice) << "mTimerCloseTranslateView:timeout";
    if (!mInputView->isHiddenChangeSearchLanguageView() || !mInputView->isHiddenChangeTranLanguageView()
        || !mInputView->isHiddenChangeTranMoreLanguageView() || mInputView->isFoMouseEnter()
        || mInputView->isNoFoMouseEnter())
        return;
    if (mInputView->isFoOnEditing() || mInputView->isNoFoOnEditing()) {
        mTimerCloseTranslateView->stop();
        return;
    }
    if (mInputView->isViewHidden() && mInputView->isHiddenFocusView() && mInputView->isHiddenNoFocusView()) {
        mTimerCloseTranslateView->stop();
        return;
    }
    const bool clickMode = mUserPreferences.isClickMode != 0;
    // The pointer is over neither popup here: that returned above.
    if (!mInputView->isHiddenFocusView() && !clickMode) {
        mInputView->toHideFocusView();
        mTimerCloseTranslateView->stop();
        return;
    }
    if (!mInputView->isHiddenNoFocusView() && !clickMode) {
        mInputView->toHideNoFocusView();
        mTimerCloseTranslateView->stop();
        return;
    }
    if (!mInputView->isViewHidden() && !mInputView->isOnMouseEnter()) {
        mInputView->toHide();
        mTimerCloseTranslateView->stop();
    }
}
