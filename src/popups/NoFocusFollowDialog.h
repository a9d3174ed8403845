#pragma once

#include "NoFocusFollowView.h"
#include "ProgressBar.h"
#include "TranslateViewGrowth.h"
#include "WidgetAnimation.h"
#include "dialogs/WindowDragger.h"

#include <QDialog>
#include <QPoint>

#include <memory>

namespace Ui {
class NoFocusFollowDialog;
}
class ChangeTranLanguageDialog;
class ChangeTranMoreLanguageDialog;
class NoFocusFollowPresenter;
class PopupReadAloud;
class QAction;
class QMenu;
class QTimer;

// The fixed dictation and voice-translation popup: a frameless window that
// never takes the keyboard focus, first shown near the bottom right of the
// screen and dragged by any point. Pages: 0 dictation, 1 translation result,
// 2 translation start, 3 microphone only. Its logic is NoFocusFollowPresenter;
// the voice input bar drives it with the public operations below.
class NoFocusFollowDialog : public QDialog, private NoFocusFollowView
{
    Q_OBJECT
public:
    using ProgressBar = ::ProgressBar;
    using WidgetAnimation = ::WidgetAnimation;

    static NoFocusFollowDialog *getInstance(QWidget *parent = nullptr);
    ~NoFocusFollowDialog() override;

    // NoFocusFollowView, public for the voice input bar.
    void onUpdateVolume() override;
    void setDictationTextLanguageName(QString name) override;
    void setTranslateTextSourceLanguageName(QString name) override;
    void setTranslateTextTargetLanguageName(QString name) override;
    void setInitTranslateSrcLanguage(QString text) override;
    void setInitTranslateDstLanguage(QString text) override;
    bool IsHidden() override;
    void toHide() override;
    void toWaitingHide() override;
    int getVolumeSample() override;
    void setVoiceTranslateSourceText(QString text) override;
    void setVoiceTranslateTargetText(QString text) override;
    bool isVoiceTranslateTextNull() override;
    void clearText() override;
    void setInitDictationView() override;
    void startDictationAnimation() override;
    void setInitTranslateView(bool resultPage) override;
    void startTranslateAnimation() override;
    int getCurrentViewStatus() override;
    void changeView(int page) override;
    void setMicStatus(bool on) override;
    void setTranslateStatus(int status) override;
    void changeMenuEnterStatus(int on) override;
    void changeMenuSpaceStatus(int on) override;
    void changeMenuAutoSendStatus(int on) override;
    void setCurrentIpId(int id) override;
    void hideMainWindows() override;
    void showMicView(bool translation) override;

    void toShow();
    void setInitAutoSendModeTranslateView();
    void setInitNoAutoSendModeTranslateView();
    bool isOnEditing() const;
    bool isOnMouseEnter() const;
    bool isMouseOnSetSendModeMenuView() const;
    bool isMouseOnRightClickMenuView() const;
    bool isMouseOnTargetMenuView() const;
    bool isPlaying() const;
    void changeVoiceTranslateLang();
    void clearTranslateResult();
    void forceFinishView();
    // A press of a mouse key away from the voice windows (PopupPresenter::dismissView).
    void dismiss();
    void insertVoiceTranslateOnEditingSourceText(QString text);
    void setCurrentIndex(int page);
    bool isMouseOnView() const;
    void createSendModeMenu();
    void hoverAnimation(int state);
    void moveChangeTranLanguageDialog(int x, int y);

signals:
    void signalsShowChangeTranLanguageView();

public slots:
    void onRecVolume(int value);
    void textChange();
    void onEditView();
    void onShortMenu(QPoint point);
    void onSetSendModeMenu(QPoint point);
    void onTargetMenu(QPoint point);
    void onShowMenu();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit NoFocusFollowDialog(QWidget *parent);
    void initMenu();
    void initDatas();
    void initViews();
    void setListener();
    void placeAtBottomRight();
    // The place at the bottom right of the screen as it is now.
    QPoint bottomRight() const;
    // The popup stands at `place` from now on, with nothing of a session added.
    void putAt(const QPoint &place);
    // A session about to show stands where the whole popup is on the screen.
    void keepOnScreen();
    // Where the popup stands, at its size: where it was put, with its page's
    // shift and its growth's move up.
    QRect placedGeometry() const;
    // Moves the popup to where it stands.
    void moveToPlace();
    // While the popup was hidden: a move someone else made puts it there; a
    // place at the bottom right follows the screen.
    void followWhileHidden();
    // A new session's page: its growth and the move up with it are over.
    void layOutAnew();
    void showLater(bool checkPointer);
    PopupHideState hideState() override;
    void hideWindow() override;
    void leaveEditing() override;
    void onPointerPoll();
    void onLanguageViewCheck();
    void onPageChanged(int page);
    void sendNow();
    void finishEditing(bool keySends);
    void onSendModeChosen(QAction *action);
    void onChangeLanguagePress(bool fromStartPage);

    Ui::NoFocusFollowDialog *ui;
    NoFocusFollowPresenter *mPresenter = nullptr;
    ProgressBar mDictationProgressBar;
    ProgressBar mTranslateProgressBar;
    ProgressBar mSingleKeyProgressBar;
    ChangeTranLanguageDialog *mChangeTranLanguageDialog = nullptr;
    ChangeTranMoreLanguageDialog *mChangeTranMoreLanguageDialog = nullptr;
    bool isEditState = false;
    QTimer *mTimerMouseCheck = nullptr;
    bool mIsMouseEnter = false;
    QTimer *mTimerTranslate = nullptr;
    QMenu *mSendModeMenu = nullptr;
    QMenu *mRightClickMenu = nullptr;
    QMenu *mTargetMenu = nullptr;
    QAction *mActionEnterSend = nullptr;
    QAction *mActionSpaceSend = nullptr;
    QAction *mActionAutoSend = nullptr;
    QTimer *mTimerLanguageViewCheck = nullptr;
    int mLanguageViewHideCount = 0;
    WindowDragger mDragger;
    int mCurrentPage = 0;
    bool mIsButtonSendPress = false;
    PopupReadAloud *mReadAloud = nullptr;
    std::unique_ptr<TranslateViewGrowth> mGrowth;
    // Where the popup was put: placed at the bottom right, or dropped by the
    // user. What a session adds (the shift of the translation pages, the move
    // up of a long text's growth) is kept apart and goes with the session, so
    // every session starts from here. Qt's geometry of this frameless window,
    // shown again under a window manager, may read the screen's corner for a
    // while: the window manager's answer to a resize made while it was hidden
    // is measured inside a frame not yet put in place.
    QPoint mPlace;
    // The place at the bottom right last worked out. While the popup stands
    // there, never dropped elsewhere, it follows the screen from session to
    // session.
    QPoint mBottomRight;
    // How far this session stands from the place so that the whole popup is
    // on the screen: a place beyond an edge (dropped there, or left there by a
    // smaller screen) stays the user's, for when the screen holds it again.
    QPoint mKeptInside;
    // The shift right of the translation pages in effect: up to kPageShift,
    // less by the screen's right edge.
    int mPageShift = 0;
};
