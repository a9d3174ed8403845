#include "FakeMainWindowView.h"

#include "dialogs/BLEConnectedDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/USBChangeMessageDialog.h"

bool FakeMainWindowView::isShow()
{
    record(__func__);
    return answers.isShow;
}

void FakeMainWindowView::recvMenuSiganl(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setCheckVoiceTranslateOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckTextTranslateOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckAutoRunOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckAutoRunStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setComboDictationLanguageCurrentIndex(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setComboVoiceTranslateSrcLanguageCurrentIndex(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setComboVoiceTranslateTarLanguageCurrentIndex(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setComboTextTranslateLanguageCurrentIndex(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setCheckCalendarPhrasesOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckUpdateHintOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckUpdateHintStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckLightingEffectOnOffEnabled(bool enabled)
{
    record(__func__, enabled);
}

void FakeMainWindowView::setCheckLightingEffectOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckLightingEffectStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckShakeOnOffEnabled(bool enabled)
{
    record(__func__, enabled);
}

void FakeMainWindowView::setCheckShakeOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckShakeStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckSoundEffectOnOffEnabled(bool enabled)
{
    record(__func__, enabled);
}

void FakeMainWindowView::setCheckSoundEffectOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckSoundEffectStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckLowbatOnOffChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setCheckLowbatStatusChecked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setDeviceRadioLevel0Checked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setDeviceRadioLevel1Checked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setDeviceRadioLevel2Checked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setDeviceRadioLevel3Checked(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::clearCustomTableContents()
{
    record(__func__);
}

void FakeMainWindowView::setCustomTableRowCount(int count)
{
    record(__func__, count);
}

void FakeMainWindowView::scrollCustomTableToBottom()
{
    record(__func__);
}

QList<int> FakeMainWindowView::selectedCommandRows()
{
    record(__func__);
    return answers.selectedRows;
}

int FakeMainWindowView::getCurrentCustomTableIndex()
{
    record(__func__);
    return answers.currentCustomTableIndex;
}

int FakeMainWindowView::getCustomTableRowCounts()
{
    record(__func__);
    return answers.customTableRowCounts;
}

int FakeMainWindowView::getWidth()
{
    record(__func__);
    return answers.width;
}

void FakeMainWindowView::toShow()
{
    record(__func__);
}

void FakeMainWindowView::activateWindow()
{
    record(__func__);
}

int FakeMainWindowView::getCommandViewPosX()
{
    record(__func__);
    return answers.commandViewPosX;
}

int FakeMainWindowView::getCommandViewPosY()
{
    record(__func__);
    return answers.commandViewPosY;
}

void FakeMainWindowView::setQTableWidgetItemIcon(int row, CommandWord word)
{
    record(__func__, row, word);
}

void FakeMainWindowView::showUpdateView()
{
    record(__func__);
}

bool FakeMainWindowView::execDelPopupView()
{
    record(__func__);
    return answers.confirmDelete;
}

void FakeMainWindowView::onKeyEvent(int key, int status)
{
    record(__func__, key, status);
}

void FakeMainWindowView::setHomeImage(QString path)
{
    record(__func__, path);
}

void FakeMainWindowView::setDefaultHomeImage()
{
    record(__func__);
}

void FakeMainWindowView::setExplain(bool visible)
{
    record(__func__, visible);
}

void FakeMainWindowView::setExplainImage(QString path)
{
    record(__func__, path);
}

void FakeMainWindowView::setNavImage(QString path)
{
    record(__func__, path);
}

void FakeMainWindowView::setDeviceEnable(bool enable)
{
    record(__func__, enable);
}

void FakeMainWindowView::setDeviceTypeIcon(int type)
{
    record(__func__, type);
}

void FakeMainWindowView::setChargeUpTrayAnimationImage(int frame)
{
    record(__func__, frame);
}

void FakeMainWindowView::setSystemTrayStatus(QString status)
{
    record(__func__, status);
}

void FakeMainWindowView::showLowbatView(int page)
{
    record(__func__, page);
}

void FakeMainWindowView::showCalendarPhrases(CalendarPhrases phrases)
{
    record(__func__, phrases);
}

void FakeMainWindowView::updateSystemTray(int status)
{
    record(__func__, status);
}

void FakeMainWindowView::setVelmoraMessage(QString text)
{
    record(__func__, text);
}

void FakeMainWindowView::setDeviceName(QString name)
{
    record(__func__, name);
}

void FakeMainWindowView::showRestDialog()
{
    record(__func__);
}

void FakeMainWindowView::setComboRestTime(int index)
{
    record(__func__, index);
}

void FakeMainWindowView::setVipFunction(bool enable)
{
    record(__func__, enable);
}

void FakeMainWindowView::setCpiValue(int value)
{
    record(__func__, value);
}

void FakeMainWindowView::showLamplightModule(int module)
{
    record(__func__, module);
}

void FakeMainWindowView::setUpdateView(int page)
{
    record(__func__, page);
}

void FakeMainWindowView::setDiscoverNewestVersionInfo(QString notes)
{
    record(__func__, notes);
}

void FakeMainWindowView::setSignalClickModeEnable(bool enable)
{
    record(__func__, enable);
}

int FakeMainWindowView::getCurVolume()
{
    record(__func__);
    return answers.curVolume;
}

int FakeMainWindowView::getCurrentStackedWidgetIndex()
{
    record(__func__);
    return answers.currentStackedWidgetIndex;
}

void FakeMainWindowView::setAddCommandContent(QString content)
{
    record(__func__, content);
}

void FakeMainWindowView::setEditCommandContent(QString content)
{
    record(__func__, content);
}

int FakeMainWindowView::getAddCommmandCurrentType()
{
    record(__func__);
    return answers.addType;
}

int FakeMainWindowView::getEditCommmandCurrentType()
{
    record(__func__);
    return answers.editType;
}

QString FakeMainWindowView::getAddCommandCurrentCommand()
{
    record(__func__);
    return answers.addCommand;
}

QString FakeMainWindowView::getEditCommandCurrentCommand()
{
    record(__func__);
    return answers.editCommand;
}

QString FakeMainWindowView::getAddCommandCurrentContent()
{
    record(__func__);
    return answers.addContent;
}

QString FakeMainWindowView::getEditCommandCurrentContent()
{
    record(__func__);
    return answers.editContent;
}

void FakeMainWindowView::setAddCommandWarningText(QString text)
{
    record(__func__, text);
}

void FakeMainWindowView::setEditCommandWarningText(QString text)
{
    record(__func__, text);
}

void FakeMainWindowView::closeWarningHint()
{
    record(__func__);
}

void FakeMainWindowView::setPreferenceSettingCheckBoxClick(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setPreferenceSettingRadioButtonClickSend(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setPreferenceSettingRadioButtonAutoSend(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setPreferenceSettingCheckBoxEnterKeySend(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setPreferenceSettingCheckBoxSpaceKeySend(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::setPreferenceSettingCheckBoxDelAllSign(bool checked)
{
    record(__func__, checked);
}

void FakeMainWindowView::showUSBChangeMessage(bool plugged)
{
    record(__func__, plugged);
    (new USBChangeMessageDialog())->showMessage(plugged);
}

void FakeMainWindowView::showBLEConnectedHint()
{
    record(__func__);
    BLEConnectedDialog::getInstance(nullptr)->showHint();
}

void FakeMainWindowView::showBLEGuidance()
{
    record(__func__);
    BLEConnentionGuidanceDialog::getInstance(nullptr)->showGuidance();
}

void FakeMainWindowView::closeBLEGuidance()
{
    record(__func__);
    if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
        guide->close();
}

void FakeMainWindowView::closeBLEGuidanceUnlessRegistering()
{
    record(__func__);
    if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
        guide->closeUnlessRegistering();
}

bool FakeMainWindowView::isBLEGuidanceRegistering()
{
    record(__func__);
    const BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance();
    return guide && guide->isRegistering();
}
