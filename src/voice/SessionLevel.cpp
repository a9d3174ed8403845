#include "voice/SessionLevel.h"

#include "app/NamedTimer.h"
#include "voice/InputView.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int kMaxLevel = 12;
constexpr int kSpeechLevel = 3;
constexpr int kQuietLevel = 2;
} // namespace

SessionLevel::SessionLevel(InputView *view, SessionStatus &status, QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mStatus(status)
{
    mTimerVolume = makeNamedTimer(this, "mTimerVolume", mInputView->getVolumeSample(), false);
    connect(mTimerVolume, &QTimer::timeout, this, &SessionLevel::onTick);
    mTimerRecogningAnimation = makeNamedTimer(this, "mTimerRecogningAnimation", 1000, false);
    connect(mTimerRecogningAnimation, &QTimer::timeout, this, &SessionLevel::onRecogningAnimation);
}

void SessionLevel::setAnimationInterval(int milliseconds)
{
    mTimerRecogningAnimation->setInterval(milliseconds);
}

void SessionLevel::startTicks()
{
    if (!mTimerVolume->isActive())
        mTimerVolume->start();
}

void SessionLevel::onLevel(int volume, bool popups, bool translate)
{
    const int level = std::min(volume, kMaxLevel);
    mStatus.volume = level;
    if (level >= kSpeechLevel && !mSpeechDetected) {
        mSpeechDetected = true;
        if (popups)
            startPopupAnimations(translate);
        if (!mInputView->isViewHidden()) {
            mInputView->startVoiceSearchAnimation();
            mTimerRecogningAnimation->start();
        }
    }
    if (level >= kQuietLevel)
        mStatus.silenceCount = 0;
    else
        ++mStatus.silenceCount;
}

void SessionLevel::startPopupAnimations(bool translate)
{
    if (!mInputView->isHiddenNoFocusView()) {
        if (translate)
            mInputView->startNoFoTranslateAnimation();
        else
            mInputView->startNoFoDictationAnimation();
    }
    if (!mInputView->isHiddenFocusView()) {
        if (translate)
            mInputView->startFoTranslateAnimation();
        else
            mInputView->startFoDictationAnimation();
    }
}

void SessionLevel::onTick()
{
    if (!mStatus.active) {
        mTimerVolume->stop();
        return;
    }
    if (!mStatus.listening) {
        mStatus.volume = 0;
        mStatus.silenceCount = 0;
    }
    if (mStatus.mode == SessionStatus::VoiceCommand)
        mInputView->changeVolume(mStatus.volume);
}

void SessionLevel::onRecogningAnimation()
{
    ++mAnimationPhase;
    if (mAnimationPhase >= 5)
        mAnimationPhase = 1;
    static const char *const texts[] = {"正在识别中.", "正在识别中..", "正在识别中...", "正在识别中...."};
    // The bar stops the animation for any text it shows, but not for these.
    mAnimationSetsContent = true;
    mInputView->setContent(QString::fromUtf8(texts[mAnimationPhase - 1]));
    mAnimationSetsContent = false;
}

void SessionLevel::stopRecogningAnimation()
{
    if (mAnimationSetsContent)
        return;
    if (mTimerRecogningAnimation->isActive())
        mTimerRecogningAnimation->stop();
}

void SessionLevel::clearAnimationStatus()
{
    mSpeechDetected = false;
    // The recognising text keeps cycling until a result replaces it; a hidden
    // window has no use for it any more.
    mTimerRecogningAnimation->stop();
}
