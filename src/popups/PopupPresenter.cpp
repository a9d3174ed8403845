/*
 * Handles translation for a shared popup: translate() stores the source text and restarts a
 * quiet-time timer, sendRequest numbers the request that leaves, and each answer acts only if it
 * still carries the acting number. Results can take a second pass into traditional script before
 * finishRequest marks them done. hideView and waitingHide decide over the view's PopupHideState
 * when the popup hides and when outputResult types the result. mActingRequest, mIsTranslateFinish,
 * mIsWaitingToHide and mSession are the state these paths share. Preference changes and the
 * recogniser's volume reach the view through slots.
 */
#include "PopupPresenter.h"

#include "PopupViewAdapter.h"
#include "app/Constants.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/PreferencesUtils.h"
#include "app/TextUtils.h"
#include "platform/WinUtils.h"
#include "server/HttpManager.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"
#include "voice/OrderedOutput.h"

#include <QMetaEnum>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {

// Not const and shared by every presenter, because setTranslateDelayForTest rewrites it;
// translate() restarts the timer with the value current at that call.
int translateDelayMs = 1000;
// Caps the meter level: a volume of 20 from a recogniser is stored as 12.
constexpr int kMaxVolume = 12;
constexpr int kWaitingHideMs = 1000;
constexpr int kResultPage = 1;

// Each mark is removed wherever it occurs; the marks are UTF-8 literals, so full-width marks such
// as "。" convert to the right character.
void removeMarks(QString *text, std::initializer_list<const char *> marks)
{
    for (const char *mark : marks)
        text->remove(QString::fromUtf8(mark));
}

int speechRow(const UserPreferences &p)
{
    return checkedSpeechLanguageRow(p.voiceTranslateSourceLanguage,
                                    PreferenceDefaults::voiceTranslateSourceLanguage);
}

const TranslateLanguage &targetLanguage(const UserPreferences &p)
{
    return translateLanguageAt(p.voiceTranslateTargetLanguage, PreferenceDefaults::voiceTranslateTargetLanguage);
}

} // namespace

PopupPresenter::PopupPresenter(PopupPresenterView *view, const Twin &twin)
    : mView(view)
    , mTwin(twin)
{
    initDatas();
}

PopupPresenter::~PopupPresenter() = default;

// The preferences are read and pushed to the view before the change signal is connected, so the
// view shows the names and menu marks from the start; mView must already be set, which the
// constructor's initialisers ensure.
void PopupPresenter::initDatas()
{
    mIsWaitingToHide = false;
    mIpId = 0;
    mIsTranslateFinish = true;
    mVolume = 0;
    mUserPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    qCDebug(lcPopups).nospace() << mTwin.name << "->getUserPreferences";
    onChangePreferences(mUserPreferences);
    connect(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange, this,
            &PopupPresenter::onChangePreferences);

    connect(BaiduSpeech::getInstance(), &BaiduSpeech::signalVolume, this, &PopupPresenter::onRecVolume);
    connect(IFlyWebSpeech::getInstance(), &IFlyWebSpeech::signalVolume, this, &PopupPresenter::onRecVolume);

    // Runs while the popup shows (setViewShown): a hidden popup steps no meter.
    mTimerVolume = makeNamedTimer(this, "mTimerVolume", mView->getVolumeSample(), false);
    connect(mTimerVolume, &QTimer::timeout, this, &PopupPresenter::onUpdateVolume);

    mTimerTranslate = makeNamedTimer(this, "mTimerTranslate", translateDelayMs, true);
    connect(mTimerTranslate, &QTimer::timeout, this, &PopupPresenter::sendRequest);

    // Runs the traditional-script conversions that runsTraditionalPass asks for.
    mConversion = new OrderedOutput(HttpManager::getInstance(), this);
}

// Assigned first because isVoiceTranslateMode and the name lookups below read mUserPreferences,
// not the argument.
void PopupPresenter::onChangePreferences(UserPreferences preferences)
{
    mUserPreferences = preferences;
    const int src = speechRow(preferences);
    const TranslateLanguage &dst = targetLanguage(preferences);
    if (isVoiceTranslateMode()) {
        mView->setTranslateTextSourceLanguageName(iflyLanguageAt(src).shortName);
        mView->setTranslateTextTargetLanguageName(dst.shortName);
        mView->setInitTranslateSrcLanguage(iflyLanguageAt(src).shortName);
        mView->setInitTranslateDstLanguage(dst.shortName);
    } else {
        // In dictation only one name shows: source row 2 shows "四川话", and any other row shows the
        // target language's full name.
        mView->setDictationTextLanguageName(src == 2 ? QStringLiteral("四川话") : dst.name);
    }
    mView->changeMenuEnterStatus(preferences.isEnterSend);
    mView->changeMenuSpaceStatus(preferences.isSpaceSend);
    mView->changeMenuAutoSendStatus(preferences.isAutoSendMode);
}

// An empty text changes nothing, not even the hint. Each call restarts the quiet time, so only the
// last of several quick texts is sent: texts at 0, 400 and 900 ms give one request at 1900 ms.
void PopupPresenter::translate(QString text)
{
    if (text.isEmpty())
        return;
    mView->setTranslateStatus(1);
    mIsTranslateFinish = false;
    mSourceText = text;
    // A request still out was made for an older text: its answer must not act.
    mActingRequest = 0;
    mTimerTranslate->start(translateDelayMs);
}

// An inactive timer means no text is waiting (none came, or its request is already out), so
// nothing is sent twice.
void PopupPresenter::translateNow()
{
    if (!mTimerTranslate->isActive())
        return;
    mTimerTranslate->stop();
    sendRequest();
}

void PopupPresenter::setTranslateDelayForTest(int milliseconds)
{
    translateDelayMs = milliseconds;
}

void PopupPresenter::sendRequest()
{
    if (mTwin.logRequest)
        qCDebug(lcPopups) << "translate: length" << mSourceText.size();
    // Numbering starts at 1, which leaves 0 free to mean "no request acts".
    const quint64 request = ++mRequestCount;
    mActingRequest = request;
    // The answers can arrive after the presenter is gone; the guarded pointer turns them into
    // nothing then.
    QPointer<PopupPresenter> self(this);
    HttpManager::getInstance()->baiduTranslate(
        mIpId, translateSourceCode(speechRow(mUserPreferences)), targetLanguage(mUserPreferences).code, mSourceText,
        [self, request](bool ok, BaiduTranslateMessage message) {
            if (self)
                self->onTranslateResult(request, ok, message);
        },
        [self, request](QString) {
            if (self)
                self->onTranslateFailed(request, QStringLiteral("百度翻译请求超时!"));
        },
        [self, request](QString, QNetworkReply::NetworkError error) {
            if (self) {
                // The error's enum name goes into the log line, for example "百度翻译请求错误:" followed
                // by the QNetworkReply error key.
                const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
                self->onTranslateFailed(request, QStringLiteral("百度翻译请求错误:") + QLatin1String(name));
            }
        });
}

void PopupPresenter::onTranslateResult(quint64 request, bool ok, const BaiduTranslateMessage &message)
{
    if (request != mActingRequest) {
        qCDebug(lcPopups) << mTwin.name << "dropped the answer of an earlier request" << request;
        return;
    }
    // A failed answer leaves no result, so a waiting hide that follows types nothing.
    if (!ok) {
        qCDebug(lcPopups) << mTwin.name << "translation failed, error code"
                          << TextUtils::logExcerpt(message.error_code);
        if (!mView->IsHidden())
            mView->setTranslateStatus(2);
        mTranslateResult.clear();
        finishRequest();
        return;
    }
    mTranslateResult = joinedDst(message);
    const bool shown = !mView->IsHidden();
    // A popup that hid on a send waits for this result to type it: the result
    // must be what a shown popup would have typed, second pass included.
    const bool sentWhileHidden = !shown && mIsWaitingToHide;
    // A hidden popup that is not waiting to type still stores the joined result, but it gets no
    // mark removal and no second pass.
    if ((shown || sentWhileHidden) && !mSourceText.isEmpty()) {
        if (mTranslateResult.isEmpty()) {
            if (shown)
                mView->setTranslateStatus(2);
        } else {
            if (shown)
                mView->setTranslateStatus(0);
            if (mUserPreferences.isDelAllSign)
                removeMarks(&mTranslateResult, {"。", ".", "!", "！", "？", "?", ",", "，"});
            // Returns without finishRequest: mIsTranslateFinish stays false and mActingRequest
            // keeps this number until onTraditionalPass, so a hide waits for the converted text.
            if (runsTraditionalPass()) {
                // The request stands until the conversion answers.
                mConversion->postConversion(mIpId, translateSourceCode(speechRow(mUserPreferences)), mTranslateResult,
                                            [this, request](const QString &converted) {
                                                onTraditionalPass(request, converted);
                                            });
                return;
            }
            if (shown)
                mView->setVoiceTranslateTargetText(mTranslateResult);
        }
    }
    finishRequest();
}

void PopupPresenter::onTraditionalPass(quint64 request, const QString &converted)
{
    // A newer text or the end of the session may have come in meanwhile.
    if (request != mActingRequest) {
        qCDebug(lcPopups) << mTwin.name << "dropped a traditional pass overtaken by" << mActingRequest;
        return;
    }
    // What is shown is what gets typed; a failed pass keeps the first one.
    if (!converted.isEmpty())
        mTranslateResult = converted;
    else
        qCDebug(lcPopups) << mTwin.name << "traditional pass gave nothing, first pass kept";
    if (!mView->IsHidden())
        mView->setVoiceTranslateTargetText(mTranslateResult);
    finishRequest();
}

// A time-out and a network error for the same request can both call here; the first one clears
// mActingRequest, so the second is dropped.
void PopupPresenter::onTranslateFailed(quint64 request, const QString &what)
{
    // Also drops the cancellation error that follows a handled time-out.
    if (request != mActingRequest)
        return;
    qCDebug(lcPopups).noquote() << what;
    if (!mView->IsHidden())
        mView->setTranslateStatus(2);
    else if (mTwin.failureWhileHiddenClears)
        mView->setTranslateStatus(0);
    mTranslateResult.clear();
    finishRequest();
}

// Ends the wait of hideView: once the popup has chosen to wait for this answer, the view's waiting
// hide takes over now that the result stands.
void PopupPresenter::finishRequest()
{
    mActingRequest = 0;
    mIsTranslateFinish = true;
    if (mIsWaitingToHide)
        mView->toWaitingHide();
}

// One twin converts for any target whose name contains "繁体"; the other converts only when the
// checked target row is 3.
bool PopupPresenter::runsTraditionalPass() const
{
    if (mTwin.traditionalPassOnAnyRow)
        return targetLanguage(mUserPreferences).name.contains(QStringLiteral("繁体"));
    return checkedTranslateLanguageRow(mUserPreferences.voiceTranslateTargetLanguage,
                                       PreferenceDefaults::voiceTranslateTargetLanguage) == 3;
}

// Types the result into the focused window and empties it, so a second call has no text left to
// type.
void PopupPresenter::outputResult()
{
    if (mTwin.logOutput)
        qCDebug(lcPopups).nospace() << mTwin.name << "::outputResult(): length " << mTranslateResult.size();
    // This set leaves "." in, so a decimal like "3.5" typed here keeps its dot unless the result
    // step already removed it.
    if (mUserPreferences.isDelAllSign)
        removeMarks(&mTranslateResult, {"。", "？", "?", ",", "，", "!", "！"});
    WinUtils::getInstance()->sendInput(mTranslateResult);
    mTranslateResult.clear();
    mView->clearText();
}

bool PopupPresenter::isTranslateFinish() const
{
    return mIsTranslateFinish;
}

// Stopping the timer and zeroing mActingRequest drops both a text still in its quiet time and any
// answer still out; setting the finished flag keeps hideView from waiting on them.
void PopupPresenter::clearTranslateResult()
{
    mIsTranslateFinish = true;
    mSourceText.clear();
    mTranslateResult.clear();
    mTimerTranslate->stop();
    mActingRequest = 0;
}

void PopupPresenter::setWaitingToHideStatus(bool waiting)
{
    mIsWaitingToHide = waiting;
}

void PopupPresenter::startSession()
{
    mIsWaitingToHide = false;
    ++mSession;
}

// Example: result page, request out, send pressed. The popup waits to hide and hides its window at
// once, and finishRequest later hands over to the waiting hide, which types the result. The same
// case with no send and auto-send off, reached through dismissView, skips the wait, hides and
// types nothing.
void PopupPresenter::hideView()
{
    const PopupHideState state = mView->hideState();
    if (state.playing)
        return; // the reading's end runs the waiting hide
    const bool resultPage = state.page == kResultPage;
    // A press elsewhere types only with auto-send: otherwise no answer is waited for.
    const bool dismissedUnsent = mDismissing && !state.sendPressed && !isAutoSendMode();
    if (resultPage && !mIsTranslateFinish && !dismissedUnsent) {
        // The translation's arrival runs the waiting hide; the texts stay for it.
        mIsWaitingToHide = true;
        if (state.sendPressed) {
            mView->leaveEditing();
            mView->hideWindow();
        }
        return;
    }
    // Click mode on the result page keeps the result for a later send; a dismissal or a send
    // already asked for goes on to hide.
    if (resultPage && mTwin.clickModeHoldsForSend && isSupSingleClick() && !mDismissing && !state.sendPressed) {
        mView->toWaitingHide();
        return;
    }
    mView->hideWindow();
    qCDebug(lcPopups).nospace() << mTwin.name << " hides: page " << state.page << ", editing " << state.editing
                                << ", auto-send " << isAutoSendMode() << ", send asked " << state.sendPressed;
    // From any page: a translation recognised while the voice stayed too soft
    // to turn to the result page is still the user's.
    if (state.sendPressed || (!state.editing && isAutoSendMode()))
        outputResult();
    endSession();
}

// mDismissing is true only while toHide runs, so only a hideView reached from inside that call
// counts as a dismissal.
void PopupPresenter::dismissView()
{
    mDismissing = true;
    mView->toHide();
    mDismissing = false;
}

void PopupPresenter::waitingHide()
{
    if (mView->hideState().sendPressed) {
        qCDebug(lcPopups).nospace() << mTwin.name << " types the translation it waited for";
        outputResult();
        endSession();
        return;
    }
    // One timer per waiting hide, each checking once; named so tests can fire it.
    QTimer *check = makeNamedTimer(this, "mTimerWaitingHide", kWaitingHideMs, true);
    const int session = mSession;
    connect(check, &QTimer::timeout, this, [this, check, session] {
        check->deleteLater();
        // A later show started another session: this check was for the last one.
        if (session != mSession)
            return;
        const PopupHideState state = mView->hideState();
        // A pointer over the popup, an edit, or auto-send being off leaves the popup shown, and
        // this check does not repeat.
        if (state.pointerOver || state.editing || !isAutoSendMode())
            return;
        mView->hideWindow();
        if (state.page == kResultPage) {
            qCDebug(lcPopups).nospace() << mTwin.name << " types the translation a second after the hide";
            outputResult();
        }
        endSession();
    });
    check->start();
}

// Example: result page, not editing, auto-send off gives false, so a pointer that leaves does not
// start the hide; any other page gives true.
bool PopupPresenter::pointerAwayCounts(int page, bool editing) const
{
    return page != kResultPage || (!editing && isAutoSendMode());
}

// The view is reset before the presenter's texts, so nothing of this session stays on the page for
// the next one.
void PopupPresenter::endSession()
{
    mView->leaveEditing();
    mView->clearText();
    clearTranslateResult();
}

void PopupPresenter::setCurrentIpId(int id)
{
    mIpId = id;
}

int PopupPresenter::getVolume() const
{
    return mVolume;
}

bool PopupPresenter::isAutoSendMode() const
{
    return mUserPreferences.isAutoSendMode != 0;
}

bool PopupPresenter::isEnterKeySend() const
{
    return mUserPreferences.isEnterSend != 0;
}

bool PopupPresenter::isSpaceKeySend() const
{
    return mUserPreferences.isSpaceSend != 0;
}

bool PopupPresenter::isDelSign() const
{
    return mUserPreferences.isDelAllSign != 0;
}

bool PopupPresenter::isSupSingleClick() const
{
    return mUserPreferences.isClickMode != 0;
}

void PopupPresenter::setAutoSendMode(int on)
{
    mUserPreferences.isAutoSendMode = on;
    storePreferences();
}

void PopupPresenter::setEnterMode(int on)
{
    if (mTwin.logEnterMode)
        qCDebug(lcPopups) << "mUserPreferences.isEnterSend = " << mUserPreferences.isEnterSend;
    mUserPreferences.isEnterSend = on;
    if (mTwin.logEnterMode)
        qCDebug(lcPopups) << "mUserPreferences.isEnterSend = " << mUserPreferences.isEnterSend;
    storePreferences();
}

void PopupPresenter::setSpaceMode(int on)
{
    mUserPreferences.isSpaceSend = on;
    storePreferences();
}

void PopupPresenter::setDelSign(int on)
{
    mUserPreferences.isDelAllSign = on;
    storePreferences();
}

void PopupPresenter::setSupSingleClick(int on)
{
    mUserPreferences.isClickMode = on;
    storePreferences();
}

void PopupPresenter::storePreferences()
{
    // A copy: the change signal replaces mUserPreferences while the store runs.
    const UserPreferences preferences = mUserPreferences;
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

bool PopupPresenter::isSingleKeyMouse() const
{
    return mUserPreferences.keyType == 1;
}

// Reads the raw target row without checking it; rows 0 through 4 count as supported.
bool PopupPresenter::isSupportFollowSpeak() const
{
    const int dst = mUserPreferences.voiceTranslateTargetLanguage;
    const bool supported = dst >= 0 && dst <= 4;
    if (mTwin.logFollowSpeak)
        qCDebug(lcPopups) << (supported ? "==isSupportFollowSpeak" : "==!isSupportFollowSpeak");
    return supported;
}

// Voice translation means the recognised language's text short name differs from the target's;
// equal names mean plain dictation.
bool PopupPresenter::isVoiceTranslateMode() const
{
    const int spoken = checkedSpeechLanguageRow(mUserPreferences.recognitionLanguage,
                                                PreferenceDefaults::recognitionLanguage);
    return speech_languages[spoken].textShortName != targetLanguage(mUserPreferences).shortName;
}

void PopupPresenter::setAudioEnable(bool enable)
{
    qCDebug(lcPopups).nospace() << mTwin.name << "::setAudioEnable:" << enable;
}

void PopupPresenter::selectAllAndCopy()
{
    WinUtils::getInstance()->selectAll();
    WinUtils::getInstance()->copyContent();
}

void PopupPresenter::copyContent()
{
    WinUtils::getInstance()->copyContent();
}

// Only the upper bound is applied; values below 12 are stored as given.
void PopupPresenter::onRecVolume(int value)
{
    mVolume = value < kMaxVolume ? value : kMaxVolume;
}

// The meter timer starts only if it is not already running, so showing twice does not restart its
// interval.
void PopupPresenter::setViewShown(bool shown)
{
    if (!shown)
        mTimerVolume->stop();
    else if (!mTimerVolume->isActive())
        mTimerVolume->start();
}

void PopupPresenter::onUpdateVolume()
{
    mView->onUpdateVolume();
}
