#pragma once

#include "app/CommandWord.h"
#include "popups/ProgressBar.h"
#include "popups/WidgetAnimation.h"
#include "server/DirectUI.h"
#include "voice/InputView.h"

#include <QDialog>
#include <QList>
#include <QString>

class ChangeSearchLanguageDialog;
class ChangeTranLanguageDialog;
class ChangeTranMoreLanguageDialog;
class FocusFollowDialog;
class InputPresenter;
class NoFocusFollowDialog;
class PaddleWordsDialog;
class QMenu;
class QParallelAnimationGroup;
class QTimer;
class TextTranslateDialog;
class TranslucentWindowMask;
class VelmoraMessageDialog;

namespace Ui {
class InputDialog;
}

// The voice input bar: a frameless strip at the bottom right of the screen
// that shows a voice command (language glyph, microphone meter, what was said
// or answered). It is the voice input presenter's only view: it acts itself
// on the bar's operations and passes the others on to the voice windows, the
// main window and the manual window, whose singletons it asks for while it is
// built. The main window creates it while building itself.
class InputDialog : public QDialog, private InputView
{
    Q_OBJECT
public:
    using ProgressBar = ::ProgressBar;
    using WidgetAnimation = ::WidgetAnimation;

    // Delays in milliseconds; tests shorten them with setIntervals().
    struct Intervals
    {
        int show = 30;                // from toShow to the bar on screen
        int hideSearchLanguage = 2000; // the speech-language picker left alone
        int forceFinishHide = 30;     // from a force-finish to the hiding
    };

    static InputDialog *getInstance(QWidget *parent = nullptr);
    ~InputDialog() override;

    void setIntervals(const Intervals &intervals);
    InputPresenter *presenter() const { return mInputPresenter; }

    // Called by the popups.
    void stopVoiceStatus();
    void checkVoiceViewStatus();

    // Called by the main window.
    int getCurVolume();
    void setDeviceEnable(bool enable) override;

    bool isMouseOnRightClickMenuView() const;

    // InputView: the bar's own operations.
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

    // InputView: routed to the caret-following popup.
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

    // InputView: routed to the fixed popup.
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

    // InputView: the text translation window.
    void toShowTextTranslateView() override;
    bool isHiddenTextTranslateView() override;
    QString getTextTranslateSourceText() override;
    void setTextTranslateSourceText(QString text) override;
    void setTextTranslateTargetText(QString text) override;

    // InputView: the voice translation text of the shown popups.
    void setVoiceTranslateSourceText(QString text) override;
    void setVoiceTranslateTargetText(QString text) override;
    void insertVoiceTranslateOnEditingSourceText(QString text) override;
    bool isVoiceTranslateTextNull() override;
    void clearTranslateContent() override;

    // InputView: the selection toolbar.
    void toShowPaddleWordsView() override;
    bool isHiddenPaddleWordsView() override;
    void toHiddenPaddleWordsView() override;
    bool isShowPaddlewordsView() override;
    bool isPaddleWords() override;
    void clearPaddleWordsStatus() override;
    void setReviseSignViewText(int x, int y, QString text) override;

    // InputView: pickers, pointer, microphone and main window.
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

signals:
    void signalIntoMainWindow();

public slots:
    void onLocalIpId(int id);
    void onGetUserCommandWord(QList<CommandWord> words);
    void onGetDirectUIs(QList<DirectUI> directUIs);
    void onTextChange();
    void onShortMenu(QPoint point);
    void onMouseEnterMainwindow();
    void onMouseLeaveMainwindow();
    void onChangeTranLanguage(int src, int dst);

private:
    explicit InputDialog(QWidget *parent);

    void initDatas();
    void setListener();
    // The text field and the language frame back at their start place and size.
    void resetTextField();
    void onTextWidth();
    void onSearchLanguageTimeout();
    void onChangeSearchLanguage(int language);
    void onLanguagePress();
    void setLanguageFrameLook(bool hover);
    void setMicImages(bool on);
    // The hiding that a force-finish schedules.
    void hideAllShown();

    Ui::InputDialog *ui;
    InputPresenter *mInputPresenter = nullptr;
    FocusFollowDialog *mFocusFollowDialog = nullptr;
    NoFocusFollowDialog *mNoFocusFollowDialog = nullptr;
    TextTranslateDialog *mTextTranslateDialog = nullptr;
    PaddleWordsDialog *mPaddleWordsDialog = nullptr;
    ChangeSearchLanguageDialog *mChangeSearchLanguageDialog = nullptr;
    ChangeTranMoreLanguageDialog *mChangeTranMoreLanguageDialog = nullptr;
    ChangeTranLanguageDialog *mChangeTranLanguageDialog = nullptr;
    VelmoraMessageDialog *mMessageDialog = nullptr;
    ProgressBar mProgressBar;
    QString mContent;
    QParallelAnimationGroup *mAnimationGroup = nullptr;
    QMenu *mMenu = nullptr;
    QTimer *mTimerHideSearchLanguage = nullptr;
    bool mIsMouseOnMainWindow = false;
    bool mIsPaddleWords = false;
    Intervals mIntervals;
    TranslucentWindowMask *mShape = nullptr;
    // Counts the resets of the text field: a width change queued before one
    // does not apply after it.
    int mFieldLayout = 0;
};
