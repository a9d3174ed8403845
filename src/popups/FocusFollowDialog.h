#pragma once

#include "FocusFollowView.h"
#include "ProgressBar.h"
#include "TranslateViewGrowth.h"
#include "WidgetAnimation.h"

#include <QDialog>
#include <QPoint>

#include <memory>

namespace Ui {
class FocusFollowDialog;
}
class ChangeTranLanguageDialog;
class ChangeTranMoreLanguageDialog;
class FocusFollowPresenter;
class PopupReadAloud;
class QAction;
class QMenu;
class QTimer;

// The caret-following dictation and voice-translation popup, shown next to the
// text caret of the focused application where the caret is known. Pages: 0
// dictation, 1 translation result, 2 translation start, 3 microphone only. Its
// source text can be edited; its logic is FocusFollowPresenter.
class FocusFollowDialog : public QDialog, private FocusFollowView
{
    Q_OBJECT
public:
    using ProgressBar = ::ProgressBar;
    using WidgetAnimation = ::WidgetAnimation;

    static FocusFollowDialog *getInstance(QWidget *parent = nullptr);
    ~FocusFollowDialog() override;

    // FocusFollowView, public for the voice input bar.
    void toShow() override;
    void toHide() override;
    void toWaitingHide() override;
    bool IsHidden() override;
    void setCurrentStackedWidgetIndex(int index) override;
    int getCurrentViewStatus() override;
    void onUpdateVolume() override;
    void moveWindow() override;
    void setDictationTextLanguageName(QString name) override;
    void setTranslateTextSourceLanguageName(QString name) override;
    void setTranslateTextTargetLanguageName(QString name) override;
    void setInitTranslateSrcLanguage(QString text) override;
    void setInitTranslateDstLanguage(QString text) override;
    int getVolumeSample() override;
    void setVoiceTranslateSourceText(QString text) override;
    void setVoiceTranslateTargetText(QString text) override;
    bool isVoiceTranslateTextNull() override;
    void clearText() override;
    void setInitDictationView() override;
    void startDictationAnimation() override;
    void setInitTranslateView() override;
    void startTranslateAnimation() override;
    void setMicStatus(bool on) override;
    void setTranslateStatus(int status) override;
    void changeMenuEnterStatus(int on) override;
    void changeMenuSpaceStatus(int on) override;
    void changeMenuAutoSendStatus(int on) override;
    void setCurrentIpId(int id) override;
    void showMicView(bool translation) override;

    void setInitAutoSendModeTranslateView();
    void setInitNoAutoSendModeTranslateView();
    void stopMoveWindow();
    bool isOnMouseEnter() const;
    bool isMouseOnSetSendModeMenuView() const;
    bool isMouseOnClickRightMenuView() const;
    bool isMouseOnTargetMenuView() const;
    bool isOnEditing() const;
    bool isPlaying() const;
    void changeVoiceTranslateLang();
    void clearTranslateResult();
    void forceFinishView();
    // A press of a mouse key away from the voice windows (PopupPresenter::dismissView).
    void dismiss();
    void setCurrentIndex(int page);
    void hoverAnimation(int state);
    void moveChangeTranLanguageDialog(int x, int y);

public slots:
    void onRecVolume(int value);
    void textChange();
    void onEditView();
    void onShortMenu(QPoint point);
    void onTargetMenu(QPoint point);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    explicit FocusFollowDialog(QWidget *parent);
    void initMenu();
    void initViews();
    void initDatas();
    void setListener();
    void createSendModeMenu();
    void showLater(int delayMs);
    void onPointerPoll();
    void sendNow();
    void finishEditingByReturn();
    void onSendModeChosen(QAction *action);
    void onChangeLanguagePress();
    void stopHideLanguageView();
    PopupHideState hideState() override;
    void hideWindow() override;
    void leaveEditing() override;

    Ui::FocusFollowDialog *ui;
    FocusFollowPresenter *mPresenter = nullptr;
    ProgressBar mDictationProgressBar;
    ProgressBar mTranslateProgressBar;
    ChangeTranLanguageDialog *mChangeTranLanguageDialog = nullptr;
    ChangeTranMoreLanguageDialog *mChangeTranMoreLanguageDialog = nullptr;
    QTimer *mTimerMouseCheck = nullptr;
    bool mIsMouseEnter = false;
    QMenu *mSendModeMenu = nullptr;
    QAction *mActionEnterSend = nullptr;
    QAction *mActionSpaceSend = nullptr;
    QAction *mActionAutoSend = nullptr;
    QTimer *mTimerTranslate = nullptr;
    bool isEditState = false;
    QMenu *mRightClickMenu = nullptr;
    QMenu *mTargetMenu = nullptr;
    QTimer *mTimerHideLanguageView = nullptr;
    bool mIsButtonSendPress = false;
    bool mIsButtonEditPress = false;
    PopupReadAloud *mReadAloud = nullptr;
    std::unique_ptr<TranslateViewGrowth> mGrowth;
};
