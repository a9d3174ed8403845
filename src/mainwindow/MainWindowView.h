#pragma once

#include "app/CommandWord.h"
#include "server/CalendarPhrases.h"

#include <QList>
#include <QString>

// What MainWindowPresenter asks of the main window, and all it asks. Every
// operation is carried out on the GUI thread; pages are those of the window's
// stacked widget (0 home, 1 command words, 2 application settings, 3 mouse
// settings, 4 add a word, 5 edit a word, 6 preferences).
class MainWindowView
{
public:
    virtual bool isShow() = 0; // shown and not minimised
    virtual void recvMenuSiganl(int index) = 0;
    virtual void setCheckVoiceTranslateOnOffChecked(bool checked) = 0;
    virtual void setCheckTextTranslateOnOffChecked(bool checked) = 0;
    virtual void setCheckAutoRunOnOffChecked(bool checked) = 0;
    virtual void setCheckAutoRunStatusChecked(bool checked) = 0;
    virtual void setComboDictationLanguageCurrentIndex(int index) = 0;
    virtual void setComboVoiceTranslateSrcLanguageCurrentIndex(int index) = 0;
    virtual void setComboVoiceTranslateTarLanguageCurrentIndex(int index) = 0;
    virtual void setComboTextTranslateLanguageCurrentIndex(int index) = 0;
    virtual void setCheckCalendarPhrasesOnOffChecked(bool checked) = 0;
    virtual void setCheckUpdateHintOnOffChecked(bool checked) = 0;
    virtual void setCheckUpdateHintStatusChecked(bool checked) = 0;
    virtual void setCheckLightingEffectOnOffEnabled(bool enabled) = 0;
    virtual void setCheckLightingEffectOnOffChecked(bool checked) = 0;
    virtual void setCheckLightingEffectStatusChecked(bool checked) = 0;
    virtual void setCheckShakeOnOffEnabled(bool enabled) = 0;
    virtual void setCheckShakeOnOffChecked(bool checked) = 0;
    virtual void setCheckShakeStatusChecked(bool checked) = 0;
    virtual void setCheckSoundEffectOnOffEnabled(bool enabled) = 0;
    virtual void setCheckSoundEffectOnOffChecked(bool checked) = 0;
    virtual void setCheckSoundEffectStatusChecked(bool checked) = 0;
    virtual void setCheckLowbatOnOffChecked(bool checked) = 0;
    virtual void setCheckLowbatStatusChecked(bool checked) = 0;
    virtual void setDeviceRadioLevel0Checked(bool checked) = 0;
    virtual void setDeviceRadioLevel1Checked(bool checked) = 0;
    virtual void setDeviceRadioLevel2Checked(bool checked) = 0;
    virtual void setDeviceRadioLevel3Checked(bool checked) = 0; // the CPI choice
    virtual void clearCustomTableContents() = 0;
    virtual void setCustomTableRowCount(int count) = 0;
    virtual void scrollCustomTableToBottom() = 0;
    // The rows of the command-word list with a selected cell, each once; with
    // none selected the window tells the user to select one.
    virtual QList<int> selectedCommandRows() = 0;
    virtual int getCurrentCustomTableIndex() = 0;
    virtual int getCustomTableRowCounts() = 0; // the row count to keep at least
    virtual int getWidth() = 0;
    virtual void toShow() = 0;
    virtual void activateWindow() = 0;
    virtual int getCommandViewPosX() = 0;
    virtual int getCommandViewPosY() = 0;
    virtual void setQTableWidgetItemIcon(int row, CommandWord word) = 0;
    virtual void showUpdateView() = 0;    // modal
    virtual bool execDelPopupView() = 0;  // modal; true when the user confirmed
    virtual void onKeyEvent(int key, int status) = 0;
    virtual void setHomeImage(QString path) = 0;
    virtual void setDefaultHomeImage() = 0;
    virtual void setExplain(bool visible) = 0;
    virtual void setExplainImage(QString path) = 0;
    virtual void setNavImage(QString path) = 0;
    virtual void setDeviceEnable(bool enable) = 0;
    virtual void setDeviceTypeIcon(int type) = 0; // 0 receiver, otherwise Bluetooth LE
    virtual void setChargeUpTrayAnimationImage(int frame) = 0;
    virtual void setSystemTrayStatus(QString status) = 0;
    // 0 low battery, 1 power shortage, 2 shut down, 3 charging
    virtual void showLowbatView(int page) = 0;
    virtual void showCalendarPhrases(CalendarPhrases phrases) = 0;
    virtual void updateSystemTray(int status) = 0; // a device status code
    virtual void setVelmoraMessage(QString text) = 0;
    virtual void setDeviceName(QString name) = 0;
    virtual void showRestDialog() = 0;
    virtual void setComboRestTime(int index) = 0;
    virtual void setVipFunction(bool enable) = 0; // offer the fourth (CPI) resolution choice
    virtual void setCpiValue(int value) = 0;
    virtual void showLamplightModule(int module) = 0;
    virtual void setUpdateView(int page) = 0;
    virtual void setDiscoverNewestVersionInfo(QString notes) = 0;
    virtual void setSignalClickModeEnable(bool enable) = 0;
    virtual int getCurVolume() = 0;
    virtual int getCurrentStackedWidgetIndex() = 0;
    virtual void setAddCommandContent(QString content) = 0;
    virtual void setEditCommandContent(QString content) = 0;
    virtual int getAddCommmandCurrentType() = 0;
    virtual int getEditCommmandCurrentType() = 0;
    virtual QString getAddCommandCurrentCommand() = 0;
    virtual QString getEditCommandCurrentCommand() = 0;
    virtual QString getAddCommandCurrentContent() = 0;
    virtual QString getEditCommandCurrentContent() = 0;
    virtual void setAddCommandWarningText(QString text) = 0;
    virtual void setEditCommandWarningText(QString text) = 0;
    virtual void closeWarningHint() = 0;
    virtual void setPreferenceSettingCheckBoxClick(bool checked) = 0;
    virtual void setPreferenceSettingRadioButtonClickSend(bool checked) = 0;
    virtual void setPreferenceSettingRadioButtonAutoSend(bool checked) = 0;
    virtual void setPreferenceSettingCheckBoxEnterKeySend(bool checked) = 0;
    virtual void setPreferenceSettingCheckBoxSpaceKeySend(bool checked) = 0;
    virtual void setPreferenceSettingCheckBoxDelAllSign(bool checked) = 0;
    // The toast of a receiver plugged in or removed.
    virtual void showUSBChangeMessage(bool plugged) = 0;
    // The hint that the Bluetooth LE mouse connected.
    virtual void showBLEConnectedHint() = 0;
    // The pairing guide: made when first shown; closing one never shown does nothing.
    virtual void showBLEGuidance() = 0;
    virtual void closeBLEGuidance() = 0;
    // Closes it unless the user is registering a mouse with it.
    virtual void closeBLEGuidanceUnlessRegistering() = 0;
    // The user is registering a mouse with the guide (false when it was never shown).
    virtual bool isBLEGuidanceRegistering() = 0;
};
