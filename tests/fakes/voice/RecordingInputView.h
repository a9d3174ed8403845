#pragma once

#include "CallRecorder.h"
#include "voice/InputView.h"

#include <QSet>
#include <QString>
#include <QStringList>

class InputPresenter;

// The voice view for presenter tests: notes every call with its arguments, in
// order ("setContent(AB)", "initNoFoTranslateView(false)"), and answers the
// queries from the fields below. The windows' show and hide operations move
// those fields as the real windows would (a prepared popup is shown on its
// page, a hidden bar stays while the pointer is over it), unless a test sets
// followCalls to false and scripts every answer itself. Like the bar, it calls
// back into the presenter when one is attached.
class RecordingInputView final : public InputView
{
public:
    // Answers of the queries.
    bool barHidden = true;
    bool focusHidden = true;
    bool noFocusHidden = true;
    int focusPage = 3;
    int noFocusPage = 3;
    bool pointerOverBar = false;
    bool pointerOverFocus = false;
    bool pointerOverNoFocus = false;
    bool focusEditing = false;
    bool noFocusEditing = false;
    bool focusPlaying = false;
    bool noFocusPlaying = false;
    int focusHeight = 160;
    int volumeSample = 40;
    bool textTranslateHidden = true;
    QString textTranslateSource;
    bool voiceTranslateTextNull = false;
    bool paddleWordsHidden = true;
    bool paddleWordsOffered = true;
    bool paddleWords = false;
    bool searchLanguagePickerHidden = true;
    bool pairPickerHidden = true;
    bool comboPickerHidden = true;

    bool followCalls = true;

    // Calls back like the bar: clearAnimationStatus, stopRecogningAnimation, restartHook, setAudioEnable.
    void setPresenter(InputPresenter *presenter) { mPresenter = presenter; }

    // Every call, queries included.
    QStringList calls() const;
    // The calls that act (queries left out), without the names in `without`.
    QStringList actions(const QStringList &without = {}) const;
    // actions() since the last clear(), then forgets them.
    QStringList takeActions(const QStringList &without = {});
    void clear()
    {
        mRecorder.clear();
        mTaken = 0;
    }
    static bool isQuery(const QString &name);

    // InputView
    void toHide() override;
    void toShow() override;
    bool isViewHidden() override;
    void forceFinish() override;
    void changeVolume(int level) override;
    void setContent(QString text) override;
    void setVoiceSearchViewStyle(int style) override;
    void setTRContent(bool on, QString source, QString target) override;
    void clearContent() override;
    int getVolumeSample() override;
    void setTextLanguageText(QString name) override;
    void setInitVoiceSearchView() override;
    void startVoiceSearchAnimation() override;
    void toHideImageSpeak() override;
    void setMuteVolume() override;
    void showFace(int face) override;
    bool isOnMouseEnter() override;

    int getCurrentFocusViewStatus() override;
    bool isHiddenFocusView() override;
    void toHideFocusView() override;
    void initFoDictationView() override;
    void startFoDictationAnimation() override;
    void initFoTranslateView() override;
    void startFoTranslateAnimation() override;
    int getCurrentFoViewHeight() override;
    bool isFoOnEditing() override;
    bool isFoMouseEnter() override;
    bool isFoPlaying() override;
    void clearFoTranslateResult() override;
    void setFoMicView(bool translate) override;
    void forceFinishFoView() override;

    int getCurrentNoFocusViewStatus() override;
    bool isHiddenNoFocusView() override;
    void toHideNoFocusView() override;
    void initNoFoDictationView() override;
    void startNoFoDictationAnimation() override;
    void initNoFoTranslateView(bool resultPage) override;
    void startNoFoTranslateAnimation() override;
    void changNoFoView(int page) override;
    bool isNoFoOnEditing() override;
    bool isNoFoMouseEnter() override;
    bool isNoFoPlaying() override;
    void clearNoFoTranslateResult() override;
    void setNoFoMicView(bool translate) override;
    void forceFinishNoFoView() override;

    void toShowTextTranslateView() override;
    bool isHiddenTextTranslateView() override;
    QString getTextTranslateSourceText() override;
    void setTextTranslateSourceText(QString text) override;
    void setTextTranslateTargetText(QString text) override;

    void setVoiceTranslateSourceText(QString text) override;
    void setVoiceTranslateTargetText(QString text) override;
    void insertVoiceTranslateOnEditingSourceText(QString text) override;
    bool isVoiceTranslateTextNull() override;
    void clearTranslateContent() override;

    void setDeviceEnable(bool enable) override;
    void toShowPaddleWordsView() override;
    bool isHiddenPaddleWordsView() override;
    void toHiddenPaddleWordsView() override;
    bool isShowPaddlewordsView() override;
    bool isPaddleWords() override;
    void clearPaddleWordsStatus() override;
    void setReviseSignViewText(int x, int y, QString text) override;

    bool isHiddenChangeSearchLanguageView() override;
    bool isHiddenChangeTranLanguageView() override;
    bool isHiddenChangeTranMoreLanguageView() override;
    bool isFocusOnMouseEnter() override;
    bool isNoFocusOnMouseEnter() override;
    void setMicStatus(bool on) override;
    void hideCommandWidget() override;
    void showMainView(int page) override;
    void showExplain() override;
    void hideMainWindows() override;

private:
    static QStringList actionsOf(const QList<CallRecorder::Call> &calls, const QStringList &without);
    void hideBar();
    void hideFocus();
    void hideNoFocus();
    void prepareFocus(int page);
    void prepareNoFocus(int page);

    CallRecorder mRecorder;
    int mTaken = 0;
    InputPresenter *mPresenter = nullptr;
};
