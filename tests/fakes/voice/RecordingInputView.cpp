#include "voice/RecordingInputView.h"

#include "voice/InputPresenter.h"

bool RecordingInputView::isQuery(const QString &name)
{
    static const QSet<QString> queries{
        "isViewHidden", "getVolumeSample", "isOnMouseEnter", "getCurrentFocusViewStatus", "isHiddenFocusView",
        "getCurrentFoViewHeight", "isFoOnEditing", "isFoMouseEnter", "isFoPlaying", "getCurrentNoFocusViewStatus",
        "isHiddenNoFocusView", "isNoFoOnEditing", "isNoFoMouseEnter", "isNoFoPlaying", "isHiddenTextTranslateView",
        "getTextTranslateSourceText", "isVoiceTranslateTextNull", "isHiddenPaddleWordsView", "isShowPaddlewordsView",
        "isPaddleWords", "isHiddenChangeSearchLanguageView", "isHiddenChangeTranLanguageView",
        "isHiddenChangeTranMoreLanguageView", "isFocusOnMouseEnter", "isNoFocusOnMouseEnter"};
    return queries.contains(name);
}

QStringList RecordingInputView::calls() const
{
    return mRecorder.texts();
}

QStringList RecordingInputView::actions(const QStringList &without) const
{
    return actionsOf(mRecorder.calls(), without);
}

QStringList RecordingInputView::takeActions(const QStringList &without)
{
    const QList<CallRecorder::Call> all = mRecorder.calls();
    const QList<CallRecorder::Call> fresh = all.mid(mTaken);
    mTaken = all.size();
    return actionsOf(fresh, without);
}

QStringList RecordingInputView::actionsOf(const QList<CallRecorder::Call> &calls, const QStringList &without)
{
    QStringList out;
    for (const CallRecorder::Call &call : calls) {
        if (!isQuery(call.operation) && !without.contains(call.operation))
            out << call.text();
    }
    return out;
}

void RecordingInputView::hideBar()
{
    if (mPresenter)
        mPresenter->clearAnimationStatus();
    if (followCalls && !pointerOverBar)
        barHidden = true;
    if (mPresenter)
        mPresenter->setAudioEnable(false);
}

void RecordingInputView::hideFocus()
{
    if (mPresenter)
        mPresenter->clearAnimationStatus();
    if (followCalls)
        focusHidden = true;
}

void RecordingInputView::hideNoFocus()
{
    if (mPresenter)
        mPresenter->clearAnimationStatus();
    if (followCalls)
        noFocusHidden = true;
}

// A prepared popup first hides the bar and the other popup, as the bar does.
void RecordingInputView::prepareFocus(int page)
{
    if (!followCalls)
        return;
    if (!barHidden)
        hideBar();
    if (!noFocusHidden)
        hideNoFocus();
    focusHidden = false;
    focusPage = page;
    if (mPresenter)
        mPresenter->restartHook();
}

void RecordingInputView::prepareNoFocus(int page)
{
    if (!followCalls)
        return;
    if (!barHidden)
        hideBar();
    if (!focusHidden)
        hideFocus();
    noFocusHidden = false;
    noFocusPage = page;
    if (mPresenter)
        mPresenter->restartHook();
}

// ---- bar -------------------------------------------------------------------

void RecordingInputView::toHide()
{
    mRecorder.record("toHide");
    hideBar();
}

void RecordingInputView::toShow()
{
    mRecorder.record("toShow");
    if (followCalls)
        barHidden = false;
}

bool RecordingInputView::isViewHidden()
{
    mRecorder.record("isViewHidden");
    return barHidden;
}

void RecordingInputView::forceFinish()
{
    mRecorder.record("forceFinish");
}

void RecordingInputView::changeVolume(int level)
{
    mRecorder.record("changeVolume", level);
}

void RecordingInputView::setContent(QString text)
{
    mRecorder.record("setContent", text);
    if (mPresenter && !text.isEmpty())
        mPresenter->stopRecogningAnimation();
}

void RecordingInputView::setVoiceSearchViewStyle(int style)
{
    mRecorder.record("setVoiceSearchViewStyle", style);
}

void RecordingInputView::setTRContent(bool on, QString source, QString target)
{
    mRecorder.record("setTRContent", on, source, target);
}

void RecordingInputView::clearContent()
{
    mRecorder.record("clearContent");
}

int RecordingInputView::getVolumeSample()
{
    mRecorder.record("getVolumeSample");
    return volumeSample;
}

void RecordingInputView::setTextLanguageText(QString name)
{
    mRecorder.record("setTextLanguageText", name);
}

void RecordingInputView::setInitVoiceSearchView()
{
    mRecorder.record("setInitVoiceSearchView");
    if (followCalls)
        barHidden = false;
    if (mPresenter)
        mPresenter->restartHook();
}

void RecordingInputView::startVoiceSearchAnimation()
{
    mRecorder.record("startVoiceSearchAnimation");
}

void RecordingInputView::toHideImageSpeak()
{
    mRecorder.record("toHideImageSpeak");
}

void RecordingInputView::setMuteVolume()
{
    mRecorder.record("setMuteVolume");
}

void RecordingInputView::showFace(int face)
{
    mRecorder.record("showFace", face);
}

bool RecordingInputView::isOnMouseEnter()
{
    mRecorder.record("isOnMouseEnter");
    return pointerOverBar;
}

// ---- caret-following popup -------------------------------------------------

int RecordingInputView::getCurrentFocusViewStatus()
{
    mRecorder.record("getCurrentFocusViewStatus");
    return focusPage;
}

bool RecordingInputView::isHiddenFocusView()
{
    mRecorder.record("isHiddenFocusView");
    return focusHidden;
}

void RecordingInputView::toHideFocusView()
{
    mRecorder.record("toHideFocusView");
    hideFocus();
}

void RecordingInputView::initFoDictationView()
{
    mRecorder.record("initFoDictationView");
    prepareFocus(0);
}

void RecordingInputView::startFoDictationAnimation()
{
    mRecorder.record("startFoDictationAnimation");
    if (followCalls)
        focusPage = 0;
}

void RecordingInputView::initFoTranslateView()
{
    mRecorder.record("initFoTranslateView");
    prepareFocus(2);
}

void RecordingInputView::startFoTranslateAnimation()
{
    mRecorder.record("startFoTranslateAnimation");
    if (followCalls)
        focusPage = 1;
}

int RecordingInputView::getCurrentFoViewHeight()
{
    mRecorder.record("getCurrentFoViewHeight");
    return focusHeight;
}

bool RecordingInputView::isFoOnEditing()
{
    mRecorder.record("isFoOnEditing");
    return focusEditing;
}

bool RecordingInputView::isFoMouseEnter()
{
    mRecorder.record("isFoMouseEnter");
    return pointerOverFocus;
}

bool RecordingInputView::isFoPlaying()
{
    mRecorder.record("isFoPlaying");
    return focusPlaying;
}

void RecordingInputView::clearFoTranslateResult()
{
    mRecorder.record("clearFoTranslateResult");
}

void RecordingInputView::setFoMicView(bool translate)
{
    mRecorder.record("setFoMicView", translate);
    if (followCalls) {
        focusHidden = false;
        focusPage = 3;
    }
}

void RecordingInputView::forceFinishFoView()
{
    mRecorder.record("forceFinishFoView");
}

// ---- fixed popup -----------------------------------------------------------

int RecordingInputView::getCurrentNoFocusViewStatus()
{
    mRecorder.record("getCurrentNoFocusViewStatus");
    return noFocusPage;
}

bool RecordingInputView::isHiddenNoFocusView()
{
    mRecorder.record("isHiddenNoFocusView");
    return noFocusHidden;
}

void RecordingInputView::toHideNoFocusView()
{
    mRecorder.record("toHideNoFocusView");
    hideNoFocus();
}

void RecordingInputView::initNoFoDictationView()
{
    mRecorder.record("initNoFoDictationView");
    prepareNoFocus(0);
}

void RecordingInputView::startNoFoDictationAnimation()
{
    mRecorder.record("startNoFoDictationAnimation");
    if (followCalls)
        noFocusPage = 0;
}

void RecordingInputView::initNoFoTranslateView(bool resultPage)
{
    mRecorder.record("initNoFoTranslateView", resultPage);
    prepareNoFocus(resultPage ? 1 : 2);
}

void RecordingInputView::startNoFoTranslateAnimation()
{
    mRecorder.record("startNoFoTranslateAnimation");
    if (followCalls)
        noFocusPage = 1;
}

void RecordingInputView::changNoFoView(int page)
{
    mRecorder.record("changNoFoView", page);
    if (followCalls)
        noFocusPage = page;
}

bool RecordingInputView::isNoFoOnEditing()
{
    mRecorder.record("isNoFoOnEditing");
    return noFocusEditing;
}

bool RecordingInputView::isNoFoMouseEnter()
{
    mRecorder.record("isNoFoMouseEnter");
    return pointerOverNoFocus;
}

bool RecordingInputView::isNoFoPlaying()
{
    mRecorder.record("isNoFoPlaying");
    return noFocusPlaying;
}

void RecordingInputView::clearNoFoTranslateResult()
{
    mRecorder.record("clearNoFoTranslateResult");
}

void RecordingInputView::setNoFoMicView(bool translate)
{
    mRecorder.record("setNoFoMicView", translate);
    if (followCalls) {
        noFocusHidden = false;
        noFocusPage = 3;
    }
}

void RecordingInputView::forceFinishNoFoView()
{
    mRecorder.record("forceFinishNoFoView");
}

// ---- text translation window -----------------------------------------------

void RecordingInputView::toShowTextTranslateView()
{
    mRecorder.record("toShowTextTranslateView");
    if (followCalls)
        textTranslateHidden = false;
}

bool RecordingInputView::isHiddenTextTranslateView()
{
    mRecorder.record("isHiddenTextTranslateView");
    return textTranslateHidden;
}

QString RecordingInputView::getTextTranslateSourceText()
{
    mRecorder.record("getTextTranslateSourceText");
    return textTranslateSource;
}

void RecordingInputView::setTextTranslateSourceText(QString text)
{
    mRecorder.record("setTextTranslateSourceText", text);
    if (followCalls) {
        textTranslateSource = text;
        textTranslateHidden = false;
    }
}

void RecordingInputView::setTextTranslateTargetText(QString text)
{
    mRecorder.record("setTextTranslateTargetText", text);
}

// ---- voice translation text ------------------------------------------------

void RecordingInputView::setVoiceTranslateSourceText(QString text)
{
    mRecorder.record("setVoiceTranslateSourceText", text);
}

void RecordingInputView::setVoiceTranslateTargetText(QString text)
{
    mRecorder.record("setVoiceTranslateTargetText", text);
}

void RecordingInputView::insertVoiceTranslateOnEditingSourceText(QString text)
{
    mRecorder.record("insertVoiceTranslateOnEditingSourceText", text);
}

bool RecordingInputView::isVoiceTranslateTextNull()
{
    mRecorder.record("isVoiceTranslateTextNull");
    return voiceTranslateTextNull;
}

void RecordingInputView::clearTranslateContent()
{
    mRecorder.record("clearTranslateContent");
}

// ---- device flag and selection toolbar -------------------------------------

void RecordingInputView::setDeviceEnable(bool enable)
{
    mRecorder.record("setDeviceEnable", enable);
}

void RecordingInputView::toShowPaddleWordsView()
{
    mRecorder.record("toShowPaddleWordsView");
    if (followCalls)
        paddleWordsHidden = false;
}

bool RecordingInputView::isHiddenPaddleWordsView()
{
    mRecorder.record("isHiddenPaddleWordsView");
    return paddleWordsHidden;
}

void RecordingInputView::toHiddenPaddleWordsView()
{
    mRecorder.record("toHiddenPaddleWordsView");
    if (followCalls)
        paddleWordsHidden = true;
}

bool RecordingInputView::isShowPaddlewordsView()
{
    mRecorder.record("isShowPaddlewordsView");
    return paddleWordsOffered;
}

bool RecordingInputView::isPaddleWords()
{
    mRecorder.record("isPaddleWords");
    return paddleWords;
}

void RecordingInputView::clearPaddleWordsStatus()
{
    mRecorder.record("clearPaddleWordsStatus");
    if (followCalls)
        paddleWords = false;
}

void RecordingInputView::setReviseSignViewText(int x, int y, QString text)
{
    mRecorder.record("setReviseSignViewText", x, y, text);
}

// ---- pickers, pointer, microphone and main window --------------------------

bool RecordingInputView::isHiddenChangeSearchLanguageView()
{
    mRecorder.record("isHiddenChangeSearchLanguageView");
    return searchLanguagePickerHidden;
}

bool RecordingInputView::isHiddenChangeTranLanguageView()
{
    mRecorder.record("isHiddenChangeTranLanguageView");
    return pairPickerHidden;
}

bool RecordingInputView::isHiddenChangeTranMoreLanguageView()
{
    mRecorder.record("isHiddenChangeTranMoreLanguageView");
    return comboPickerHidden;
}

bool RecordingInputView::isFocusOnMouseEnter()
{
    mRecorder.record("isFocusOnMouseEnter");
    return pointerOverFocus;
}

bool RecordingInputView::isNoFocusOnMouseEnter()
{
    mRecorder.record("isNoFocusOnMouseEnter");
    return pointerOverNoFocus;
}

void RecordingInputView::setMicStatus(bool on)
{
    mRecorder.record("setMicStatus", on);
}

void RecordingInputView::hideCommandWidget()
{
    mRecorder.record("hideCommandWidget");
}

void RecordingInputView::showMainView(int page)
{
    mRecorder.record("showMainView", page);
}

void RecordingInputView::showExplain()
{
    mRecorder.record("showExplain");
}

void RecordingInputView::hideMainWindows()
{
    mRecorder.record("hideMainWindows");
}
