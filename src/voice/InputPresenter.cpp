#include "voice/InputPresenter.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "device/DeviceManager.h"
#include "device/HookManager.h"
#include "platform/WinUtils.h"
#include "server/BaiduTranslateMessage.h"
#include "server/HttpManager.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"
#include "voice/InputView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kKeyCommand = 5; // VOICE_KEY_COMMAND
constexpr int kKeyInput = 6;   // VOICE_KEY_INPUT
constexpr int kMaxLevel = 12;
constexpr int kSpeechLevel = 3;
constexpr int kQuietLevel = 2;
constexpr int kSilenceReports = 50;
constexpr int kDefaultVolumeMin = 28;
constexpr int kDefaultVolumeMax = 40;
constexpr int kViewStatusTranslation = 1;
constexpr int kViewStatusMic = 3;
constexpr int kTraditionalMandarinRow = 1;

// Removed from results when the user asked for text without punctuation.
const QStringList &punctuationMarks()
{
    static const QStringList marks{QStringLiteral("。"), QStringLiteral("."), QStringLiteral("!"),
                                   QStringLiteral("！"), QStringLiteral("？"), QStringLiteral("?"),
                                   QStringLiteral(","), QStringLiteral("，")};
    return marks;
}

QString removeMarks(QString text)
{
    for (const QString &mark : punctuationMarks())
        text.remove(mark);
    return text;
}

// Length of the common prefix in UTF-16 units, never ending inside a surrogate pair.
int commonPrefix(const QString &a, const QString &b)
{
    const int shorter = std::min(a.size(), b.size());
    int n = 0;
    while (n < shorter && a.at(n) == b.at(n))
        ++n;
    if (n > 0 && a.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

// Characters as the user sees them: a surrogate pair counts once.
int codePoints(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

InputPresenter::InputPresenter(InputView *view)
    : mInputView(view)
{
    initDatas();
}

void InputPresenter::initDatas()
{
    mStatus = SessionStatus();
    mDeviceEnable = true;
    mIsSingleClick = false;
    mIsLongClick = false;
    isKeyRelease = false;
    mKey = 0;
    mKeyStatus = 0;
    mSpeechDetected = false;
    mIpId = 0;
    mVoiceKeyPressing = false;
    mDoubleClickCommand = false;

    mHttpTimeoutFunc = [](QString url) { qCWarning(lcVoice) << "http timeout:" << HttpRequest::loggable(url); };
    mHttpErrorFunc = [](QString url, QNetworkReply::NetworkError error) {
        qCWarning(lcVoice) << "http error:" << error << HttpRequest::loggable(url);
    };

    mHttpManager = HttpManager::getInstance();
    mDeviceManager = DeviceManager::getInstance();
    connect(mDeviceManager, &DeviceManager::signalKeyEvent, this, &InputPresenter::onKeyEvent,
            Qt::QueuedConnection);
    connect(mDeviceManager, &DeviceManager::signalClickListener, this, &InputPresenter::onClickListener);
    connect(mDeviceManager, &DeviceManager::signalLongClickListener, this, &InputPresenter::onLongClickListener);
    connect(mDeviceManager, &DeviceManager::signalDoubleClickListener, this,
            &InputPresenter::onDoubleClickListener);
    connect(mDeviceManager, &DeviceManager::signalForeFinishKeyEvent, this, &InputPresenter::onForceFinshView);
    connect(mDeviceManager, &DeviceManager::signalAudioVolume, this, &InputPresenter::onDeviceVolume,
            Qt::DirectConnection);
    connect(mDeviceManager, &DeviceManager::signalVolumeAdjust, this, &InputPresenter::onVolumeAdjust,
            Qt::DirectConnection);

    mBaiduSpeech = BaiduSpeech::getInstance();
    connect(mBaiduSpeech, &BaiduSpeech::signalBegin, this, &InputPresenter::onRecBegin);
    connect(mBaiduSpeech, &BaiduSpeech::signalResult, this, &InputPresenter::onRecResult);
    connect(mBaiduSpeech, &BaiduSpeech::signalFlushResult, this, &InputPresenter::onRecFlushResult);
    connect(mBaiduSpeech, &BaiduSpeech::signalEnd, this, &InputPresenter::onRecFinish);
    connect(mBaiduSpeech, &BaiduSpeech::signalError, this, &InputPresenter::onRecError);
    connect(mBaiduSpeech, &BaiduSpeech::signalVolume, this, &InputPresenter::onRecVolume);
    connect(mBaiduSpeech, &BaiduSpeech::signalChangeVolume, this, &InputPresenter::onChangeVolume,
            Qt::DirectConnection);

    mIFlyWebSpeech = IFlyWebSpeech::getInstance();
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalBegin, this, &InputPresenter::onRecBegin);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalFlushResult, this, &InputPresenter::onRecFlushResult);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalResult, this, &InputPresenter::onRecResult);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalEnd, this, &InputPresenter::onRecFinish);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalVolume, this, &InputPresenter::onRecVolume);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalError, this, &InputPresenter::onRecError);

    mRegeditApps = RegeditManager::getInstance()->getRegeditApp();
    PreferencesUtils *preferences = PreferencesUtils::getInstance();
    mUserHabits = preferences->getUserHabitList();
    mServiceCategory = 18;

    connect(preferences, &PreferencesUtils::signalPreferencesChange, this, &InputPresenter::onPreferencesChange);
    mUserPreferences = preferences->getUserPreferences();
    setPreferencesView(mUserPreferences);

    mTimerStartGuard = makeTimer("mTimerStartGuard", mIntervals.startGuard, true);
    mTimerCheckWrongClick = makeTimer("mTimerCheckWrongClick", mIntervals.wrongClick, true);
    connect(mTimerCheckWrongClick, &QTimer::timeout, this, [this] { onCheckWrongClick(); }, Qt::QueuedConnection);
    mTimerCheckIsLongClick = makeTimer("mTimerCheckIsLongClick", mIntervals.clickCheck, true);
    connect(mTimerCheckIsLongClick, &QTimer::timeout, this, [this] { onCheckIsLongClick(); },
            Qt::QueuedConnection);
    mTimerVolume = makeTimer("mTimerVolume", mInputView->getVolumeSample(), false);
    connect(mTimerVolume, &QTimer::timeout, this, &InputPresenter::onUpdateVolume);
    mTimerVolume->start();

    mClipboard = QGuiApplication::clipboard();
    mAnimationPhase = 0;
    mTimerRecogningAnimation = makeTimer("mTimerRecogningAnimation", mIntervals.recogningAnimation, false);
    connect(mTimerRecogningAnimation, &QTimer::timeout, this, &InputPresenter::onRecogningAnimation);
    mTimerCloseTranslateView = makeTimer("mTimerCloseTranslateView", mIntervals.closeView, false);
    connect(mTimerCloseTranslateView, &QTimer::timeout, this, &InputPresenter::onCloseViewTimeout);
    mTimerDeviceVolume = makeTimer("mTimerDeviceVolume", mIntervals.deviceVolume, false);
    connect(mTimerDeviceVolume, &QTimer::timeout, this, &InputPresenter::onSyncDeviceVolume);
    mTimerDeviceVolume->start();
    mTimerDelayHide = makeTimer("mTimerDelayHide", mIntervals.delayHideInput, true);
    connect(mTimerDelayHide, &QTimer::timeout, this, &InputPresenter::onDelayHide);

    mHookManager = HookManager::getInstance();
    connect(mHookManager, &HookManager::signalLongClickListener, this, &InputPresenter::onHookLongClick,
            Qt::QueuedConnection);
    connect(mHookManager, &HookManager::signalPaddleWords, this, &InputPresenter::onHookPaddleWords,
            Qt::QueuedConnection);
    connect(mHookManager, &HookManager::signalDoubleClickListener, this, &InputPresenter::onHookDoubleClick,
            Qt::QueuedConnection);
    connect(mHookManager, &HookManager::signalClickListener, this, &InputPresenter::onHookClick,
            Qt::QueuedConnection);
    connect(mHookManager, &HookManager::signalMouseEvent, this, &InputPresenter::onHookMouseEvent,
            Qt::QueuedConnection);

    mClipboardPollCount = 0;
    mTimerClipboard = makeTimer("mTimerClipboard", mIntervals.clipboardPoll, false);
    connect(mTimerClipboard, &QTimer::timeout, this, &InputPresenter::onClipboardPoll);
    mTimerSingleKeyStop = makeTimer("mTimerSingleKeyStop", mIntervals.singleKeyStop, true);
    connect(mTimerSingleKeyStop, &QTimer::timeout, this, &InputPresenter::onSingleKeyStop);
}

// Owned by the presenter, so a presenter that goes (in tests) takes its timers along.
QTimer *InputPresenter::makeTimer(const char *name, int interval, bool singleShot)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

void InputPresenter::setIntervals(const Intervals &intervals)
{
    mIntervals = intervals;
    mTimerStartGuard->setInterval(intervals.startGuard);
    mTimerCheckWrongClick->setInterval(intervals.wrongClick);
    mTimerCheckIsLongClick->setInterval(intervals.clickCheck);
    mTimerRecogningAnimation->setInterval(intervals.recogningAnimation);
    mTimerCloseTranslateView->setInterval(intervals.closeView);
    mTimerDeviceVolume->setInterval(intervals.deviceVolume);
    mTimerClipboard->setInterval(intervals.clipboardPoll);
    mTimerSingleKeyStop->setInterval(intervals.singleKeyStop);
}

// ---- settings and state ----------------------------------------------------

bool InputPresenter::isSingleKey() const
{
    // Only 1 names the single-key mouse; anything else has two voice keys.
    return mUserPreferences.keyType == 1;
}

bool InputPresenter::checkDeviceEnable()
{
    return mDeviceManager && mDeviceManager->state() && mDeviceManager->isAuth();
}

bool InputPresenter::isVoiceTranslateMode()
{
    const SpeechLanguage &spoken = speechLanguageAt(mUserPreferences.recognitionLanguage);
    const TranslateLanguage &target = translateLanguageAt(mUserPreferences.voiceTranslateTargetLanguage,
                                                          PreferenceDefaults::voiceTranslateTargetLanguage);
    return spoken.textShortName != target.shortName;
}

bool InputPresenter::inCurrentEditUI()
{
    WinUtils *winUtils = WinUtils::getInstance();
    const QPoint position = winUtils->getPosition();
    const QString name = winUtils->getForegroundWindowName();
    const bool caretKnown = position.x() > 0 && position.y() > 0;
    for (const DirectUI &ui : qAsConst(mDirectUIs)) {
        if (ui.uiName == name)
            return ui.edit == 1;
    }
    return caretKnown;
}

void InputPresenter::setDeviceEnable(bool enable)
{
    mDeviceEnable = enable;
}

bool InputPresenter::isPaddle()
{
    return mUserPreferences.textTranslateMode != 0;
}

bool InputPresenter::isDelSign()
{
    return mUserPreferences.isDelAllSign != 0;
}

void InputPresenter::setDelSign(int on)
{
    UserPreferences preferences = mUserPreferences;
    preferences.isDelAllSign = on;
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

bool InputPresenter::isSupSingleClick()
{
    return mUserPreferences.isClickMode != 0;
}

void InputPresenter::setSupSingleClick(int on)
{
    UserPreferences preferences = mUserPreferences;
    preferences.isClickMode = on;
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

bool InputPresenter::isSingleKeyMouse()
{
    return isSingleKey();
}

bool InputPresenter::isVoiceKeyPressing()
{
    return mVoiceKeyPressing;
}

bool InputPresenter::isTextReadingMode()
{
    return mUserPreferences.textReadingMode != 0;
}

bool InputPresenter::isRecogning()
{
    return mStatus.engineStarted;
}

bool InputPresenter::isBrowserUI()
{
    const QString name = WinUtils::getInstance()->getForegroundWindowName();
    for (const DirectUI &ui : qAsConst(mDirectUIs)) {
        if (ui.uiName == name)
            return ui.edit == 0;
    }
    return false;
}

void InputPresenter::clearPaddlewordsStatus()
{
    // The selection flags it used to clear are read by nothing, so none are kept.
}

void InputPresenter::restartHook()
{
    mHookManager->stopHook();
    mHookManager->startHook();
}

void InputPresenter::setAudioEnable(bool enable)
{
    qCDebug(lcVoice) << "InputPresenter::setAudioEnable:" << enable;
}

void InputPresenter::onPreferencesChange(UserPreferences preferences)
{
    mUserPreferences = preferences;
    setPreferencesView(mUserPreferences);
}

void InputPresenter::setPreferencesView(UserPreferences preferences)
{
    mInputView->setTextLanguageText(iflyLanguageAt(preferences.recognitionLanguage).name);
}

void InputPresenter::onLocalIpId(int id)
{
    mIpId = id;
}

void InputPresenter::onGetUserCommandWord(QList<CommandWord> words)
{
    mCommandWords.clear();
    mCommandWords = words;
}

void InputPresenter::onGetDirectUIs(QList<DirectUI> directUIs)
{
    mDirectUIs = directUIs;
}

void InputPresenter::onInternetStateChange(bool active)
{
    mInternetActive = active;
}

// ---- recogniser ------------------------------------------------------------

InputPresenter::Recogniser InputPresenter::selectedRecogniser() const
{
    const int row = mUserPreferences.recognitionLanguage;
    return (row == 0 || row == 3) && mUserPreferences.useIFlySpeech ? Recogniser::IFly : Recogniser::Relay;
}

void InputPresenter::startIFly()
{
    const IFlyLanguage &language = iflyLanguageAt(mUserPreferences.voiceTranslateSourceLanguage);
    const int rlang = !isVoiceTranslateMode() && mUserPreferences.voiceTranslateTargetLanguage == kTraditionalMandarinRow
                          ? 2
                          : 0;
    mIFlyWebSpeech->start(language.language, language.accent, rlang);
}

void InputPresenter::startRecogniserCommand()
{
    if (selectedRecogniser() == Recogniser::IFly) {
        startIFly();
    } else {
        mBaiduSpeech->stop();
        mBaiduSpeech->start(speechLanguageAt(mUserPreferences.recognitionLanguage).languageId);
    }
    mSessionRecogniser = selectedRecogniser();
    mSessionRecogniserKnown = true;
    mStatus.silenceCount = 0;
    mStatus.engineStarted = true;
}

void InputPresenter::startRecogniserInput()
{
    if (selectedRecogniser() == Recogniser::IFly)
        startIFly();
    else
        mBaiduSpeech->start(speechLanguageAt(mUserPreferences.voiceTranslateSourceLanguage).languageId);
    mSessionRecogniser = selectedRecogniser();
    mSessionRecogniserKnown = true;
    mStatus.silenceCount = 0;
    mStatus.engineStarted = true;
}

// A language changed during a session must not send the stop elsewhere: the
// session's own recogniser would keep the microphone on.
void InputPresenter::stopRecogniser()
{
    const Recogniser target = mSessionRecogniserKnown ? mSessionRecogniser : selectedRecogniser();
    if (target == Recogniser::IFly)
        mIFlyWebSpeech->stop();
    else
        mBaiduSpeech->stop();
}

bool InputPresenter::isRecogniserRunning()
{
    const Recogniser target = mSessionRecogniserKnown ? mSessionRecogniser : selectedRecogniser();
    return target == Recogniser::IFly ? mIFlyWebSpeech->isRunning() : mBaiduSpeech->isRunning();
}

void InputPresenter::stopEngine()
{
    stopRecogniser();
    mStatus.listening = false;
    mStatus.engineStarted = false;
}

// ---- starts ----------------------------------------------------------------

void InputPresenter::clearStatus()
{
    qCDebug(lcVoice) << "InputPresenter::clearStatus()";
    mStatus = SessionStatus();
    ++mSessionSerial;
}

void InputPresenter::startVoiceCommand()
{
    qCDebug(lcVoice) << "InputPresenter:startVoiceCommand";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mTimerDelayHide->stop();
        mTimerCloseTranslateView->stop();
        mInputView->setMicStatus(true);
        clearStatus();
        mTimerStartGuard->start();
        if (!mInputView->isHiddenFocusView())
            mInputView->toHideFocusView();
        if (!mInputView->isHiddenNoFocusView())
            mInputView->toHideNoFocusView();
        startRecogniserCommand();
    } else if (!mInputView->isHiddenNoFocusView()
               && mInputView->getCurrentNoFocusViewStatus() == kViewStatusMic) {
        mInputView->toHideNoFocusView();
    }
    mTimerCloseTranslateView->stop();
    mInputView->clearContent();
    mResultList.clear();
    mStatus.active = true;
    mStatus.mode = SessionStatus::VoiceCommand;
    mStatus.listening = true;
    mInputView->setInitVoiceSearchView();
}

void InputPresenter::startDictation()
{
    qCDebug(lcVoice) << "InputPresenter:startDictation";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mTimerDelayHide->stop();
        mTimerCloseTranslateView->stop();
        mInputView->setMicStatus(true);
        clearStatus();
        mTimerStartGuard->start();
        mResultList.clear();
        if (!mInputView->isViewHidden())
            mInputView->toHide();
        if (inCurrentEditUI())
            mInputView->initFoDictationView();
        else
            mInputView->initNoFoDictationView();
        startRecogniserInput();
    }
    mStatus.active = true;
    mStatus.mode = SessionStatus::Dictation;
    mStatus.listening = true;
}

void InputPresenter::startTranslate()
{
    qCDebug(lcVoice) << "InputPresenter:startTranslate";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mTimerDelayHide->stop();
        mTimerCloseTranslateView->stop();
        mInputView->setMicStatus(true);
        clearStatus();
        mTimerStartGuard->start();
        mResultList.clear();
        mInputView->clearTranslateContent();

        // A popup still shown from the last translation is closed first; the
        // new one is then prepared so that its words are shown.
        bool restarted = false;
        if (inCurrentEditUI()) {
            WinUtils *winUtils = WinUtils::getInstance();
            const int room = winUtils->getScreen().height() - winUtils->getPosition1().y();
            if (room >= mInputView->getCurrentFoViewHeight()) {
                if (!mInputView->isHiddenFocusView()) {
                    mInputView->toHideFocusView();
                    stopLongTranslate();
                    restarted = true;
                }
                mInputView->initFoTranslateView();
            } else if (mInputView->isHiddenFocusView()) {
                mInputView->initNoFoTranslateView(false);
            }
        } else {
            if (!mInputView->isHiddenNoFocusView()) {
                mInputView->toHideNoFocusView();
                stopLongTranslate();
                restarted = true;
            }
            mInputView->initNoFoTranslateView(false);
        }
        if (restarted) {
            mInputView->setMicStatus(true);
            mTimerStartGuard->start();
        }
        startRecogniserInput();
    }
    mStatus.active = true;
    mStatus.mode = SessionStatus::Translate;
    mStatus.listening = true;
}

void InputPresenter::startSingleKeyMouseRec()
{
    if (!checkDeviceEnable())
        return;
    mTimerDelayHide->stop();
    mTimerCloseTranslateView->stop();
    mInputView->setMicStatus(true);
    clearStatus();
    mInputView->clearContent();
    mResultList.clear();
    mTimerStartGuard->start();
    if (!mInputView->isViewHidden())
        mInputView->toHide();
    startRecogniserCommand();
}

void InputPresenter::startEditingTranslate()
{
    mSpeechDetected = false;
    mInputView->setMicStatus(true);
    if (!checkDeviceEnable())
        return;
    mTimerDelayHide->stop();
    mTimerCloseTranslateView->stop();
    clearStatus();
    mResultList.clear();
    mBaiduSpeech->start(speechLanguageAt(mUserPreferences.voiceTranslateSourceLanguage).languageId);
    mSessionRecogniser = Recogniser::Relay;
    mSessionRecogniserKnown = true;
    mStatus.engineStarted = true;
    mStatus.active = true;
    mStatus.mode = SessionStatus::Translate;
    mStatus.listening = true;
}

// ---- stops -----------------------------------------------------------------

void InputPresenter::stopVoiceCommand()
{
    qCDebug(lcVoice) << "InputPresenter::stopVoiceCommand():" << mTimerStartGuard->isActive();
    if (mTimerStartGuard->isActive())
        return;
    stopEngine();
}

void InputPresenter::stopDictation()
{
    qCDebug(lcVoice) << "InputPresenter::stopDictation():" << mTimerStartGuard->isActive();
    if (mTimerStartGuard->isActive())
        return;
    stopEngine();
    mInputView->setMicStatus(false);
}

void InputPresenter::stopTranslate()
{
    qCDebug(lcVoice) << "InputPresenter::stopTranslate():" << mTimerStartGuard->isActive();
    if (mTimerStartGuard->isActive())
        return;
    stopEngine();
    mInputView->setMicStatus(false);
}

void InputPresenter::stopLongVoiceCommand()
{
    mTimerStartGuard->stop();
    stopEngine();
}

void InputPresenter::stopLongDictation()
{
    mTimerStartGuard->stop();
    stopEngine();
    mInputView->setMicStatus(false);
}

void InputPresenter::stopLongTranslate()
{
    mTimerStartGuard->stop();
    stopEngine();
    mInputView->setMicStatus(false);
}

void InputPresenter::stopStatus()
{
    mInputView->setMuteVolume();
    if (!mStatus.active)
        return;
    mTimerStartGuard->stop();
    stopEngine();
}

// ---- keys ------------------------------------------------------------------

void InputPresenter::onKeyEvent(int key, int status)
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
        mSpeechDetected = false;
        mVoiceKeyPressing = true;
        if (isSingleKey()) {
            mTimerSingleKeyStop->stop();
            if (mDoubleClickCommand) {
                mTimerCloseTranslateView->stop();
                mTimerDelayHide->stop();
                return;
            }
            if (inCurrentEditUI())
                mInputView->setFoMicView(isVoiceTranslateMode());
            else
                mInputView->setNoFoMicView(isVoiceTranslateMode());
            if (key == kKeyInput) {
                if (!mInputView->isViewHidden())
                    mInputView->toHide();
                startSingleKeyMouseRec();
            }
        } else if (key == kKeyCommand) {
            startVoiceCommand();
        } else if (isVoiceTranslateMode()) {
            startTranslate();
        } else {
            startDictation();
        }
        mTimerCheckIsLongClick->start();
        return;
    }

    isKeyRelease = true;
    mVoiceKeyPressing = false;
    if (isSingleKey()) {
        if (!mDoubleClickCommand) {
            if (!mInputView->isHiddenNoFocusView()
                && mInputView->getCurrentNoFocusViewStatus() == kViewStatusMic) {
                mInputView->toHideNoFocusView();
            } else if (!mInputView->isHiddenFocusView()
                       && mInputView->getCurrentFocusViewStatus() == kViewStatusMic) {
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
        stopStatus();
        qCDebug(lcVoice) << "stopStatus";
        return;
    }
    if (key == kKeyCommand) {
        if (mStatus.active && mStatus.mode == SessionStatus::VoiceCommand)
            stopLongVoiceCommand();
    } else if (isVoiceTranslateMode()) {
        if (mStatus.active && mStatus.mode == SessionStatus::Translate)
            stopLongTranslate();
    } else if (mStatus.active && mStatus.mode == SessionStatus::Dictation) {
        stopLongDictation();
    }
}

void InputPresenter::onCheckIsLongClick()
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
    if (isSingleKey())
        return;

    auto hideBar = [this] {
        if (!mInputView->isViewHidden() && !mInputView->isOnMouseEnter()) {
            if (mStatus.active)
                stopLongVoiceCommand();
            mInputView->toHide();
            qCDebug(lcVoice) << "mInputView->toHide() 0001";
        }
    };
    auto stopInput = [this] {
        if (!mStatus.active)
            return;
        if (mStatus.mode == SessionStatus::Dictation)
            stopLongDictation();
        else if (mStatus.mode == SessionStatus::Translate)
            stopLongTranslate();
    };

    hideBar();
    if (mUserPreferences.isClickMode != 0 && mDeviceManager->getDeviceType() != 1)
        return; // click mode over the receiver: the session goes on
    if (!mInputView->isHiddenFocusView() && !mInputView->isFocusOnMouseEnter()) {
        stopInput();
        mInputView->toHideFocusView();
    }
    if (!mInputView->isHiddenNoFocusView() && !mInputView->isNoFocusOnMouseEnter()) {
        stopInput();
        mInputView->toHideNoFocusView();
    }
    hideBar();
}

// Nothing starts this timer; its handler is kept with the click timer's.
void InputPresenter::onCheckWrongClick()
{
    qCDebug(lcVoice) << "mTimerCheckWrongClick::timeout";
    qCDebug(lcVoice) << "isKeyRelease:" << isKeyRelease;
    if (isKeyRelease) {
        qCDebug(lcVoice) << "a Wrong click";
        return;
    }
    if (!isSingleKey()) {
        if (mKey == kKeyCommand)
            startVoiceCommand();
        else if (mKey == kKeyInput && isVoiceTranslateMode())
            startTranslate();
        else if (mKey == kKeyInput)
            startDictation();
    } else if (mKey == kKeyInput && !mDoubleClickCommand) {
        if (!mInputView->isViewHidden())
            mInputView->toHide();
        startSingleKeyMouseRec();
    }
    mTimerCheckIsLongClick->start();
}

void InputPresenter::onClickListener(int key)
{
    Q_UNUSED(key)
}

void InputPresenter::onLongClickListener(int key, int status)
{
    if (!isSingleKey() || key != kKeyInput || !mDeviceManager->isAuth())
        return;
    qCDebug(lcVoice) << "onLongClickListener:: key:" << key << ", status:" << status;
    if (status == 1) {
        mVoiceKeyPressing = true;
        if (isVoiceTranslateMode()) {
            startTranslate();
            if (!mInputView->isHiddenFocusView())
                mInputView->initFoTranslateView();
            else if (!mInputView->isHiddenNoFocusView())
                mInputView->initNoFoTranslateView(true);
        } else {
            startDictation();
            if (!mInputView->isHiddenFocusView())
                mInputView->startFoDictationAnimation();
            else if (!mInputView->isHiddenNoFocusView())
                mInputView->startNoFoDictationAnimation();
        }
        return;
    }
    mVoiceKeyPressing = false;
    if (isVoiceTranslateMode()) {
        if (mStatus.active && mStatus.mode == SessionStatus::Translate)
            stopLongTranslate();
    } else if (mStatus.active && mStatus.mode == SessionStatus::Dictation) {
        stopLongDictation();
    }
}

void InputPresenter::onDoubleClickListener(int key, int status)
{
    if (!isSingleKey() || key != kKeyInput || !mDeviceManager->isAuth())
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
        startVoiceCommand();
        return;
    }
    mVoiceKeyPressing = false;
    mDoubleClickCommand = false;
    if (mStatus.active && mStatus.mode == SessionStatus::VoiceCommand)
        stopLongVoiceCommand();
}

void InputPresenter::onSingleKeyStop()
{
    if (isRecogniserRunning()) {
        stopRecogniser();
        clearStatus();
    }
    mTimerCloseTranslateView->start();
}

void InputPresenter::onForceFinshView(int key, int status)
{
    if (status == 0 || (key != 1 && key != 2)) // FORCE_FINISH_KEYS
        return;
    mInputView->forceFinish();
    mTimerCloseTranslateView->stop();
}

// ---- results ---------------------------------------------------------------

QString InputPresenter::joinedResults() const
{
    return mResultList.join(QString());
}

bool InputPresenter::isCantoneseTraditionalTarget() const
{
    return translateLanguageAt(mUserPreferences.voiceTranslateTargetLanguage,
                               PreferenceDefaults::voiceTranslateTargetLanguage)
        .name.contains(QStringLiteral("粤语繁体"));
}

// While a conversion blocks in its own event loop, the recogniser's later
// events wait, so sentences are typed in order and an end cannot overtake them.
bool InputPresenter::holdRecEvent(HeldRecEvent::Kind kind, const QString &text, int code)
{
    if (!mConverting && mHeldRecEvents.isEmpty())
        return false;
    HeldRecEvent event;
    event.kind = kind;
    event.text = text;
    event.code = code;
    event.session = mSessionSerial;
    mHeldRecEvents.append(event);
    return true;
}

void InputPresenter::releaseHeldRecEvents()
{
    if (mReleasingHeld)
        return; // the loop further up the stack goes on with them
    mReleasingHeld = true;
    while (!mConverting && !mHeldRecEvents.isEmpty()) {
        const HeldRecEvent event = mHeldRecEvents.takeFirst();
        if (event.session != mSessionSerial) {
            qCDebug(lcVoice) << "recogniser event of an earlier session dropped:" << event.kind;
            continue;
        }
        switch (event.kind) {
        case HeldRecEvent::Begin:
            handleRecBegin();
            break;
        case HeldRecEvent::FlushResult:
            handleRecFlushResult(event.text);
            break;
        case HeldRecEvent::Result:
            handleRecResult(event.text);
            break;
        case HeldRecEvent::Finish:
            handleRecFinish();
            break;
        case HeldRecEvent::Error:
            handleRecError(event.code, event.text);
            break;
        }
    }
    mReleasingHeld = false;
}

void InputPresenter::onRecBegin()
{
    if (!holdRecEvent(HeldRecEvent::Begin))
        handleRecBegin();
}

void InputPresenter::onRecFlushResult(QString result)
{
    if (!holdRecEvent(HeldRecEvent::FlushResult, result))
        handleRecFlushResult(result);
}

void InputPresenter::onRecResult(QString result)
{
    if (!holdRecEvent(HeldRecEvent::Result, result))
        handleRecResult(result);
}

void InputPresenter::onRecFinish()
{
    if (!holdRecEvent(HeldRecEvent::Finish))
        handleRecFinish();
}

void InputPresenter::onRecError(int code, QString msg)
{
    if (!holdRecEvent(HeldRecEvent::Error, msg, code))
        handleRecError(code, msg);
}

void InputPresenter::handleRecBegin()
{
    mOutWord.clear();
}

void InputPresenter::handleRecFlushResult(const QString &result)
{
    qCDebug(lcVoice) << "InputPresenter::onRecFlushResult: length" << result.size();
    if (!mStatus.active)
        return;
    mStatus.isGetResult = true;
    const bool delSign = mUserPreferences.isDelAllSign != 0;
    switch (mStatus.mode) {
    case SessionStatus::Dictation: {
        const QString partial = delSign ? removeMarks(result) : result;
        if (isCantoneseTraditionalTarget())
            return; // only whole sentences are converted and typed
        sendOutput(partial);
        break;
    }
    case SessionStatus::Translate: {
        const QString text = joinedResults() + result;
        setTranslateSourceText(delSign ? removeMarks(text) : text);
        break;
    }
    case SessionStatus::VoiceCommand:
        mInputView->setContent(joinedResults() + result);
        break;
    }
}

void InputPresenter::handleRecResult(const QString &result)
{
    qCDebug(lcVoice) << "InputPresenter::onRecResult length" << result.size();
    if (!mStatus.active)
        return;
    mStatus.isGetResult = true;
    qCDebug(lcVoice) << "mStatus.isGetResult == true :" << mStatus.isGetResult;
    mResultList.append(result);
    const bool delSign = mUserPreferences.isDelAllSign != 0;
    switch (mStatus.mode) {
    case SessionStatus::Dictation: {
        QString text = delSign ? removeMarks(result) : result;
        if (isCantoneseTraditionalTarget() && !text.isEmpty()) {
            const QString converted = convertToTraditional(text);
            // The user's words are typed as recognised rather than lost.
            if (!converted.isEmpty())
                text = converted;
        }
        sendOutput(text);
        mOutWord.clear();
        releaseHeldRecEvents();
        break;
    }
    case SessionStatus::Translate: {
        const QString text = delSign ? removeMarks(joinedResults()) : joinedResults();
        if (setTranslateSourceText(text)) {
            mResultList.clear();
            mOutWord.clear();
        }
        break;
    }
    case SessionStatus::VoiceCommand:
        mInputView->setContent(joinedResults());
        break;
    }
}

QString InputPresenter::convertToTraditional(const QString &text)
{
    BaiduTranslateMessage message;
    mConverting = true;
    const bool ok = mHttpManager->syncBaiduTranslate(
        mIpId, translateSourceCode(mUserPreferences.voiceTranslateSourceLanguage),
        translate_languages[kTraditionalMandarinRow].code, text, &message);
    mConverting = false;
    QStringList lines;
    for (const BaiduTranslateResult &pair : qAsConst(message.trans_result))
        lines << pair.dst;
    const QString converted = lines.join(QLatin1Char('\n'));
    if (!ok || converted.isEmpty())
        qCWarning(lcVoice) << "traditional conversion failed, typing the sentence as recognised";
    return ok ? converted : QString();
}

bool InputPresenter::setTranslateSourceText(const QString &text)
{
    if (!mInputView->isFoOnEditing() && !mInputView->isNoFoOnEditing()) {
        mInputView->setVoiceTranslateSourceText(text);
        return false;
    }
    mInputView->insertVoiceTranslateOnEditingSourceText(restoreContent(text));
    return true;
}

// Deletes what differs from what was typed before and returns the new tail.
// Counted in characters: one backspace deletes a whole surrogate pair.
QString InputPresenter::applyOutput(const QString &word)
{
    const int n = commonPrefix(mOutWord, word);
    const int backspaces = codePoints(mOutWord.mid(n));
    WinUtils *winUtils = WinUtils::getInstance();
    for (int i = 0; i < backspaces; ++i)
        winUtils->backspace();
    mOutWord = word;
    return word.mid(n);
}

void InputPresenter::sendOutput(QString word)
{
    qCDebug(lcVoice) << "InputPresenter::sendOutput  word length:" << word.size()
                     << ",  out word length:" << mOutWord.size();
    const QString tail = applyOutput(word);
    if (!tail.isEmpty())
        WinUtils::getInstance()->sendInput(tail);
    qCDebug(lcVoice) << "out word length:" << tail.size();
}

QString InputPresenter::restoreContent(QString content)
{
    qCDebug(lcVoice) << "InputPresenter::restoreContent  content length:" << content.size()
                     << ",  out content length:" << mOutWord.size();
    const QString tail = applyOutput(content);
    qCDebug(lcVoice) << "outWord length: " << tail.size();
    return tail;
}

void InputPresenter::handleRecFinish()
{
    qCDebug(lcVoice) << "InputPresenter::onRecFinish(): " << mStatus.active;
    if (!mStatus.active)
        return;
    mInputView->changeVolume(0);
    if (!mStatus.isGetResult) {
        if (mStatus.listening)
            return; // still recording: the end of an empty utterance is ignored
        qCDebug(lcVoice) << "##################1";
        mStatus.active = false;
        startDelayHide();
        return;
    }
    mStatus.listening = false;
    mInputView->setMicStatus(false);
    const QString text = joinedResults();
    switch (mStatus.mode) {
    case SessionStatus::VoiceCommand:
        runCommandPipeline(text);
        break;
    case SessionStatus::Dictation: {
        mTextRecord.ip = mIpId;
        mTextRecord.from = QString();
        mTextRecord.to = QString();
        mTextRecord.src = text;
        mTextRecord.dst = QString();
        mTextRecord.type = 3;
        mHttpManager->uploadRecoed(mTextRecord, [](bool) {}, mHttpTimeoutFunc, mHttpErrorFunc);
        qCDebug(lcVoice) << "##################6";
        mStatus.active = false;
        startDelayHide();
        break;
    }
    case SessionStatus::Translate:
        qCDebug(lcVoice) << "##################7";
        mStatus.active = false;
        startDelayHide();
        break;
    }
}

void InputPresenter::handleRecError(int code, const QString &msg)
{
    qCWarning(lcVoice) << "onRecError:" << code << ", msg:" << msg;
    mInputView->setMicStatus(false);
    switch (mStatus.mode) {
    case SessionStatus::VoiceCommand:
        stopVoiceCommand();
        break;
    case SessionStatus::Dictation:
        stopDictation();
        break;
    case SessionStatus::Translate:
        stopTranslate();
        break;
    }
    startDelayHide();
}

void InputPresenter::onRecogningAnimation()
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

void InputPresenter::stopRecogningAnimation()
{
    if (mAnimationSetsContent)
        return;
    if (mTimerRecogningAnimation->isActive())
        mTimerRecogningAnimation->stop();
}

// ---- level and gain --------------------------------------------------------

void InputPresenter::onRecVolume(int volume)
{
    const int level = std::min(volume, kMaxLevel);
    mStatus.volume = level;
    if (level >= kSpeechLevel && !mSpeechDetected) {
        mSpeechDetected = true;
        if (!isSingleKey()) {
            const bool translate = isVoiceTranslateMode();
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
        if (!mInputView->isViewHidden()) {
            mInputView->startVoiceSearchAnimation();
            mTimerRecogningAnimation->start();
        }
    }
    if (level >= kQuietLevel)
        mStatus.silenceCount = 0;
    else
        ++mStatus.silenceCount;

    if (mStatus.silenceCount >= kSilenceReports && mIsSingleClick && !mIsLongClick
        && !mInputView->isNoFoOnEditing() && !mInputView->isNoFoMouseEnter() && !mInputView->isFoMouseEnter()
        && !mInputView->isOnMouseEnter()) {
        qCDebug(lcVoice) << "静音2S退出...";
        if (mStatus.mode == SessionStatus::VoiceCommand) {
            mInputView->setMicStatus(false);
            stopVoiceCommand();
        }
        mStatus.silenceCount = 0;
    }
}

void InputPresenter::onUpdateVolume()
{
    if (!mStatus.active)
        return;
    if (!mStatus.listening) {
        mStatus.volume = 0;
        mStatus.silenceCount = 0;
    }
    if (mStatus.mode == SessionStatus::VoiceCommand)
        mInputView->changeVolume(mStatus.volume);
}

void InputPresenter::onDeviceVolume(int volume)
{
    mDeviceVolume = volume;
    qCDebug(lcVoice) << "&&&mDeviceVolume: " << volume;
    int wanted = mDynamicVolume.load();
    // Only the first report seeds the wanted volume, even if advice lands meanwhile.
    while (wanted < 1) {
        if (mDynamicVolume.compare_exchange_weak(wanted, volume)) {
            qCDebug(lcVoice) << "初始化音量: " << volume;
            break;
        }
    }
}

void InputPresenter::onVolumeAdjust(bool enable, int max, int min)
{
    mVolumeMax = max;
    mVolumeMin = min;
    mVolumeEnable = enable;
}

void InputPresenter::onChangeVolume(int step)
{
    qCDebug(lcVoice) << "#signalChangeVolume#  当前音量:" << mDynamicVolume.load()
                     << ", 当前设备音量:" << mDeviceVolume.load() << ", 动态调节幅度:" << step;
    int wanted = mDynamicVolume.load();
    if (wanted > 0) {
        wanted += step;
        const int max = mVolumeEnable ? mVolumeMax.load() : kDefaultVolumeMax;
        const int min = mVolumeEnable ? mVolumeMin.load() : kDefaultVolumeMin;
        if (wanted > max)
            wanted = max;
        if (wanted < min)
            wanted = min;
        mDynamicVolume = wanted;
    }
    mDeviceManager->setAudioVolume(mDynamicVolume);
    qCDebug(lcVoice) << "当前音量:" << mDynamicVolume.load();
}

void InputPresenter::onSyncDeviceVolume()
{
    const int device = mDeviceVolume;
    const int wanted = mDynamicVolume;
    if (device > 0 && wanted > 0) {
        if (device == wanted)
            return;
        qCDebug(lcVoice) << "mDeviceVolume:" << device << ", mDynamicVolume:" << wanted;
        if (mDeviceManager->isAuth())
            mDeviceManager->setAudioVolume(wanted);
        return;
    }
    if (mDeviceManager->isAuth())
        mDeviceManager->getAudioVolume();
}

int InputPresenter::getCurVolume()
{
    return mDeviceVolume;
}

void InputPresenter::clearAnimationStatus()
{
    mSpeechDetected = false;
    // The recognising text keeps cycling until a result replaces it; a hidden
    // window has no use for it any more.
    mTimerRecogningAnimation->stop();
}

// ---- hiding ----------------------------------------------------------------

void InputPresenter::startDelayHide()
{
    mTimerDelayHide->setInterval(mStatus.mode == SessionStatus::VoiceCommand ? mIntervals.delayHideCommand
                                                                              : mIntervals.delayHideInput);
    mTimerDelayHide->stop();
    mTimerDelayHide->start();
}

void InputPresenter::startCloseViewTimer()
{
    if (!mTimerCloseTranslateView->isActive())
        mTimerCloseTranslateView->start();
}

void InputPresenter::onDelayHide()
{
    qCDebug(lcVoice) << "InputPresenter::onDelayHide()";
    if (mStatus.listening)
        return;
    qCDebug(lcVoice) << "InputPresenter::delayHide()";

    if (mStatus.mode == SessionStatus::VoiceCommand) {
        if (mStatus.active)
            return; // the command still waits for its answer
        if (!mInputView->isOnMouseEnter()) {
            stopStatus();
            mInputView->toHide();
            qCDebug(lcVoice) << "mInputView->toHide() 0004";
        } else if (!mTimerCloseTranslateView->isActive()) {
            qCDebug(lcVoice) << QThread::currentThreadId() << "mTimerCloseTranslateView->start()1";
            mTimerCloseTranslateView->start();
        }
        return;
    }

    stopStatus();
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
        if (status == kViewStatusTranslation
            && (mUserPreferences.isAutoSendMode == 0 || (view->*popup.isEditing)()))
            return; // the translation waits to be sent
        if ((view->*popup.isPointerOver)()) {
            view->setMicStatus(false);
            mTimerCloseTranslateView->start();
            return;
        }
        if (status == kViewStatusMic)
            return;
        (view->*popup.hide)();
    }
}

void InputPresenter::onCloseViewTimeout()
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
    if (!mInputView->isHiddenFocusView() && !clickMode && !mInputView->isFoMouseEnter()) {
        mInputView->toHideFocusView();
        mTimerCloseTranslateView->stop();
        return;
    }
    if (!mInputView->isHiddenNoFocusView() && !clickMode && !mInputView->isNoFoMouseEnter()) {
        mInputView->toHideNoFocusView();
        mTimerCloseTranslateView->stop();
        return;
    }
    if (!mInputView->isViewHidden() && !mInputView->isOnMouseEnter()) {
        mInputView->toHide();
        mTimerCloseTranslateView->stop();
    }
}

// ---- voice commands --------------------------------------------------------

void InputPresenter::runCommandPipeline(QString text)
{
    Q_UNUSED(text)
}

bool InputPresenter::handleCommand(QString text)
{
    Q_UNUSED(text)
    return false;
}

bool InputPresenter::checkLocalCommand(QString text)
{
    Q_UNUSED(text)
    return false;
}

void InputPresenter::handleIntent(SemanticParsingResult result)
{
    Q_UNUSED(result)
}

// ---- selected text ---------------------------------------------------------

void InputPresenter::onHookPaddleWords(int status)
{
    Q_UNUSED(status)
}

void InputPresenter::onHookDoubleClick(int key, int status)
{
    Q_UNUSED(key)
    Q_UNUSED(status)
}

void InputPresenter::onHookClick(int key)
{
    Q_UNUSED(key)
}

void InputPresenter::onHookLongClick(int key, int status)
{
    Q_UNUSED(key)
    Q_UNUSED(status)
}

void InputPresenter::onHookMouseEvent(int key, int status)
{
    Q_UNUSED(key)
    Q_UNUSED(status)
}

void InputPresenter::onClipboardDataChange()
{
}

void InputPresenter::onClipboardPoll()
{
}

void InputPresenter::onToShowTextTranslate()
{
}

void InputPresenter::onToStartTextReading(int pronPerson)
{
    Q_UNUSED(pronPerson)
}

// ---- the presenter's own text translation ----------------------------------

void InputPresenter::onToTextTranslate(QString text)
{
    Q_UNUSED(text)
}

void InputPresenter::onTextTranslateViewChangeLanguage()
{
}

void InputPresenter::baiduTextTranslate(QString url)
{
    Q_UNUSED(url)
}

void InputPresenter::onTextBaiduTranslateFinish(QNetworkReply *reply)
{
    Q_UNUSED(reply)
}

void InputPresenter::uploadTextRecord(TextRecord record)
{
    Q_UNUSED(record)
}

void InputPresenter::onUploadTextRecordResult(QNetworkReply *reply)
{
    Q_UNUSED(reply)
}

void InputPresenter::onToShowReviseSignView(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
}

void InputPresenter::baiduVoiceTranslate(QString text)
{
    Q_UNUSED(text)
}
