#include "voice/VoiceKeys.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/UserPreferences.h"
#include "device/DeviceManager.h"
#include "voice/InputPresenter.h"
#include "voice/InputView.h"
#include "voice/SessionLevel.h"
#include "voice/SessionRecogniser.h"
#include "voice/VoiceWindowHider.h"

#include <QTimer>

namespace {
constexpr int kKeyCommand = 5; // VOICE_KEY_COMMAND
constexpr int kKeyInput = 6;   // VOICE_KEY_INPUT
} // namespace

VoiceKeys::VoiceKeys(InputPresenter &presenter, const Parts &parts, QObject *parent)
    : QObject(parent)
    , mPresenter(presenter)
    , mInputView(parts.view)
    , mUserPreferences(parts.preferences)
    , mStatus(parts.status)
    , mDeviceManager(parts.deviceManager)
    , mHider(parts.hider)
    , mLevel(parts.level)
    , mRecogniser(parts.recogniser)
{
    // Queued, with the presenter as context: a timeout is handled from the
    // event loop after the key event that is being handled.
    mTimerCheckWrongClick = makeNamedTimer(this, "mTimerCheckWrongClick", 10, true);
    connect(mTimerCheckWrongClick, &QTimer::timeout, &mPresenter, [this] { onCheckWrongClick(); },
            Qt::QueuedConnection);
    mTimerCheckIsLongClick = makeNamedTimer(this, "mTimerCheckIsLongClick", 790, true);
    connect(mTimerCheckIsLongClick, &QTimer::timeout, &mPresenter, [this] { onCheckIsLongClick(); },
            Qt::QueuedConnection);
    mTimerSingleKeyStop = makeNamedTimer(this, "mTimerSingleKeyStop", 800, true);
    connect(mTimerSingleKeyStop, &QTimer::timeout, this, &VoiceKeys::onSingleKeyStop);
}

void VoiceKeys::setIntervals(int clickCheck, int wrongClick, int singleKeyStop)
{
    mTimerCheckIsLongClick->setInterval(clickCheck);
    mTimerCheckWrongClick->setInterval(wrongClick);
    mTimerSingleKeyStop->setInterval(singleKeyStop);
}

void VoiceKeys::onKeyEvent(int key, int status)
{
    if (!mDeviceManager->isAuth() || (key != kKeyCommand && key != kKeyInput))
        return;
    qCDebug(lcVoice) << "InputPresenter::onKeyEvent"
                     << "key:" << key << ", status:" << status;
    mKey = key;
    mKeyStatus = status;

    if (status != 0) {
        mInputView->hideMainWindows();
        isKeyRelease = false;
        mLevel->resetSpeechDetected();
        mVoiceKeyPressing = true;
        if (mPresenter.isSingleKeyMouse()) {
            mTimerSingleKeyStop->stop();
            if (mDoubleClickCommand) {
                mHider->stop();
                return;
            }
            if (mPresenter.inCurrentEditUI())
                mInputView->setFoMicView(mPresenter.isVoiceTranslateMode());
            else
                mInputView->setNoFoMicView(mPresenter.isVoiceTranslateMode());
            if (key == kKeyInput) {
                if (!mInputView->isViewHidden())
                    mInputView->toHide();
                mPresenter.startSingleKeyMouseRec();
            }
        } else if (key == kKeyCommand) {
            mPresenter.startVoiceCommand();
        } else if (mPresenter.isVoiceTranslateMode()) {
            mPresenter.startTranslate();
        } else {
            mPresenter.startDictation();
        }
        mTimerCheckIsLongClick->start();
        return;
    }

    isKeyRelease = true;
    mVoiceKeyPressing = false;
    if (mPresenter.isSingleKeyMouse()) {
        if (!mDoubleClickCommand) {
            if (!mInputView->isHiddenNoFocusView()
                && mInputView->getCurrentNoFocusViewStatus() == InputView::MicPage) {
                mInputView->toHideNoFocusView();
            } else if (!mInputView->isHiddenFocusView()
                       && mInputView->getCurrentFocusViewStatus() == InputView::MicPage) {
                mInputView->toHideFocusView();
            }
        }
        mTimerSingleKeyStop->start();
        return;
    }

    if (mTimerCheckIsLongClick->isActive())
        return; // the click rule decides
    if (mUserPreferences.isClickMode != 0)
        return; // the session goes on
    if (!mInputView->isHiddenChangeSearchLanguageView() || !mInputView->isHiddenChangeTranLanguageView()
        || !mInputView->isHiddenChangeTranMoreLanguageView()) {
        mPresenter.stopStatus();
        qCDebug(lcVoice) << "stopStatus";
        return;
    }
    if (key == kKeyCommand) {
        if (mStatus.active && mStatus.mode == SessionStatus::VoiceCommand)
            mPresenter.stopLongVoiceCommand();
    } else {
        stopInputSession();
    }
}

// By the mode the session started in: a language pair picked while the key is
// held must not leave the recording, and the microphone, running.
void VoiceKeys::stopInputSession()
{
    if (mStatus.active && mStatus.mode == SessionStatus::Translate)
        mPresenter.stopLongTranslate();
    else if (mStatus.active && mStatus.mode == SessionStatus::Dictation)
        mPresenter.stopLongDictation();
}

void VoiceKeys::onCheckIsLongClick()
{
    qCDebug(lcVoice) << "mTimerCheckIsLongClick::timeout";
    if (!isKeyRelease) {
        mIsSingleClick = false;
        mIsLongClick = true;
        qCDebug(lcVoice) << "a Long click";
        return;
    }
    mIsSingleClick = true;
    mIsLongClick = false;
    qCDebug(lcVoice) << "a single click";
    if (mPresenter.isSingleKeyMouse())
        return;

    auto hideBar = [this] {
        if (!mInputView->isViewHidden() && !mInputView->isOnMouseEnter()) {
            if (mStatus.active)
                mPresenter.stopLongVoiceCommand();
            mInputView->toHide();
            qCDebug(lcVoice) << "mInputView->toHide() 0001";
        }
    };
    hideBar();
    if (mUserPreferences.isClickMode != 0 && mDeviceManager->getDeviceType() != 1)
        return; // click mode over the receiver: the session goes on
    if (!mInputView->isHiddenFocusView() && !mInputView->isFocusOnMouseEnter()) {
        stopInputSession();
        mInputView->toHideFocusView();
    }
    if (!mInputView->isHiddenNoFocusView() && !mInputView->isNoFocusOnMouseEnter()) {
        stopInputSession();
        mInputView->toHideNoFocusView();
    }
    hideBar();
}

// Nothing starts this timer; its handler is kept with the click timer's.
void VoiceKeys::onCheckWrongClick()
{
    qCDebug(lcVoice) << "mTimerCheckWrongClick::timeout";
    qCDebug(lcVoice) << "isKeyRelease:" << isKeyRelease;
    if (isKeyRelease) {
        qCDebug(lcVoice) << "a Wrong click";
        return;
    }
    if (!mPresenter.isSingleKeyMouse()) {
        if (mKey == kKeyCommand)
            mPresenter.startVoiceCommand();
        else if (mKey == kKeyInput && mPresenter.isVoiceTranslateMode())
            mPresenter.startTranslate();
        else if (mKey == kKeyInput)
            mPresenter.startDictation();
    } else if (mKey == kKeyInput && !mDoubleClickCommand) {
        if (!mInputView->isViewHidden())
            mInputView->toHide();
        mPresenter.startSingleKeyMouseRec();
    }
    mTimerCheckIsLongClick->start();
}

void VoiceKeys::onLongClick(int key, int status)
{
    if (!mPresenter.isSingleKeyMouse() || key != kKeyInput || !mDeviceManager->isAuth())
        return;
    qCDebug(lcVoice) << "onLongClickListener:: key:" << key << ", status:" << status;
    if (status == 1) {
        mVoiceKeyPressing = true;
        if (mPresenter.isVoiceTranslateMode()) {
            mPresenter.startTranslate();
            if (!mInputView->isHiddenFocusView())
                mInputView->initFoTranslateView();
            else if (!mInputView->isHiddenNoFocusView())
                mInputView->initNoFoTranslateView(true);
        } else {
            mPresenter.startDictation();
            if (!mInputView->isHiddenFocusView())
                mInputView->startFoDictationAnimation();
            else if (!mInputView->isHiddenNoFocusView())
                mInputView->startNoFoDictationAnimation();
        }
        return;
    }
    mVoiceKeyPressing = false;
    stopInputSession();
}

void VoiceKeys::onDoubleClick(int key, int status)
{
    if (!mPresenter.isSingleKeyMouse() || key != kKeyInput || !mDeviceManager->isAuth())
        return;
    qCDebug(lcVoice) << "onDoubleClickListener:: key:" << key << ", status:" << status;
    if (status != 0) {
        mVoiceKeyPressing = true;
        mDoubleClickCommand = true;
        if (!mInputView->isHiddenFocusView()) {
            mInputView->forceFinishFoView();
            mInputView->toHideFocusView();
        }
        if (!mInputView->isHiddenNoFocusView()) {
            mInputView->forceFinishNoFoView();
            mInputView->toHideNoFocusView();
        }
        mPresenter.startVoiceCommand();
        return;
    }
    mVoiceKeyPressing = false;
    mDoubleClickCommand = false;
    if (mStatus.active && mStatus.mode == SessionStatus::VoiceCommand)
        mPresenter.stopLongVoiceCommand();
}

void VoiceKeys::onSingleKeyStop()
{
    if (mRecogniser->isRunning()) {
        mRecogniser->stop();
        mPresenter.clearStatus();
    }
    mHider->restartCloseViewPoll();
}
