#pragma once

#include "mainwindow/MainWindowView.h"

#include "CallRecorder.h"

#include <QList>
#include <QString>

// A stand-in for the main window: records every call of the presenter (the
// operation, its arguments and the thread it came on) and answers the queries
// with the values a test sets in `answers`. The toasts, the connected hint and
// the pairing guide it shows as the window does, so that tests of the
// supervision see them.
class FakeMainWindowView : public MainWindowView, public CallRecorder
{
public:
    struct Answers {
        bool isShow = false;
        QList<int> selectedRows;
        int currentCustomTableIndex = -1;
        int customTableRowCounts = 12;
        int width = 960;
        int commandViewPosX = 0;
        int commandViewPosY = 125;
        bool confirmDelete = true;
        int curVolume = 35;
        int currentStackedWidgetIndex = 0;
        int addType = 0;
        int editType = 0;
        QString addCommand;
        QString editCommand;
        QString addContent;
        QString editContent;
    };
    Answers answers;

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
};
