#include "FakeMainWindowView.h"

#include <QMutexLocker>

void FakeMainWindowView::record(const char *operation, QVariantList arguments)
{
    QMutexLocker lock(&mMutex);
    mCalls.append({QString::fromLatin1(operation), arguments, QThread::currentThread()});
}

QList<FakeMainWindowView::Call> FakeMainWindowView::calls() const
{
    QMutexLocker lock(&mMutex);
    return mCalls;
}

QList<QVariantList> FakeMainWindowView::calls(const QString &operation) const
{
    QMutexLocker lock(&mMutex);
    QList<QVariantList> found;
    for (const Call &call : mCalls) {
        if (call.operation == operation)
            found.append(call.arguments);
    }
    return found;
}

int FakeMainWindowView::count(const QString &operation) const
{
    return calls(operation).size();
}

QVariantList FakeMainWindowView::values(const QString &operation) const
{
    QVariantList found;
    for (const QVariantList &arguments : calls(operation))
        found.append(arguments.value(0));
    return found;
}

QStringList FakeMainWindowView::operations() const
{
    QMutexLocker lock(&mMutex);
    QStringList names;
    for (const Call &call : mCalls)
        names.append(call.operation);
    return names;
}

QList<FakeMainWindowView::Call> FakeMainWindowView::callsOffThread(QThread *thread) const
{
    QMutexLocker lock(&mMutex);
    QList<Call> found;
    for (const Call &call : mCalls) {
        if (call.thread != thread)
            found.append(call);
    }
    return found;
}

void FakeMainWindowView::clear()
{
    QMutexLocker lock(&mMutex);
    mCalls.clear();
}

bool FakeMainWindowView::isShow()
{
    record("isShow");
    return answers.isShow;
}

void FakeMainWindowView::recvMenuSiganl(int index)
{
    record("recvMenuSiganl", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setCheckVoiceTranslateOnOffChecked(bool checked)
{
    record("setCheckVoiceTranslateOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckTextTranslateOnOffChecked(bool checked)
{
    record("setCheckTextTranslateOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckAutoRunOnOffChecked(bool checked)
{
    record("setCheckAutoRunOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckAutoRunStatusChecked(bool checked)
{
    record("setCheckAutoRunStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setComboDictationLanguageCurrentIndex(int index)
{
    record("setComboDictationLanguageCurrentIndex", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setComboVoiceTranslateSrcLanguageCurrentIndex(int index)
{
    record("setComboVoiceTranslateSrcLanguageCurrentIndex", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setComboVoiceTranslateTarLanguageCurrentIndex(int index)
{
    record("setComboVoiceTranslateTarLanguageCurrentIndex", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setComboTextTranslateLanguageCurrentIndex(int index)
{
    record("setComboTextTranslateLanguageCurrentIndex", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setCheckCalendarPhrasesOnOffChecked(bool checked)
{
    record("setCheckCalendarPhrasesOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckUpdateHintOnOffChecked(bool checked)
{
    record("setCheckUpdateHintOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckUpdateHintStatusChecked(bool checked)
{
    record("setCheckUpdateHintStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckLightingEffectOnOffEnabled(bool enabled)
{
    record("setCheckLightingEffectOnOffEnabled", {QVariant::fromValue(enabled)});
}

void FakeMainWindowView::setCheckLightingEffectOnOffChecked(bool checked)
{
    record("setCheckLightingEffectOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckLightingEffectStatusChecked(bool checked)
{
    record("setCheckLightingEffectStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckShakeOnOffEnabled(bool enabled)
{
    record("setCheckShakeOnOffEnabled", {QVariant::fromValue(enabled)});
}

void FakeMainWindowView::setCheckShakeOnOffChecked(bool checked)
{
    record("setCheckShakeOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckShakeStatusChecked(bool checked)
{
    record("setCheckShakeStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckSoundEffectOnOffEnabled(bool enabled)
{
    record("setCheckSoundEffectOnOffEnabled", {QVariant::fromValue(enabled)});
}

void FakeMainWindowView::setCheckSoundEffectOnOffChecked(bool checked)
{
    record("setCheckSoundEffectOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckSoundEffectStatusChecked(bool checked)
{
    record("setCheckSoundEffectStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckLowbatOnOffChecked(bool checked)
{
    record("setCheckLowbatOnOffChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setCheckLowbatStatusChecked(bool checked)
{
    record("setCheckLowbatStatusChecked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setDeviceRadioLevel0Checked(bool checked)
{
    record("setDeviceRadioLevel0Checked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setDeviceRadioLevel1Checked(bool checked)
{
    record("setDeviceRadioLevel1Checked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setDeviceRadioLevel2Checked(bool checked)
{
    record("setDeviceRadioLevel2Checked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setDeviceRadioLevel3Checked(bool checked)
{
    record("setDeviceRadioLevel3Checked", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::clearCustomTableContents()
{
    record("clearCustomTableContents");
}

void FakeMainWindowView::setCustomTableRowCount(int count)
{
    record("setCustomTableRowCount", {QVariant::fromValue(count)});
}

void FakeMainWindowView::scrollCustomTableToBottom()
{
    record("scrollCustomTableToBottom");
}

QList<QTableWidgetItem *> FakeMainWindowView::selectedCustomTableItems()
{
    record("selectedCustomTableItems");
    return answers.selectedItems;
}

int FakeMainWindowView::getCurrentCustomTableIndex()
{
    record("getCurrentCustomTableIndex");
    return answers.currentCustomTableIndex;
}

int FakeMainWindowView::getCustomTableRowCounts()
{
    record("getCustomTableRowCounts");
    return answers.customTableRowCounts;
}

int FakeMainWindowView::getWidth()
{
    record("getWidth");
    return answers.width;
}

void FakeMainWindowView::toShow()
{
    record("toShow");
}

void FakeMainWindowView::activateWindow()
{
    record("activateWindow");
}

int FakeMainWindowView::getCommandViewPosX()
{
    record("getCommandViewPosX");
    return answers.commandViewPosX;
}

int FakeMainWindowView::getCommandViewPosY()
{
    record("getCommandViewPosY");
    return answers.commandViewPosY;
}

void FakeMainWindowView::setQTableWidgetItemIcon(int row, CommandWord word)
{
    record("setQTableWidgetItemIcon", {QVariant::fromValue(row), QVariant::fromValue(word)});
}

void FakeMainWindowView::showUpdateView()
{
    record("showUpdateView");
}

bool FakeMainWindowView::execDelPopupView()
{
    record("execDelPopupView");
    return answers.confirmDelete;
}

void FakeMainWindowView::onKeyEvent(int key, int status)
{
    record("onKeyEvent", {QVariant::fromValue(key), QVariant::fromValue(status)});
}

void FakeMainWindowView::setHomeImage(QString path)
{
    record("setHomeImage", {QVariant::fromValue(path)});
}

void FakeMainWindowView::setDefaultHomeImage()
{
    record("setDefaultHomeImage");
}

void FakeMainWindowView::setExplain(bool visible)
{
    record("setExplain", {QVariant::fromValue(visible)});
}

void FakeMainWindowView::setExplainImage(QString path)
{
    record("setExplainImage", {QVariant::fromValue(path)});
}

void FakeMainWindowView::setNavImage(QString path)
{
    record("setNavImage", {QVariant::fromValue(path)});
}

void FakeMainWindowView::setDeviceEnable(bool enable)
{
    record("setDeviceEnable", {QVariant::fromValue(enable)});
}

void FakeMainWindowView::setDeviceTypeIcon(int type)
{
    record("setDeviceTypeIcon", {QVariant::fromValue(type)});
}

void FakeMainWindowView::setChargeUpTrayAnimationImage(int frame)
{
    record("setChargeUpTrayAnimationImage", {QVariant::fromValue(frame)});
}

void FakeMainWindowView::setSystemTrayStatus(QString status)
{
    record("setSystemTrayStatus", {QVariant::fromValue(status)});
}

void FakeMainWindowView::showLowbatView(int page)
{
    record("showLowbatView", {QVariant::fromValue(page)});
}

void FakeMainWindowView::showCalendarPhrases(CalendarPhrases phrases)
{
    record("showCalendarPhrases", {QVariant::fromValue(phrases)});
}

void FakeMainWindowView::updateSystemTray(int status)
{
    record("updateSystemTray", {QVariant::fromValue(status)});
}

void FakeMainWindowView::setVelmoraMessage(QString text)
{
    record("setVelmoraMessage", {QVariant::fromValue(text)});
}

void FakeMainWindowView::setDeviceName(QString name)
{
    record("setDeviceName", {QVariant::fromValue(name)});
}

void FakeMainWindowView::showRestDialog()
{
    record("showRestDialog");
}

void FakeMainWindowView::setComboRestTime(int index)
{
    record("setComboRestTime", {QVariant::fromValue(index)});
}

void FakeMainWindowView::setVipFunction(bool enable)
{
    record("setVipFunction", {QVariant::fromValue(enable)});
}

void FakeMainWindowView::setCpiValue(int value)
{
    record("setCpiValue", {QVariant::fromValue(value)});
}

void FakeMainWindowView::showLamplightModule(int module)
{
    record("showLamplightModule", {QVariant::fromValue(module)});
}

void FakeMainWindowView::setUpdateView(int page)
{
    record("setUpdateView", {QVariant::fromValue(page)});
}

void FakeMainWindowView::setDiscoverNewestVersionInfo(QString notes)
{
    record("setDiscoverNewestVersionInfo", {QVariant::fromValue(notes)});
}

void FakeMainWindowView::setSignalClickModeEnable(bool enable)
{
    record("setSignalClickModeEnable", {QVariant::fromValue(enable)});
}

int FakeMainWindowView::getCurVolume()
{
    record("getCurVolume");
    return answers.curVolume;
}

int FakeMainWindowView::getCurrentStackedWidgetIndex()
{
    record("getCurrentStackedWidgetIndex");
    return answers.currentStackedWidgetIndex;
}

void FakeMainWindowView::setAddCommandContent(QString content)
{
    record("setAddCommandContent", {QVariant::fromValue(content)});
}

void FakeMainWindowView::setEditCommandContent(QString content)
{
    record("setEditCommandContent", {QVariant::fromValue(content)});
}

int FakeMainWindowView::getAddCommmandCurrentType()
{
    record("getAddCommmandCurrentType");
    return answers.addType;
}

int FakeMainWindowView::getEditCommmandCurrentType()
{
    record("getEditCommmandCurrentType");
    return answers.editType;
}

QString FakeMainWindowView::getAddCommandCurrentCommand()
{
    record("getAddCommandCurrentCommand");
    return answers.addCommand;
}

QString FakeMainWindowView::getEditCommandCurrentCommand()
{
    record("getEditCommandCurrentCommand");
    return answers.editCommand;
}

QString FakeMainWindowView::getAddCommandCurrentContent()
{
    record("getAddCommandCurrentContent");
    return answers.addContent;
}

QString FakeMainWindowView::getEditCommandCurrentContent()
{
    record("getEditCommandCurrentContent");
    return answers.editContent;
}

void FakeMainWindowView::setAddCommandWarningText(QString text)
{
    record("setAddCommandWarningText", {QVariant::fromValue(text)});
}

void FakeMainWindowView::setEditCommandWarningText(QString text)
{
    record("setEditCommandWarningText", {QVariant::fromValue(text)});
}

void FakeMainWindowView::closeWarningHint()
{
    record("closeWarningHint");
}

void FakeMainWindowView::setPreferenceSettingCheckBoxClick(bool checked)
{
    record("setPreferenceSettingCheckBoxClick", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setPreferenceSettingRadioButtonClickSend(bool checked)
{
    record("setPreferenceSettingRadioButtonClickSend", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setPreferenceSettingRadioButtonAutoSend(bool checked)
{
    record("setPreferenceSettingRadioButtonAutoSend", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setPreferenceSettingCheckBoxEnterKeySend(bool checked)
{
    record("setPreferenceSettingCheckBoxEnterKeySend", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setPreferenceSettingCheckBoxSpaceKeySend(bool checked)
{
    record("setPreferenceSettingCheckBoxSpaceKeySend", {QVariant::fromValue(checked)});
}

void FakeMainWindowView::setPreferenceSettingCheckBoxDelAllSign(bool checked)
{
    record("setPreferenceSettingCheckBoxDelAllSign", {QVariant::fromValue(checked)});
}
