#include "voice/RecordingInputView.h"

#include "voice/InputPresenter.h"

namespace {
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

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

QStringList RecordingInputView::actions(const QStringList &without) const
{
    QStringList out;
    for (const QString &call : mCalls) {
        const QString name = call.section('(', 0, 0);
        if (!isQuery(name) && !without.contains(name))
            out << call;
    }
    return out;
}

QStringList RecordingInputView::takeActions(const QStringList &without)
{
    const QStringList all = mCalls.mid(mTaken);
    mTaken = mCalls.size();
    QStringList out;
    for (const QString &call : all) {
        const QString name = call.section('(', 0, 0);
        if (!isQuery(name) && !without.contains(name))
            out << call;
    }
    return out;
}

void RecordingInputView::note(const QString &name, const QStringList &args)
{
    mCalls << (args.isEmpty() ? name : name + '(' + args.join(", ") + ')');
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
    note("toHide");
    hideBar();
}

void RecordingInputView::toShow()
{
    note("toShow");
    if (followCalls)
        barHidden = false;
}

bool RecordingInputView::isViewHidden()
{
    note("isViewHidden");
    return barHidden;
}

void RecordingInputView::forceFinish()
{
    note("forceFinish");
}

void RecordingInputView::changeVolume(int level)
{
    note("changeVolume", {QString::number(level)});
}

void RecordingInputView::setContent(QString text)
{
    note("setContent", {text});
    if (mPresenter && !text.isEmpty())
        mPresenter->stopRecogningAnimation();
}

void RecordingInputView::setVoiceSearchViewStyle(int style)
{
    note("setVoiceSearchViewStyle", {QString::number(style)});
}

void RecordingInputView::setTRContent(bool on, QString source, QString target)
{
    note("setTRContent", {flag(on), source, target});
}

void RecordingInputView::clearContent()
{
    note("clearContent");
}

int RecordingInputView::getVolumeSample()
{
    note("getVolumeSample");
    return volumeSample;
}

void RecordingInputView::setTextLanguageText(QString name)
{
    note("setTextLanguageText", {name});
}

void RecordingInputView::setInitVoiceSearchView()
{
    note("setInitVoiceSearchView");
    if (followCalls)
        barHidden = false;
    if (mPresenter)
        mPresenter->restartHook();
}

void RecordingInputView::startVoiceSearchAnimation()
{
    note("startVoiceSearchAnimation");
}

void RecordingInputView::toHideImageSpeak()
{
    note("toHideImageSpeak");
}

void RecordingInputView::setMuteVolume()
{
    note("setMuteVolume");
}

void RecordingInputView::showFace(int face)
{
    note("showFace", {QString::number(face)});
}

bool RecordingInputView::isOnMouseEnter()
{
    note("isOnMouseEnter");
    return pointerOverBar;
}

// ---- caret-following popup -------------------------------------------------

int RecordingInputView::getCurrentFocusViewStatus()
{
    note("getCurrentFocusViewStatus");
    return focusPage;
}

bool RecordingInputView::isHiddenFocusView()
{
    note("isHiddenFocusView");
    return focusHidden;
}

void RecordingInputView::toHideFocusView()
{
    note("toHideFocusView");
    hideFocus();
}

void RecordingInputView::initFoDictationView()
{
    note("initFoDictationView");
    prepareFocus(0);
}

void RecordingInputView::startFoDictationAnimation()
{
    note("startFoDictationAnimation");
    if (followCalls)
        focusPage = 0;
}

void RecordingInputView::initFoTranslateView()
{
    note("initFoTranslateView");
    prepareFocus(2);
}

void RecordingInputView::startFoTranslateAnimation()
{
    note("startFoTranslateAnimation");
    if (followCalls)
        focusPage = 1;
}

int RecordingInputView::getCurrentFoViewHeight()
{
    note("getCurrentFoViewHeight");
    return focusHeight;
}

bool RecordingInputView::isFoOnEditing()
{
    note("isFoOnEditing");
    return focusEditing;
}

bool RecordingInputView::isFoMouseEnter()
{
    note("isFoMouseEnter");
    return pointerOverFocus;
}

bool RecordingInputView::isFoPlaying()
{
    note("isFoPlaying");
    return focusPlaying;
}

void RecordingInputView::clearFoTranslateResult()
{
    note("clearFoTranslateResult");
}

void RecordingInputView::setFoMicView(bool translate)
{
    note("setFoMicView", {flag(translate)});
    if (followCalls) {
        focusHidden = false;
        focusPage = 3;
    }
}

void RecordingInputView::forceFinishFoView()
{
    note("forceFinishFoView");
}

// ---- fixed popup -----------------------------------------------------------

int RecordingInputView::getCurrentNoFocusViewStatus()
{
    note("getCurrentNoFocusViewStatus");
    return noFocusPage;
}

bool RecordingInputView::isHiddenNoFocusView()
{
    note("isHiddenNoFocusView");
    return noFocusHidden;
}

void RecordingInputView::toHideNoFocusView()
{
    note("toHideNoFocusView");
    hideNoFocus();
}

void RecordingInputView::initNoFoDictationView()
{
    note("initNoFoDictationView");
    prepareNoFocus(0);
}

void RecordingInputView::startNoFoDictationAnimation()
{
    note("startNoFoDictationAnimation");
    if (followCalls)
        noFocusPage = 0;
}

void RecordingInputView::initNoFoTranslateView(bool resultPage)
{
    note("initNoFoTranslateView", {flag(resultPage)});
    prepareNoFocus(resultPage ? 1 : 2);
}

void RecordingInputView::startNoFoTranslateAnimation()
{
    note("startNoFoTranslateAnimation");
    if (followCalls)
        noFocusPage = 1;
}

void RecordingInputView::changNoFoView(int page)
{
    note("changNoFoView", {QString::number(page)});
    if (followCalls)
        noFocusPage = page;
}

bool RecordingInputView::isNoFoOnEditing()
{
    note("isNoFoOnEditing");
    return noFocusEditing;
}

bool RecordingInputView::isNoFoMouseEnter()
{
    note("isNoFoMouseEnter");
    return pointerOverNoFocus;
}

bool RecordingInputView::isNoFoPlaying()
{
    note("isNoFoPlaying");
    return noFocusPlaying;
}

void RecordingInputView::clearNoFoTranslateResult()
{
    note("clearNoFoTranslateResult");
}

void RecordingInputView::setNoFoMicView(bool translate)
{
    note("setNoFoMicView", {flag(translate)});
    if (followCalls) {
        noFocusHidden = false;
        noFocusPage = 3;
    }
}

void RecordingInputView::forceFinishNoFoView()
{
    note("forceFinishNoFoView");
}

// ---- text translation window -----------------------------------------------

void RecordingInputView::toShowTextTranslateView()
{
    note("toShowTextTranslateView");
    if (followCalls)
        textTranslateHidden = false;
}

bool RecordingInputView::isHiddenTextTranslateView()
{
    note("isHiddenTextTranslateView");
    return textTranslateHidden;
}

QString RecordingInputView::getTextTranslateSourceText()
{
    note("getTextTranslateSourceText");
    return textTranslateSource;
}

void RecordingInputView::setTextTranslateSourceText(QString text)
{
    note("setTextTranslateSourceText", {text});
    if (followCalls) {
        textTranslateSource = text;
        textTranslateHidden = false;
    }
}

void RecordingInputView::setTextTranslateTargetText(QString text)
{
    note("setTextTranslateTargetText", {text});
}

// ---- voice translation text ------------------------------------------------

void RecordingInputView::setVoiceTranslateSourceText(QString text)
{
    note("setVoiceTranslateSourceText", {text});
}

void RecordingInputView::setVoiceTranslateTargetText(QString text)
{
    note("setVoiceTranslateTargetText", {text});
}

void RecordingInputView::insertVoiceTranslateOnEditingSourceText(QString text)
{
    note("insertVoiceTranslateOnEditingSourceText", {text});
}

bool RecordingInputView::isVoiceTranslateTextNull()
{
    note("isVoiceTranslateTextNull");
    return voiceTranslateTextNull;
}

void RecordingInputView::clearTranslateContent()
{
    note("clearTranslateContent");
}

// ---- device flag and selection toolbar -------------------------------------

void RecordingInputView::setDeviceEnable(bool enable)
{
    note("setDeviceEnable", {flag(enable)});
}

void RecordingInputView::toShowPaddleWordsView()
{
    note("toShowPaddleWordsView");
    if (followCalls)
        paddleWordsHidden = false;
}

bool RecordingInputView::isHiddenPaddleWordsView()
{
    note("isHiddenPaddleWordsView");
    return paddleWordsHidden;
}

void RecordingInputView::toHiddenPaddleWordsView()
{
    note("toHiddenPaddleWordsView");
    if (followCalls)
        paddleWordsHidden = true;
}

bool RecordingInputView::isShowPaddlewordsView()
{
    note("isShowPaddlewordsView");
    return paddleWordsOffered;
}

bool RecordingInputView::isPaddleWords()
{
    note("isPaddleWords");
    return paddleWords;
}

void RecordingInputView::clearPaddleWordsStatus()
{
    note("clearPaddleWordsStatus");
    if (followCalls)
        paddleWords = false;
}

void RecordingInputView::setReviseSignViewText(int x, int y, QString text)
{
    note("setReviseSignViewText", {QString::number(x), QString::number(y), text});
}

// ---- pickers, pointer, microphone and main window --------------------------

bool RecordingInputView::isHiddenChangeSearchLanguageView()
{
    note("isHiddenChangeSearchLanguageView");
    return searchLanguagePickerHidden;
}

bool RecordingInputView::isHiddenChangeTranLanguageView()
{
    note("isHiddenChangeTranLanguageView");
    return pairPickerHidden;
}

bool RecordingInputView::isHiddenChangeTranMoreLanguageView()
{
    note("isHiddenChangeTranMoreLanguageView");
    return comboPickerHidden;
}

bool RecordingInputView::isFocusOnMouseEnter()
{
    note("isFocusOnMouseEnter");
    return pointerOverFocus;
}

bool RecordingInputView::isNoFocusOnMouseEnter()
{
    note("isNoFocusOnMouseEnter");
    return pointerOverNoFocus;
}

void RecordingInputView::setMicStatus(bool on)
{
    note("setMicStatus", {flag(on)});
}

void RecordingInputView::hideCommandWidget()
{
    note("hideCommandWidget");
}

void RecordingInputView::showMainView(int page)
{
    note("showMainView", {QString::number(page)});
}

void RecordingInputView::showExplain()
{
    note("showExplain");
}

void RecordingInputView::hideMainWindows()
{
    note("hideMainWindows");
}
