/*
 * Runs voice sessions (voice command, dictation, translation) and the selected-text features. It
 * takes key events from the device manager, results and levels from two speech engines, and stored
 * preferences. Most of the work goes to helper objects built in initDatas: VoiceKeys reads the
 * keys, SessionRecogniser drives the engines, SessionLevel the meter, OrderedOutput the ordered
 * output, VoiceCommandRunner the commands, VoiceWindowHider the hiding, and SelectionReader and
 * SelectionTranslator the selection. The presenter and these helpers share mInputView,
 * mUserPreferences and mStatus, and VoiceCommandRunner also gets mSessionSerial. A start method
 * clears the status, starts the guard timer, prepares a popup, starts the engine and begins the
 * session; engine results then post what is shown or typed to mOutput, and onRecFinish ends the
 * session.
 */
#include "voice/InputPresenter.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/PreferencesUtils.h"
#include "app/TextUtils.h"
#include "device/DeviceManager.h"
#include "device/HookManager.h"
#include "platform/WinUtils.h"
#include "server/HttpManager.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"
#include "voice/InputView.h"
#include "voice/MicrophoneGain.h"
#include "voice/OrderedOutput.h"
#include "voice/SelectionReader.h"
#include "voice/SelectionTranslator.h"
#include "voice/SessionLevel.h"
#include "voice/SessionRecogniser.h"
#include "voice/VoiceCommandRunner.h"
#include "voice/VoiceKeys.h"
#include "voice/VoiceWindowHider.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
// Number of level reports counted in mStatus.silenceCount before onRecVolume stops a click-started
// voice command.
constexpr int kSilenceReports = 50;
} // namespace

// mInputView is set before initDatas because the helpers built there are handed the view.
InputPresenter::InputPresenter(InputView *view)
    : mInputView(view)
{
    initDatas();
}

InputPresenter::~InputPresenter() = default;

// Order matters: each helper is built from members made before it, mKeys comes last because its
// Parts need mHider, mLevel and mRecogniser, and setIntervals at the end dereferences every
// helper.
void InputPresenter::initDatas()
{
    // Both callbacks only log; uploadDictation hands them to the HTTP manager.
    mHttpTimeoutFunc = [](QString url) { qCWarning(lcVoice) << "http timeout:" << HttpRequest::loggable(url); };
    mHttpErrorFunc = [](QString url, QNetworkReply::NetworkError error) {
        qCWarning(lcVoice) << "http error:" << error << HttpRequest::loggable(url);
    };

    mHttpManager = HttpManager::getInstance();
    mDeviceManager = DeviceManager::getInstance();
    // Queued, so key handling runs later from the presenter's event loop rather than inside the
    // device manager's emit.
    connect(mDeviceManager, &DeviceManager::signalKeyEvent, this, &InputPresenter::onKeyEvent,
            Qt::QueuedConnection);
    connect(mDeviceManager, &DeviceManager::signalClickListener, this, &InputPresenter::onClickListener);
    connect(mDeviceManager, &DeviceManager::signalLongClickListener, this, &InputPresenter::onLongClickListener);
    connect(mDeviceManager, &DeviceManager::signalDoubleClickListener, this,
            &InputPresenter::onDoubleClickListener);
    connect(mDeviceManager, &DeviceManager::signalForeFinishKeyEvent, this, &InputPresenter::onForceFinshView);
    // The gain helper gets the device-volume interval from the defaults; setIntervals later pushes
    // the same value again.
    mGain = new MicrophoneGain(mDeviceManager, mIntervals.deviceVolume, this);

    mBaiduSpeech = BaiduSpeech::getInstance();
    connect(mBaiduSpeech, &BaiduSpeech::signalBegin, this, &InputPresenter::onRecBegin);
    connect(mBaiduSpeech, &BaiduSpeech::signalResult, this, &InputPresenter::onRecResult);
    connect(mBaiduSpeech, &BaiduSpeech::signalFlushResult, this, &InputPresenter::onRecFlushResult);
    connect(mBaiduSpeech, &BaiduSpeech::signalEnd, this, &InputPresenter::onRecFinish);
    connect(mBaiduSpeech, &BaiduSpeech::signalError, this, &InputPresenter::onRecError);
    connect(mBaiduSpeech, &BaiduSpeech::signalVolume, this, &InputPresenter::onRecVolume);
    // Only this engine's change-volume signal reaches the gain helper; the other engine has no
    // such connection here.
    connect(mBaiduSpeech, &BaiduSpeech::signalChangeVolume, mGain, &MicrophoneGain::onChangeVolume);

    // Both engines feed the same slots, so a slot cannot tell which engine reported.
    mIFlyWebSpeech = IFlyWebSpeech::getInstance();
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalBegin, this, &InputPresenter::onRecBegin);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalFlushResult, this, &InputPresenter::onRecFlushResult);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalResult, this, &InputPresenter::onRecResult);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalEnd, this, &InputPresenter::onRecFinish);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalVolume, this, &InputPresenter::onRecVolume);
    connect(mIFlyWebSpeech, &IFlyWebSpeech::signalError, this, &InputPresenter::onRecError);

    mRecogniser = std::make_unique<SessionRecogniser>(mBaiduSpeech, mIFlyWebSpeech, mUserPreferences);

    mRegeditApps = RegeditManager::getInstance()->getRegeditApp();
    PreferencesUtils *preferences = PreferencesUtils::getInstance();

    connect(preferences, &PreferencesUtils::signalPreferencesChange, this, &InputPresenter::onPreferencesChange);
    mUserPreferences = preferences->getUserPreferences();
    // Puts the recognition language's name on the bar at once, before any preference change
    // arrives.
    setPreferencesView(mUserPreferences);

    // While this timer runs, stopUnlessGuarded turns away the short stops, so a key released early
    // does not stop the session it just started.
    mTimerStartGuard = makeNamedTimer(this, "mTimerStartGuard", mIntervals.startGuard, true);
    mLevel = new SessionLevel(mInputView, mStatus, this);
    mOutput = new OrderedOutput(mHttpManager, this);
    // The command runner gets mSessionSerial and the shared output queue; when a command ends, the
    // windows are hidden after a delay.
    mCommands = new VoiceCommandRunner(mInputView, mUserPreferences, mStatus, mSessionSerial, mOutput, this);
    connect(mCommands, &VoiceCommandRunner::commandEnded, this, &InputPresenter::startDelayHide);
    // The hider calls back into stopStatus when it needs the engine stopped.
    mHider = new VoiceWindowHider(mInputView, mUserPreferences, mStatus, [this] { stopStatus(); }, this);

    mHookManager = HookManager::getInstance();
    mSelection = new SelectionReader(mInputView, mUserPreferences, mDeviceManager, this);
    // The three other reports of the hook need nothing done.
    connect(mHookManager, &HookManager::signalPaddleWords, this,
            [this](int status) { mSelection->onPaddleWords(status); }, Qt::QueuedConnection);
    // Queued like the key events, so selection handling runs after the hook's call returns.
    connect(mHookManager, &HookManager::signalDoubleClickListener, this,
            [this](int key, int status) { mSelection->onDoubleClick(key, status); }, Qt::QueuedConnection);
    mTranslator = new SelectionTranslator(mInputView, mUserPreferences, mOutput, this);

    const VoiceKeys::Parts keyParts{mInputView, mUserPreferences, mStatus, mDeviceManager,
                                    mHider, mLevel, mRecogniser.get()};
    mKeys = new VoiceKeys(*this, keyParts, this);
    // Applies the default delays to every helper; here the argument is mIntervals itself.
    setIntervals(mIntervals);
}

// Stores the delays and hands each group to the helper that uses it; it must only run after
// initDatas, because every helper pointer is dereferenced.
void InputPresenter::setIntervals(const Intervals &intervals)
{
    mIntervals = intervals;
    mTimerStartGuard->setInterval(intervals.startGuard);
    mKeys->setIntervals(intervals.clickCheck, intervals.wrongClick, intervals.singleKeyStop);
    mLevel->setAnimationInterval(intervals.recogningAnimation);
    mHider->setIntervals(intervals.closeView, intervals.delayHideCommand, intervals.delayHideInput);
    mGain->setSyncInterval(intervals.deviceVolume);
    mSelection->setIntervals(intervals.clipboardPoll, intervals.selectionWait);
}

// ---- settings and state ----------------------------------------------------

bool InputPresenter::isSingleKey() const
{
    // Only 1 names the single-key mouse; anything else has two voice keys.
    return mUserPreferences.keyType == 1;
}

// All three must hold: a device manager, a true state and authorisation; otherwise the two-key
// starts return without starting anything.
bool InputPresenter::checkDeviceEnable()
{
    return mDeviceManager && mDeviceManager->state() && mDeviceManager->isAuth();
}

// Translation mode is chosen when the spoken language's text short name differs from the target's
// short name; an unset target falls back to the stored default before the comparison.
bool InputPresenter::isVoiceTranslateMode()
{
    const SpeechLanguage &spoken = speechLanguageAt(mUserPreferences.recognitionLanguage);
    const TranslateLanguage &target = translateLanguageAt(mUserPreferences.voiceTranslateTargetLanguage,
                                                          PreferenceDefaults::voiceTranslateTargetLanguage);
    return spoken.textShortName != target.shortName;
}

// The foreground window's name is looked up in mDirectUIs, and the first match decides by its edit
// flag (1 means an edit field). With no match, a caret with both coordinates above zero counts as
// an edit field, so a caret at (0, 240) does not.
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

// isDelSign reads mUserPreferences, so it shows the new value only once onPreferencesChange has
// taken the broadcast record.
void InputPresenter::setDelSign(int on)
{
    UserPreferences preferences = mUserPreferences;
    preferences.isDelAllSign = on;
    // The store broadcasts the record back, and onPreferencesChange takes it.
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

bool InputPresenter::isSupSingleClick()
{
    return mUserPreferences.isClickMode != 0;
}

// Same route as setDelSign: the store is written and the local copy follows through
// onPreferencesChange.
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
    return mKeys->isVoiceKeyPressing();
}

bool InputPresenter::isTextReadingMode()
{
    return mUserPreferences.textReadingMode != 0;
}

bool InputPresenter::isRecogning()
{
    return mStatus.engineStarted;
}

// A listed window with edit flag 0 counts as a browser; an unlisted window never does, though
// inCurrentEditUI may still treat it as an edit field by its caret.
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

// Stops the hook before starting it again.
void InputPresenter::restartHook()
{
    mHookManager->stopHook();
    mHookManager->startHook();
}

void InputPresenter::setAudioEnable(bool enable)
{
    qCDebug(lcVoice) << "InputPresenter::setAudioEnable:" << enable;
}

// The whole record is replaced, and the bar's language text is refreshed from it.
void InputPresenter::onPreferencesChange(UserPreferences preferences)
{
    mUserPreferences = preferences;
    setPreferencesView(mUserPreferences);
}

void InputPresenter::setPreferencesView(UserPreferences preferences)
{
    // The name comes from the iFly language table at the recognition-language index, not from the
    // speech-language table used by isVoiceTranslateMode.
    mInputView->setTextLanguageText(iflyLanguageAt(preferences.recognitionLanguage).name);
}

void InputPresenter::onLocalIpId(int id)
{
    // This id is sent with each command run, Cantonese conversion, dictation upload and text
    // translation.
    mIpId = id;
}

void InputPresenter::onGetUserCommandWord(QList<CommandWord> words)
{
    // Only the command runner keeps the words.
    mCommands->setCommandWords(words);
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

void InputPresenter::startRecogniserCommand()
{
    // The engine is started for command recognition, with the translation flag worked out from the
    // current preferences.
    mRecogniser->startForCommand(isVoiceTranslateMode());
    recogniserStarted();
}

void InputPresenter::startRecogniserInput()
{
    mRecogniser->startForInput(isVoiceTranslateMode());
    recogniserStarted();
}

// Resets the silence count for the new recording and sets the flag that isRecogning reports.
void InputPresenter::recogniserStarted()
{
    mStatus.silenceCount = 0;
    mStatus.engineStarted = true;
}

// Clears listening and engineStarted but leaves mStatus.active, so a later onRecFinish still
// handles the session, now as no longer listening.
void InputPresenter::stopEngine()
{
    mRecogniser->stop();
    mStatus.listening = false;
    mStatus.engineStarted = false;
}

// ---- starts ----------------------------------------------------------------

void InputPresenter::clearStatus()
{
    // Replaces the whole status with defaults and advances the serial, so closures queued with an
    // older serial, in hideAfterOutput and onRecFinish, do nothing.
    qCDebug(lcVoice) << "InputPresenter::clearStatus()";
    mStatus = SessionStatus();
    ++mSessionSerial;
}

// Sets the fields the result handlers check: active lets results through, and mode picks how each
// is handled.
void InputPresenter::beginSession(SessionStatus::SessionMode mode)
{
    mStatus.active = true;
    mStatus.mode = mode;
    mStatus.listening = true;
    // The level ticks belong to a session; the first tick after it stops them.
    mLevel->startTicks();
}

// In two-key mode this does the full start: device check, guard, hiding both popups and starting
// the engine. In single-key mode the engine is started by startSingleKeyMouseRec and this only
// closes a fixed popup left on its mic page. A failed device check returns before beginSession, so
// no session exists.
void InputPresenter::startVoiceCommand()
{
    qCDebug(lcVoice) << "InputPresenter:startVoiceCommand";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mHider->stop();
        mInputView->setMicStatus(true);
        clearStatus();
        mTimerStartGuard->start();
        if (!mInputView->isHiddenFocusView())
            mInputView->toHideFocusView();
        if (!mInputView->isHiddenNoFocusView())
            mInputView->toHideNoFocusView();
        startRecogniserCommand();
    } else if (!mInputView->isHiddenNoFocusView()
               && mInputView->getCurrentNoFocusViewStatus() == InputView::MicPage) {
        mInputView->toHideNoFocusView();
    }
    mHider->stopCloseViewPoll();
    mInputView->clearContent();
    mResultList.clear();
    beginSession(SessionStatus::VoiceCommand);
    mInputView->setInitVoiceSearchView();
}

// With two keys the caret-following popup is prepared when the caret is in an edit field, the
// fixed popup otherwise; with a single key only the session is begun.
void InputPresenter::startDictation()
{
    qCDebug(lcVoice) << "InputPresenter:startDictation";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mHider->stop();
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
    beginSession(SessionStatus::Dictation);
}

// The caret popup is used only when the screen below the caret can hold it. Example: screen bottom
// 1079 and caret y 900 give room 1079 + 1 - 900 = 180, so a 200-high popup does not fit, and the
// fixed popup is prepared only if the caret popup is hidden. The long stop used to close an old
// popup turns the mic off and stops the guard, so both are switched on again when restarted is
// set.
void InputPresenter::startTranslate()
{
    qCDebug(lcVoice) << "InputPresenter:startTranslate";
    if (!isSingleKey()) {
        if (!checkDeviceEnable())
            return;
        mHider->stop();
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
            const QPoint caret = winUtils->getPosition1();
            const int room = winUtils->getScreenAt(caret).bottom() + 1 - caret.y();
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
    beginSession(SessionStatus::Translate);
}

// The status is cleared, so mStatus.active is false and the engine's results are dropped until a
// start method calls beginSession and sets the mode.
void InputPresenter::startSingleKeyMouseRec()
{
    if (!checkDeviceEnable())
        return;
    mHider->stop();
    mInputView->setMicStatus(true);
    clearStatus();
    mInputView->clearContent();
    mResultList.clear();
    mTimerStartGuard->start();
    if (!mInputView->isViewHidden())
        mInputView->toHide();
    startRecogniserCommand();
}

// Unlike the other starts it does not start the guard timer or touch the popups, and the mic
// status is set before the device check.
void InputPresenter::startEditingTranslate()
{
    mLevel->resetSpeechDetected();
    mInputView->setMicStatus(true);
    if (!checkDeviceEnable())
        return;
    mHider->stop();
    clearStatus();
    mResultList.clear();
    mRecogniser->startRelayForInput();
    recogniserStarted();
    beginSession(SessionStatus::Translate);
}

// ---- stops -----------------------------------------------------------------

bool InputPresenter::stopUnlessGuarded(const char *operation)
{
    // Returns false and leaves the engine running while the guard runs, so a release during the
    // guard interval keeps recording.
    qCDebug(lcVoice) << operation << mTimerStartGuard->isActive();
    if (mTimerStartGuard->isActive())
        return false;
    stopEngine();
    return true;
}

void InputPresenter::stopVoiceCommand()
{
    // The mic status is left as it is; callers such as onRecVolume set it themselves.
    stopUnlessGuarded("InputPresenter::stopVoiceCommand():");
}

void InputPresenter::stopDictation()
{
    if (stopUnlessGuarded("InputPresenter::stopDictation():"))
        mInputView->setMicStatus(false);
}

void InputPresenter::stopTranslate()
{
    if (stopUnlessGuarded("InputPresenter::stopTranslate():"))
        mInputView->setMicStatus(false);
}

// Long stops ignore the guard: they stop it, then the engine.
void InputPresenter::stopLongVoiceCommand()
{
    mTimerStartGuard->stop();
    stopEngine();
}

void InputPresenter::stopLongDictation()
{
    stopLongVoiceCommand();
    mInputView->setMicStatus(false);
}

// Translation stops exactly as dictation does.
void InputPresenter::stopLongTranslate()
{
    stopLongDictation();
}

void InputPresenter::stopStatus()
{
    // The meter is muted even with no active session; the guard and engine are stopped only for an
    // active one.
    mInputView->setMuteVolume();
    if (!mStatus.active)
        return;
    mTimerStartGuard->stop();
    stopEngine();
}

// ---- keys ------------------------------------------------------------------

void InputPresenter::onKeyEvent(int key, int status)
{
    mKeys->onKeyEvent(key, status);
}

void InputPresenter::onClickListener(int key)
{
    Q_UNUSED(key)
}

void InputPresenter::onLongClickListener(int key, int status)
{
    mKeys->onLongClick(key, status);
}

void InputPresenter::onDoubleClickListener(int key, int status)
{
    mKeys->onDoubleClick(key, status);
}

void InputPresenter::onForceFinshView(int key, int status)
{
    // Only a press (non-zero status) of key 1 or 2 force-finishes; releases and other keys are
    // ignored.
    if (status == 0 || (key != 1 && key != 2)) // FORCE_FINISH_KEYS
        return;
    mInputView->forceFinish();
    mHider->stopCloseViewPoll();
}

// ---- results ---------------------------------------------------------------

QString InputPresenter::joinedResults() const
{
    // Sentences are joined with no separator.
    return mResultList.join(QString());
}

QString InputPresenter::withMarksAsSet(const QString &text) const
{
    // Spoken marks are removed only when the delete-all-marks preference is non-zero.
    return mUserPreferences.isDelAllSign != 0 ? TextUtils::withoutSpokenMarks(text) : text;
}

bool InputPresenter::isCantoneseTraditionalTarget() const
{
    // Chosen by the target language's name containing that literal, with the stored default used
    // for an unset target.
    return translateLanguageAt(mUserPreferences.voiceTranslateTargetLanguage,
                               PreferenceDefaults::voiceTranslateTargetLanguage)
        .name.contains(QStringLiteral("粤语繁体"));
}

// The session's state follows each event at once; what it shows and types,
// and the end of the session, go through mOutput, behind a conversion that
// still waits for its answer.
void InputPresenter::onRecBegin()
{
    // Posted, so the typed-text record is forgotten only after the output queued before this begin
    // has run.
    mOutput->post([this] { mTyped.forget(); });
}

// isGetResult is set so that onRecFinish ends the session normally. Translation and command modes
// show the finished sentences plus this partial, while dictation types only the partial.
void InputPresenter::onRecFlushResult(QString result)
{
    qCDebug(lcVoice) << "InputPresenter::onRecFlushResult: length" << result.size();
    if (!mStatus.active)
        return;
    mStatus.isGetResult = true;
    switch (mStatus.mode) {
    case SessionStatus::Dictation: {
        if (isCantoneseTraditionalTarget())
            return; // only whole sentences are converted and typed
        const QString partial = withMarksAsSet(result);
        mOutput->post([this, partial] { sendOutput(partial); });
        break;
    }
    case SessionStatus::Translate:
        setTranslateSourceText(withMarksAsSet(joinedResults() + result));
        break;
    case SessionStatus::VoiceCommand:
        showCommandWords(joinedResults() + result);
        break;
    }
}

void InputPresenter::onRecResult(QString result)
{
    qCDebug(lcVoice) << "InputPresenter::onRecResult length" << result.size();
    if (!mStatus.active)
        return;
    mStatus.isGetResult = true;
    qCDebug(lcVoice) << "mStatus.isGetResult == true :" << mStatus.isGetResult;
    // Every final sentence is kept for the flush handler, onRecFinish and the command text.
    mResultList.append(result);
    switch (mStatus.mode) {
    case SessionStatus::Dictation:
        typeDictatedSentence(result);
        break;
    case SessionStatus::Translate:
        // Inserted into a popup being edited, the sentence is done with.
        if (setTranslateSourceText(withMarksAsSet(joinedResults()))) {
            mResultList.clear();
            mOutput->post([this] { mTyped.forget(); });
        }
        break;
    case SessionStatus::VoiceCommand:
        showCommandWords(joinedResults());
        break;
    }
}

void InputPresenter::showCommandWords(const QString &words)
{
    // Posted, so the words appear after any output queued before them.
    mOutput->post([this, words] { mInputView->setContent(words); });
}

// A failed conversion types the user's words as recognised rather than losing them.
void InputPresenter::typeDictatedSentence(const QString &result)
{
    // Marks are removed before conversion, so the converted text and its fallback agree.
    const QString text = withMarksAsSet(result);
    const auto type = [this](const QString &sentence) {
        sendOutput(sentence);
        mTyped.forget();
    };
    // Only non-empty text goes to conversion; the converted text is typed, or the original when
    // the answer is empty.
    if (isCantoneseTraditionalTarget() && !text.isEmpty())
        mOutput->postConversion(mIpId, translateSourceCode(mUserPreferences.voiceTranslateSourceLanguage), text,
                                [type, text](const QString &converted) {
                                    type(converted.isEmpty() ? text : converted);
                                });
    else
        mOutput->post([type, text] { type(text); });
}

// True when the text goes into a popup being edited.
bool InputPresenter::setTranslateSourceText(const QString &text)
{
    // Editing is read now, not when the posted closure runs, so the text is routed by the popup
    // state at the time of the result.
    const bool editing = mInputView->isFoOnEditing() || mInputView->isNoFoOnEditing();
    mOutput->post([this, text, editing] {
        if (editing)
            mInputView->insertVoiceTranslateOnEditingSourceText(restoreContent(text));
        else
            mInputView->setVoiceTranslateSourceText(text);
    });
    return editing;
}

void InputPresenter::sendOutput(QString word)
{
    // mTyped keeps what was typed, which restoreContent and forget later act on.
    mTyped.type(word);
}

QString InputPresenter::restoreContent(QString content)
{
    return mTyped.restore(content);
}

void InputPresenter::onRecFinish()
{
    qCDebug(lcVoice) << "InputPresenter::onRecFinish(): " << mStatus.active;
    // Ends after a stop, an earlier end or before any beginSession are ignored.
    if (!mStatus.active)
        return;
    // The meter is set to zero before anything else.
    mInputView->changeVolume(0);
    // Without a result, an end that comes while still listening is ignored; one after a stop ends
    // the session and schedules hiding.
    if (!mStatus.isGetResult) {
        if (mStatus.listening)
            return; // still recording: the end of an empty utterance is ignored
        qCDebug(lcVoice) << "##################1";
        mStatus.active = false;
        hideAfterOutput();
        return;
    }
    mStatus.listening = false;
    mInputView->setMicStatus(false);
    const QString text = joinedResults();
    switch (mStatus.mode) {
    case SessionStatus::VoiceCommand: {
        // The serial is captured so a command whose session was replaced before the queue reached
        // it is not run. The session stays active here, and hiding follows the runner's
        // commandEnded.
        const quint64 session = mSessionSerial;
        mOutput->post([this, session, text] {
            if (session == mSessionSerial)
                mCommands->run(text, mIpId);
        });
        break;
    }
    case SessionStatus::Dictation:
        // Uploaded even when a new session has begun meanwhile.
        mOutput->post([this, text] { uploadDictation(text); });
        qCDebug(lcVoice) << "##################6";
        mStatus.active = false;
        hideAfterOutput();
        break;
    case SessionStatus::Translate:
        qCDebug(lcVoice) << "##################7";
        mStatus.active = false;
        hideAfterOutput();
        break;
    }
}

// The windows of a session that has been replaced belong to the new one.
void InputPresenter::hideAfterOutput()
{
    // The delayed hide runs only if no new session has started by the time the queue reaches it.
    const quint64 session = mSessionSerial;
    mOutput->post([this, session] {
        if (session == mSessionSerial)
            startDelayHide();
    });
}

void InputPresenter::uploadDictation(const QString &text)
{
    // The shared record is filled again each time; type 3 marks a dictation upload, and the result
    // callback ignores success.
    mTextRecord.ip = mIpId;
    mTextRecord.from = QString();
    mTextRecord.to = QString();
    mTextRecord.src = text;
    mTextRecord.dst = QString();
    mTextRecord.type = 3;
    mHttpManager->uploadRecoed(mTextRecord, [](bool) {}, mHttpTimeoutFunc, mHttpErrorFunc);
}

void InputPresenter::onRecError(int code, QString msg)
{
    qCWarning(lcVoice) << "onRecError:" << code << ", msg:" << TextUtils::logExcerpt(msg);
    // The mic is shown off first; a guarded stop may then still leave the engine running, and
    // hiding is scheduled either way.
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
    hideAfterOutput();
}

void InputPresenter::stopRecogningAnimation()
{
    mLevel->stopRecogningAnimation();
}

// ---- level and gain --------------------------------------------------------

void InputPresenter::onRecVolume(int volume)
{
    // The level helper gets the level with the two-key and translation flags.
    mLevel->onLevel(volume, !isSingleKey(), isVoiceTranslateMode());
    // Acts only when the silence count has reached the limit, the last press was a click, and the
    // pointer is over neither popup nor the bar while the fixed popup is not being edited; only a
    // voice command is stopped, and the count restarts in every mode, so the check can fire again
    // after another 50 reports.
    if (mStatus.silenceCount >= kSilenceReports && mKeys->lastPressWasClick()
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
    // Each tick goes to the level helper, which keeps the meter animation.
    mLevel->onTick();
}

int InputPresenter::getCurVolume()
{
    // The reading comes from the gain helper.
    return mGain->deviceVolume();
}

void InputPresenter::clearAnimationStatus()
{
    mLevel->clearAnimationStatus();
}

// ---- hiding ----------------------------------------------------------------

void InputPresenter::startDelayHide()
{
    // Hiding and its timers belong to the hider; these methods only pass the calls on.
    mHider->startDelayHide();
}

void InputPresenter::startCloseViewTimer()
{
    mHider->startCloseViewTimer();
}

void InputPresenter::onDelayHide()
{
    mHider->onDelayHide();
}

// ---- voice commands --------------------------------------------------------

bool InputPresenter::handleCommand(QString text)
{
    // Command matching and intent handling belong to the command runner.
    return mCommands->handleCommand(text);
}

bool InputPresenter::checkLocalCommand(QString text)
{
    return mCommands->checkLocalCommand(text);
}

void InputPresenter::handleIntent(SemanticParsingResult result)
{
    mCommands->handleIntent(result);
}

// ---- selected text ---------------------------------------------------------

void InputPresenter::onClipboardDataChange()
{
    // Clipboard changes, the text translation window and reading aloud are handled by the
    // selection reader.
    mSelection->onClipboardDataChange();
}

void InputPresenter::onToShowTextTranslate()
{
    mSelection->showInTextTranslation();
}

void InputPresenter::onToStartTextReading(int pronPerson)
{
    mSelection->readAloud(pronPerson);
}

// ---- the presenter's own text translation ----------------------------------

void InputPresenter::onToTextTranslate(QString text)
{
    // Typed text is translated with a zero delay, while a language change translates the current
    // selection and passes the selection-wait interval.
    mTranslator->translate(text, mIpId, 0);
}

void InputPresenter::onTextTranslateViewChangeLanguage()
{
    mTranslator->translate(mSelection->selectedText(), mIpId, mIntervals.selectionWait);
}

void InputPresenter::baiduTextTranslate(QString url)
{
    mTranslator->sendRequest(url);
}

void InputPresenter::onTextBaiduTranslateFinish(QByteArray body)
{
    mTranslator->onTranslateAnswer(body);
}

void InputPresenter::uploadTextRecord(TextRecord record)
{
    mTranslator->uploadTextRecord(record);
}

void InputPresenter::onUploadTextRecordResult(bool ok)
{
    // A static call, not one on mTranslator.
    SelectionTranslator::onUploadFinished(ok);
}

void InputPresenter::onToShowReviseSignView(int x, int y)
{
    const QString selected = mSelection->selectedText();
    // The revise-sign view is shown only when there is selected text.
    if (selected.isEmpty())
        return;
    qCDebug(lcVoice) << "onToShowReviseSignView:" << x << y;
    mInputView->setReviseSignViewText(x, y, selected);
}

void InputPresenter::baiduVoiceTranslate(QString text)
{
    Q_UNUSED(text)
}
