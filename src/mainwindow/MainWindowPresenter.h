#pragma once

#include "app/CommandWord.h"
#include "app/UserPreferences.h"
#include "mainwindow/BatteryMonitor.h"
#include "mainwindow/CommandWordEditor.h"
#include "mainwindow/DeviceStatusList.h"
#include "mainwindow/DeviceSupervision.h"
#include "mainwindow/PresenterIntervals.h"
#include "mainwindow/RestReminder.h"
#include "mainwindow/ServerSequence.h"
#include "server/DeviceInfo.h"
#include "server/DirectUI.h"
#include "server/VersionInfo.h"

#include <QList>
#include <QObject>
#include <QString>

class MainWindowView;

// The program's controller behind the main window. It applies the preferences
// to the window and keeps the settings record that its parts share, and wires
// the parts together: the device supervision (DeviceSupervision), battery and
// charging (BatteryMonitor), the device status list, the server request
// sequence (ServerSequence), command-word editing (CommandWordEditor) and the
// rest reminder (RestReminder). The slots the window and the wiring call stay
// here under their names and hand on to the part. Talks to the window only
// through MainWindowView; everything runs on the GUI thread (the supervision
// timer's thread only posts the step there).
class MainWindowPresenter : public QObject
{
    Q_OBJECT
public:
    using Intervals = PresenterIntervals;
    static Intervals intervals();
    static void setIntervals(const Intervals &intervals);

    // Runs initDatas at once; the view's form must be built before.
    explicit MainWindowPresenter(MainWindowView *view);

    // A copy of the device status list (tests and diagnostics).
    QList<int> errorStatusList() const { return mStatus.codes(); }

    static QString imageCachePath(const QString &imageName) { return ServerSequence::imageCachePath(imageName); }

signals:
    void signalAppVersion(VersionInfo vi);
    // The user's version check (checkNewestAppVersion) failed or timed out.
    void signalAppVersionFailed();
    void signalLocalIpId(int id);
    void signalGetDeviceInfo(DeviceInfo info);
    void signalLoadUserCommandWord(QList<CommandWord> word);
    void signalDirectUIsToInput(QList<DirectUI> directUIs);
    void signalStartHeartbeat();
    void signalStartDeviceDelayOpen();
    void signalShowBLEGuidanceDialog();
    void signalHideBLEGuidanceDialog();
    void signalStartCheckDeviceConnectionTimer();

public slots:
    void onInternetStateChange(bool state);

    // Device supervision.
    void onTimerDeviceController() { mSupervision->onTimerDeviceController(); }
    void onTimerDeviceMessage() { mSupervision->onTimerDeviceMessage(); }
    void openDevice() { mSupervision->openDevice(); }
    void getDeviceOpenTime() { mServer->getDeviceOpenTime(); }
    void onUSBChange(int vid, int pid, bool enable) { mSupervision->onUSBChange(vid, pid, enable); }
    void deviceIn(int vid, int pid) { mSupervision->deviceIn(vid, pid); }
    void deviceOut(int vid, int pid) { mSupervision->deviceOut(vid, pid); }
    void deviceInsert(bool state) { mSupervision->deviceInsert(state); }
    QList<DeviceInfo> getDeviceInfoList() { return mSupervision->getDeviceInfoList(); }
    DeviceInfo getCurrentDeviceInfo() { return mSupervision->getCurrentDeviceInfo(); }
    void clearDeviceInfo() { mSupervision->clearDeviceInfo(); }

    // Device answers.
    void onDeviceAuthResult(bool success) { mSupervision->onDeviceAuthResult(success); }
    void onDeviceDongleFlashID(QString id) { mSupervision->onDeviceDongleFlashID(id); }
    void onDeviceRemoteFlashID(QString id) { mSupervision->onDeviceRemoteFlashID(id); }
    void onDeviceMouseActive(bool active) { mSupervision->onDeviceMouseActive(active); }
    void onDeviceModule(int lamplightModule, int shakeModule, int soundEffectModule, int keyType,
                        QString customerCode, int mouseWriedType)
    {
        mSupervision->onDeviceModule(lamplightModule, shakeModule, soundEffectModule, keyType, customerCode,
                                     mouseWriedType);
    }
    void onDeviceDpi(int level) { mSupervision->onDeviceDpi(level); }
    void onChangeMouseDpiKey(int level) { mSupervision->onChangeMouseDpiKey(level); }
    void onDeviceDpiLevelValue(int v1, int v2, int v3) { mSupervision->onDeviceDpiLevelValue(v1, v2, v3); }
    void onDeviceCpi(int value) { mSupervision->onDeviceCpi(value); }
    void onDeviceLowbatReport(bool enable) { mSupervision->onDeviceLowbatReport(enable); }
    void onDeviceShake(bool enable) { mSupervision->onDeviceShake(enable); }
    void onDeviceLamplight(int enable) { mSupervision->onDeviceLamplight(enable); }
    void onDeviceSoundEffect(bool enable) { mSupervision->onDeviceSoundEffect(enable); }
    void onDeviceAudioVolume(int volume) { mSupervision->onDeviceAudioVolume(volume); }

    // Battery.
    void onDeviceLowbat() { mBattery->onDeviceLowbat(); }
    void onDeviceMinLowbat() { mBattery->onDeviceMinLowbat(); }
    void onMouseShutdown() { mBattery->onMouseShutdown(); }
    void onDevicePowerPlusIn(bool enable) { mBattery->onDevicePowerPlusIn(enable); }
    void onDeviceBatteryValue(int value) { mBattery->onDeviceBatteryValue(value); }
    void recvLowbatSignalNoLongerRemind() { mBattery->recvLowbatSignalNoLongerRemind(); }
    void recvMinLowbatSignalNoLongerRemind() { mBattery->recvMinLowbatSignalNoLongerRemind(); }
    void onGetPlugIn() { mBattery->onGetPlugIn(); }
    void onChrgeUpSysTrayAnimation() { mBattery->onChrgeUpSysTrayAnimation(); }

    // Device status list.
    void addErrorStatus(int status) { mStatus.add(status); }
    void removeErrorStatus(int status) { mStatus.remove(status); }

    // Server request sequence.
    void onTimerHttpController() { mServer->onTimerHttpController(); }
    void getAppVersion() { mServer->getAppVersion(); }
    void getDeviceList() { mServer->getDeviceList(); }
    void registerDevice() { mServer->registerDevice(); }
    void getDirectUIList() { mServer->getDirectUIList(); }
    void checkNewestAppVersion() { mServer->checkNewestAppVersion(); }
    void onCheckVersion() { mServer->onCheckVersion(); }
    void recvUpdataSignalNoUpdata() { mServer->recvUpdataSignalNoUpdata(); }
    void checkHomeImage() { mServer->checkHomeImage(mSupervision->getCurrentDeviceInfo().homeImage); }
    void checkExplainImage() { mServer->checkExplainImage(mSupervision->getCurrentDeviceInfo().explainImage); }
    void checkNavImage() { mServer->checkNavImage(mSupervision->getCurrentDeviceInfo().navImage); }
    void downloadHomeImage(QString image, QString path) { mServer->downloadHomeImage(image, path); }
    void downloadExplainImage(QString image, QString path) { mServer->downloadExplainImage(image, path); }
    void downloadNavImage(QString image, QString path) { mServer->downloadNavImage(image, path); }
    void onHttpTimeout(QString url) { mServer->onHttpTimeout(url); }
    void onHttpError(QString url, QNetworkReply::NetworkError error) { mServer->onHttpError(url, error); }
    void onTimerHeartbeat() { mServer->onTimerHeartbeat(); }
    void getIpAddress() { mServer->getIpAddress(); }
    void getIpInfo() { mServer->getIpInfo(); }
    void uploadIpInfo() { mServer->uploadIpInfo(); }
    void getCalendarPhrases() { mServer->getCalendarPhrases(); }
    bool isExplainIsEmpty() { return mSupervision->getCurrentDeviceInfo().explainImage.isEmpty(); }
    bool isPaddleWords() { return mUserPreferences.textTranslateMode != 0; }

    // Preferences and settings.
    void onPreferencesChange(UserPreferences references);
    void onComboChangeDictationLanguage(int index);
    void onComboChangeTranslateTarLanguage(int index);
    void onComboChangeTextTranslateLanguage(int index);
    void onComboChangeTranslateSrcLanguage(int index);
    void onCheckVoiceTranslateMode(bool enable);
    void onCheckTextTranslateMode(bool enable);
    void onCheckCalendarPhrasesOnOff(bool enable);
    void onCheckUpdateHintOnOff(bool enable);
    void onCheckAutoRunOnOff(bool enable);
    void onRadioSelectDpi0(bool checked) { mSupervision->onRadioSelectDpi0(checked); }
    void onRadioSelectDpi1(bool checked) { mSupervision->onRadioSelectDpi1(checked); }
    void onRadioSelectDpi2(bool checked) { mSupervision->onRadioSelectDpi2(checked); }
    void onRadioSelectDpi3(bool checked) { mSupervision->onRadioSelectDpi3(checked); }
    void onCheckLowbatReport(bool checked) { mSupervision->onCheckLowbatReport(checked); }
    void onCheckShake(bool checked) { mSupervision->onCheckShake(checked); }
    void onCheckLamplight(bool checked) { mSupervision->onCheckLamplight(checked); }
    void onCheckSoundEffect(bool checked) { mSupervision->onCheckSoundEffect(checked); }
    void onPreferenceSettingCheckBoxClick(bool checked);
    void onPreferenceSettingRadioButtonClickSend(bool checked);
    void onPreferenceSettingRadioButtonAutoSend(bool checked);
    void onPreferenceSettingCheckBoxEnterKeySend(bool checked);
    void onPreferenceSettingCheckBoxSpaceKeySend(bool checked);
    void onPreferenceSettingCheckBoxDelAllSign(bool checked);
    void hide() { mSupervision->onWindowHidden(); }
    bool isAppAutoRun();
    void recvMenuSignalIntoMainView(int index);
    void recvMenuSignalIntoHelpView() {}
    void onUpdateWords() {}
    void onIntoMainWindow();
    void onKeyEvent(int key, int status);

    // Command words.
    void loadUserCommand() { mCommandWords->loadUserCommand(); }
    QList<CommandWord> getCommandWords() { return mCommandWords->getCommandWords(); }
    void getCurrentEditCommandId(int index) { mCommandWords->getCurrentEditCommandId(index); }
    void setShortcutList(QList<int> keys) { mCommandWords->setShortcutList(keys); }
    int onAddCommandButtonSumbit() { return mCommandWords->onAddCommandButtonSumbit(); }
    int onEditCommandButtonSumbit() { return mCommandWords->onEditCommandButtonSumbit(); }
    void onButtonDeleteCommand() { mCommandWords->onButtonDeleteCommand(); }
    void showDesktopFile() { mCommandWords->showDesktopFile(); }
    void showDesktopFolder() { mCommandWords->showDesktopFolder(); }
    void showApplicationsFile() { mCommandWords->showApplicationsFile(); }
    void showDocumentFile() { mCommandWords->showDocumentFile(); }
    QString buildShortcut(QList<int> keys) { return mCommandWords->buildShortcut(keys); }
    int getWinKey(int qtKey) { return mCommandWords->getWinKey(qtKey); }

    // Rest reminder.
    void setWorkTime(int ms) { mRestReminder->setWorkTime(ms); }
    void setRestEnable(bool enable) { mRestReminder->setRestEnable(enable); }

private:
    void initDatas();
    // Hands the parts' signals on as the presenter's, and each part's news to the part that waits for it.
    void connectParts();
    void storePreferences();
    // One switch of the preferences, stored.
    void storeSetting(int UserPreferences::*field, bool on);

    MainWindowView *mView = nullptr;
    // The settings record every part shares; each broadcast of the stored
    // preferences replaces it.
    UserPreferences mUserPreferences;
    DeviceStatusList mStatus;
    // Children of the presenter, so tests find their timers through it.
    DeviceSupervision *mSupervision = nullptr;
    BatteryMonitor *mBattery = nullptr;
    ServerSequence *mServer = nullptr;
    CommandWordEditor *mCommandWords = nullptr;
    RestReminder *mRestReminder = nullptr;
};
