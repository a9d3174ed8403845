#pragma once

#include "dialogs/WindowDragger.h"
#include "mainwindow/MainWindowView.h"

#include <QMainWindow>

class InputDialog;
class LowbatDialog;
class MainWindowPresenter;
class QTimer;
class UpdateDialog;

namespace Ui {
class MainWindow;
}

// The settings window and the switchboard of the program: owns the main
// presenter, creates the low-battery popup, the update dialog and the voice
// input bar, and wires them and every control of its seven pages together.
// Those three are made once the window has drawn its first picture, or on
// first use if that comes sooner. A single instance, created first by main
// and never destroyed before exit.
class MainWindow : public QMainWindow, public MainWindowView
{
    Q_OBJECT
public:
    static MainWindow *getInstance(QWidget *parent = nullptr);
    ~MainWindow() override;

    void show();
    void createSystemTray();
    virtual void setSystemTray(bool show);

    // The presenter the window created (tests reach the program's state through it).
    MainWindowPresenter *presenter() const { return mPresenter; }

    // MainWindowView
    bool isShow() override;
    void recvMenuSiganl(int index) override;
    void setCheckVoiceTranslateOnOffChecked(bool checked) override;
    void setCheckTextTranslateOnOffChecked(bool checked) override;
    void setCheckAutoRunOnOffChecked(bool checked) override;
    void setCheckAutoRunStatusChecked(bool checked) override;
    void setComboDictationLanguageCurrentIndex(int index) override;
    void setComboVoiceTranslateSrcLanguageCurrentIndex(int index) override;
    void setComboVoiceTranslateTarLanguageCurrentIndex(int index) override;
    void setComboTextTranslateLanguageCurrentIndex(int index) override;
    void setCheckCalendarPhrasesOnOffChecked(bool checked) override;
    void setCheckUpdateHintOnOffChecked(bool checked) override;
    void setCheckUpdateHintStatusChecked(bool checked) override;
    void setCheckLightingEffectOnOffEnabled(bool enabled) override;
    void setCheckLightingEffectOnOffChecked(bool checked) override;
    void setCheckLightingEffectStatusChecked(bool checked) override;
    void setCheckShakeOnOffEnabled(bool enabled) override;
    void setCheckShakeOnOffChecked(bool checked) override;
    void setCheckShakeStatusChecked(bool checked) override;
    void setCheckSoundEffectOnOffEnabled(bool enabled) override;
    void setCheckSoundEffectOnOffChecked(bool checked) override;
    void setCheckSoundEffectStatusChecked(bool checked) override;
    void setCheckLowbatOnOffChecked(bool checked) override;
    void setCheckLowbatStatusChecked(bool checked) override;
    void setDeviceRadioLevel0Checked(bool checked) override;
    void setDeviceRadioLevel1Checked(bool checked) override;
    void setDeviceRadioLevel2Checked(bool checked) override;
    void setDeviceRadioLevel3Checked(bool checked) override;
    void clearCustomTableContents() override;
    void setCustomTableRowCount(int count) override;
    void scrollCustomTableToBottom() override;
    QList<int> selectedCommandRows() override;
    int getCurrentCustomTableIndex() override;
    int getCustomTableRowCounts() override;
    int getWidth() override;
    void toShow() override;
    void activateWindow() override;
    int getCommandViewPosX() override;
    int getCommandViewPosY() override;
    void setQTableWidgetItemIcon(int row, CommandWord word) override;
    void showUpdateView() override;
    bool execDelPopupView() override;
    void onKeyEvent(int key, int status) override;
    void setHomeImage(QString path) override;
    void setDefaultHomeImage() override;
    void setExplain(bool visible) override;
    void setExplainImage(QString path) override;
    void setNavImage(QString path) override;
    void setDeviceEnable(bool enable) override;
    void setDeviceTypeIcon(int type) override;
    void setChargeUpTrayAnimationImage(int frame) override;
    void setSystemTrayStatus(QString status) override;
    void showLowbatView(int page) override;
    void showCalendarPhrases(CalendarPhrases phrases) override;
    void updateSystemTray(int status) override;
    void setVelmoraMessage(QString text) override;
    void setDeviceName(QString name) override;
    void showRestDialog() override;
    void setComboRestTime(int index) override;
    void setVipFunction(bool enable) override;
    void setCpiValue(int value) override;
    void showLamplightModule(int module) override;
    void setUpdateView(int page) override;
    void setDiscoverNewestVersionInfo(QString notes) override;
    void setSignalClickModeEnable(bool enable) override;
    int getCurVolume() override;
    int getCurrentStackedWidgetIndex() override;
    void setAddCommandContent(QString content) override;
    void setEditCommandContent(QString content) override;
    int getAddCommmandCurrentType() override;
    int getEditCommmandCurrentType() override;
    QString getAddCommandCurrentCommand() override;
    QString getEditCommandCurrentCommand() override;
    QString getAddCommandCurrentContent() override;
    QString getEditCommandCurrentContent() override;
    void setAddCommandWarningText(QString text) override;
    void setEditCommandWarningText(QString text) override;
    void closeWarningHint() override;
    void setPreferenceSettingCheckBoxClick(bool checked) override;
    void setPreferenceSettingRadioButtonClickSend(bool checked) override;
    void setPreferenceSettingRadioButtonAutoSend(bool checked) override;
    void setPreferenceSettingCheckBoxEnterKeySend(bool checked) override;
    void setPreferenceSettingCheckBoxSpaceKeySend(bool checked) override;
    void setPreferenceSettingCheckBoxDelAllSign(bool checked) override;
    void showUSBChangeMessage(bool plugged) override;
    void showBLEConnectedHint() override;
    void showBLEGuidance() override;
    void closeBLEGuidance() override;
    void closeBLEGuidanceUnlessRegistering() override;
    bool isBLEGuidanceRegistering() override;

    // The style sheet of the fourth (CPI) resolution radio for a CPI value.
    static QString cpiRadioStyle(int value);
    // Key "autoRunAsked" of "preferences.ini": the start-at-login prompt was answered.
    static bool isAutoRunAsked();

signals:
    void signalsMouseEnter();
    void signalsMouseLeave();

public slots:
    void onShowMainView(int index);
    void onAddCommandChangeType(int index);
    void onEditCommandChangeType(int index);

private slots:
    void onShowExplainView();
    void onIntoHttpHome();
    void onIntoAboutUsView();
    void onManualCheckAppVersion();
    void onChangeRestTime(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit MainWindow(QWidget *parent = nullptr);

    void initDatas();
    void initViews();
    void setListener();
    void createMenu();
    void hintAppAutoRun();
    void runAppAutoRunPrompt();
    void initAddCommandView();
    void initEditCommandView();
    void initPreferenceSettingView();
    // The windows the first picture does not need, made and wired on first use.
    InputDialog *inputDialog();
    UpdateDialog *updateDialog();
    LowbatDialog *lowbatDialog();
    void makeWindowsAfterFirstPicture();

    void showPage(int index);
    // Back to the list from an editor page: type "网页", both fields empty.
    void leaveAddCommandPage();
    void leaveEditCommandPage();
    // The file (type 1) or folder (type 2) picker of an editor page's select button.
    void pickTargetOfType(int type);
    void showListWarning(const QString &text);
    // x and y that centre a widget of the given size on the window.
    QPoint centreOnWindow(const QSize &size) const;

    Ui::MainWindow *ui;
    MainWindowPresenter *mPresenter = nullptr;
    InputDialog *mInputDialog = nullptr;
    LowbatDialog *mLowbatDialog = nullptr;
    UpdateDialog *mUpdateDialog = nullptr;
    bool mFirstPicturePainted = false;
    // Dragging by any point (in place of the last pointer point and the press flag).
    WindowDragger mDragger;
    QTimer *mWarningTimer = nullptr;
};
