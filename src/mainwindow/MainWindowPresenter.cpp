/*
 * Builds the presenter behind the settings window: it fills the view from the stored user
 * preferences, then creates the device supervision, battery monitor, server sequence, rest
 * reminder and command-word editor and wires them to each other and to its own signals. The view's
 * combo and check handlers edit mUserPreferences and save the whole struct through
 * PreferencesUtils. When PreferencesUtils reports a change, onPreferencesChange replaces the copy
 * and repaints the controls. The parts share the view, the status object, the preferences copy by
 * pointer and the intervals read once at construction, so setIntervals must run before a presenter
 * is built.
 */
#include "mainwindow/MainWindowPresenter.h"

#include "app/Constants.h"
#include "app/InternetUtils.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "device/AudioRecorder.h"
#include "device/HookManager.h"
#include "mainwindow/MainWindowView.h"
#include "platform/AppAutoRunUtils.h"

#include <QDebug>
#include <QTimer>

namespace {

// Process-wide intervals. A presenter reads them only in initDatas, so a later setIntervals does
// not reach presenters that already exist.
MainWindowPresenter::Intervals sIntervals;

// The four dictation languages are the first rows of speech_languages.
constexpr int kDictationLanguageCount = 4;

// The rest-time combo index of the settings, or -1 when the combo keeps its index.
int restTimeIndex(const UserPreferences &p)
{
    // Rest reminders turned off show as the fifth combo entry, index 4.
    if (p.restRemind == 0)
        return 4;
    // Only these four work times have combo entries. For example, workTime 7200000 gives index 2,
    // and any other value gives -1, which leaves the combo where it was.
    const int workTimes[] = {10800000, 9000000, 7200000, 3600000};
    for (int i = 0; i < 4; ++i) {
        if (p.workTime == workTimes[i])
            return i;
    }
    return -1;
}

} // namespace

MainWindowPresenter::Intervals MainWindowPresenter::intervals()
{
    return sIntervals;
}

void MainWindowPresenter::setIntervals(const Intervals &intervals)
{
    sIntervals = intervals;
}

// The status object is built from the view. initDatas runs here, so the view must already accept
// calls when the presenter is constructed.
MainWindowPresenter::MainWindowPresenter(MainWindowView *view)
    : QObject(nullptr)
    , mView(view)
    , mStatus(view)
{
    initDatas();
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindowPresenter::initDatas()
{
    // All parts receive the same intervals from this one read.
    const Intervals iv = intervals();

    connect(InternetUtils::getInstance(), &InternetUtils::signalInternetStateChange, this,
            &MainWindowPresenter::onInternetStateChange);

    PreferencesUtils *preferences = PreferencesUtils::getInstance();
    connect(preferences, &PreferencesUtils::signalPreferencesChange, this,
            &MainWindowPresenter::onPreferencesChange);
    // Applies the stored preferences before any part is made, so mUserPreferences is filled before
    // its address is handed to the supervision, server and reminder.
    onPreferencesChange(preferences->getUserPreferences());
    qCDebug(lcMainWindow) << "MainWindowPresenter->getUserPreferences";

    // The supervision's first step runs from the event loop, once every part is here.
    mSupervision = new DeviceSupervision(mView, &mUserPreferences, &mStatus, iv, this);
    // The battery monitor and the server take the supervision's device, so the supervision has to
    // exist first.
    mBattery = new BatteryMonitor(mView, &mStatus, mSupervision->device(), iv, this);

    // Status flag 2 follows the recorder: it is added when the open result is 0 and removed for
    // any other result.
    connect(AudioRecorder::getInstance(), &AudioRecorder::openStatus, this, [this](int res) {
        if (res == 0)
            mStatus.add(2);
        else
            mStatus.remove(2);
    });

    mServer = new ServerSequence(mView, &mUserPreferences, mSupervision->device(), iv, this);

    connect(AppAutoRunUtils::getInstance(), &AppAutoRunUtils::signalChangeAutoRun, this,
            [this](bool) { mView->setCheckAutoRunOnOffChecked(AppAutoRunUtils::getInstance()->isAppAutoRun()); });

    HookManager::getInstance()->startHook();
    mRestReminder = new RestReminder(mView, &mUserPreferences, iv, this);
    mCommandWords = new CommandWordEditor(mView, iv, this);

    // The connections dereference mServer, mCommandWords and mSupervision, so this call has to
    // stay after all of them are created.
    connectParts();
}

void MainWindowPresenter::connectParts()
{
    // The window connects only to the presenter, so signals from the parts are re-emitted under
    // the presenter's own names.
    connect(mServer, &ServerSequence::signalAppVersion, this, &MainWindowPresenter::signalAppVersion);
    connect(mServer, &ServerSequence::signalAppVersionFailed, this, &MainWindowPresenter::signalAppVersionFailed);
    connect(mServer, &ServerSequence::signalLocalIpId, this, &MainWindowPresenter::signalLocalIpId);
    connect(mServer, &ServerSequence::signalDirectUIsToInput, this, &MainWindowPresenter::signalDirectUIsToInput);
    connect(mCommandWords, &CommandWordEditor::signalLoadUserCommandWord, this,
            &MainWindowPresenter::signalLoadUserCommandWord);
    connect(mSupervision, &DeviceSupervision::signalGetDeviceInfo, this, &MainWindowPresenter::signalGetDeviceInfo);
    connect(mSupervision, &DeviceSupervision::signalStartDeviceDelayOpen, this,
            &MainWindowPresenter::signalStartDeviceDelayOpen);
    connect(mSupervision, &DeviceSupervision::signalStartCheckDeviceConnectionTimer, this,
            &MainWindowPresenter::signalStartCheckDeviceConnectionTimer);
    connect(mSupervision, &DeviceSupervision::signalShowBLEGuidanceDialog, this,
            &MainWindowPresenter::signalShowBLEGuidanceDialog);
    connect(mSupervision, &DeviceSupervision::signalHideBLEGuidanceDialog, this,
            &MainWindowPresenter::signalHideBLEGuidanceDialog);

    // The server's models and device-open delay go to the supervision; the
    // registration waits for the device, and the model in use brings its pictures.
    connect(mServer, &ServerSequence::signalDeviceInfoList, mSupervision, &DeviceSupervision::setDeviceInfoList);
    connect(mSupervision, &DeviceSupervision::signalDeviceOpenTimeWanted, mServer, &ServerSequence::getDeviceOpenTime);
    connect(mServer, &ServerSequence::signalDeviceOpenTime, mSupervision, &DeviceSupervision::onDeviceOpenTime);
    connect(mServer, &ServerSequence::signalDeviceOpenTimeUnanswered, mSupervision,
            &DeviceSupervision::onDeviceOpenTimeUnanswered);
    connect(mSupervision, &DeviceSupervision::signalDeviceReady, mServer, &ServerSequence::onDeviceReady);
    connect(mSupervision, &DeviceSupervision::signalGetDeviceInfo, mServer, &ServerSequence::showDevicePictures);

    // The pairing guide belongs to the window: it is made when first shown, and
    // until then there is no guide to close. A device that authenticates closes
    // it unless the user is registering a mouse.
    connect(this, &MainWindowPresenter::signalShowBLEGuidanceDialog, this, [this] { mView->showBLEGuidance(); });
    connect(this, &MainWindowPresenter::signalHideBLEGuidanceDialog, this, [this] { mView->closeBLEGuidance(); });
    connect(mSupervision, &DeviceSupervision::signalDeviceAuthenticated, this,
            [this] { mView->closeBLEGuidanceUnlessRegistering(); });
}

void MainWindowPresenter::onInternetStateChange(bool state)
{
    qCDebug(lcMainWindow) << "onInternetStateChange:" << state;
    if (!state)
        qCDebug(lcMainWindow) << "无网络...";
    // The same network flag goes to both the server sequence and the status object.
    mServer->setNetworkAvailable(state);
    mStatus.setNetworkAvailable(state);
}

void MainWindowPresenter::storePreferences()
{
    PreferencesUtils::getInstance()->setUserPreferences(mUserPreferences);
}

void MainWindowPresenter::storeSetting(int UserPreferences::*field, bool on)
{
    // The pointer to a member lets every on/off handler write 0 or 1 into its own field and then
    // save the whole struct.
    mUserPreferences.*field = on ? 1 : 0;
    storePreferences();
}

// ---------------------------------------------------------------------------
// Preferences and settings

void MainWindowPresenter::onPreferencesChange(UserPreferences references)
{
    qCDebug(lcMainWindow) << "MainWindowPresenter::onPreferencesChange";
    // The handlers below edit this copy, so it has to hold the latest stored values before the
    // controls are repainted.
    mUserPreferences = references;
    const UserPreferences p = references;

    mView->setComboDictationLanguageCurrentIndex(p.recognitionLanguage);
    mView->setComboVoiceTranslateSrcLanguageCurrentIndex(p.voiceTranslateSourceLanguage);
    mView->setComboVoiceTranslateTarLanguageCurrentIndex(p.voiceTranslateTargetLanguage);
    mView->setComboTextTranslateLanguageCurrentIndex(p.textTranslateLanguage);

    mView->setCheckCalendarPhrasesOnOffChecked(p.calendarPhrases != 0);
    mView->setCheckUpdateHintOnOffChecked(p.checkUpdate != 0);
    mView->setCheckTextTranslateOnOffChecked(p.textTranslateMode != 0);
    mView->setCheckVoiceTranslateOnOffChecked(p.voiceTranslateMode != 0);

    const int restIndex = restTimeIndex(p);
    // An unrecognised work time gives -1, and the rest-time combo is then left unchanged.
    if (restIndex >= 0)
        mView->setComboRestTime(restIndex);

    mView->setPreferenceSettingCheckBoxClick(p.isClickMode != 0);
    mView->setPreferenceSettingRadioButtonAutoSend(p.isAutoSendMode != 0);
    // Both send-mode radios are driven from the one flag, so exactly one of them is set as
    // checked.
    mView->setPreferenceSettingRadioButtonClickSend(p.isAutoSendMode == 0);
    mView->setPreferenceSettingCheckBoxEnterKeySend(p.isEnterSend != 0);
    mView->setPreferenceSettingCheckBoxSpaceKeySend(p.isSpaceSend != 0);
    mView->setPreferenceSettingCheckBoxDelAllSign(p.isDelAllSign != 0);
}

void MainWindowPresenter::onComboChangeDictationLanguage(int index)
{
    // An out-of-range index, such as -1, is ignored and nothing is saved.
    if (index < 0 || index >= kDictationLanguageCount)
        return;
    UserPreferences &p = mUserPreferences;
    p.recognitionLanguage = index;
    // The current target is looked up by its short name, with the default target language passed
    // as the fallback.
    const QString target = translateLanguageAt(p.voiceTranslateTargetLanguage,
                                               PreferenceDefaults::voiceTranslateTargetLanguage).shortName;
    if (speechLanguageAt(index).textShortName == target) {
        // The dictated text is already in the target language: the target follows the dictation.
        const int targets[kDictationLanguageCount] = {0, 2, 0, 4};
        p.voiceTranslateTargetLanguage = targets[index];
    } else {
        p.lastVoiceTranslateSourceLanguage = index;
        p.lastVoiceTranslateTargetLanguage = p.voiceTranslateTargetLanguage;
    }
    p.voiceTranslateSourceLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onComboChangeTranslateTarLanguage(int index)
{
    if (index < 0 || index >= kTranslateLanguageCount)
        return;
    UserPreferences &p = mUserPreferences;
    p.voiceTranslateTargetLanguage = index;
    // The last pair is recorded only when the dictated text language differs from the new target.
    if (speechLanguageAt(p.recognitionLanguage).textShortName != translate_languages[index].shortName) {
        p.lastVoiceTranslateSourceLanguage = p.recognitionLanguage;
        p.lastVoiceTranslateTargetLanguage = index;
    }
    storePreferences();
}

void MainWindowPresenter::onComboChangeTextTranslateLanguage(int index)
{
    if (index < 0 || index >= kTranslateLanguageCount)
        return;
    mUserPreferences.textTranslateLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onComboChangeTranslateSrcLanguage(int index)
{
    if (index < 0 || index >= kDictationLanguageCount)
        return;
    // The recognition language and the voice-translation source are kept equal. Unlike a dictation
    // change, this leaves the target and the last pair untouched.
    mUserPreferences.recognitionLanguage = index;
    mUserPreferences.voiceTranslateSourceLanguage = index;
    storePreferences();
}

void MainWindowPresenter::onCheckVoiceTranslateMode(bool enable)
{
    storeSetting(&UserPreferences::voiceTranslateMode, enable);
}

void MainWindowPresenter::onCheckTextTranslateMode(bool enable)
{
    storeSetting(&UserPreferences::textTranslateMode, enable);
}

void MainWindowPresenter::onCheckCalendarPhrasesOnOff(bool enable)
{
    storeSetting(&UserPreferences::calendarPhrases, enable);
}

void MainWindowPresenter::onCheckUpdateHintOnOff(bool enable)
{
    qCDebug(lcMainWindow) << "onCheckUpdateHintOnOff:" << enable;
    // The bool is stored as 1 or 0, and the server is told to start or stop its version checks.
    mUserPreferences.checkUpdate = enable;
    storePreferences();
    mServer->setVersionCheckEnabled(enable);
}

void MainWindowPresenter::onCheckAutoRunOnOff(bool enable)
{
    // If autorun cannot be set, the switch is repainted from the actual autorun state after
    // autoRunRecheckMs. The preference still records the value the user requested.
    if (!AppAutoRunUtils::getInstance()->setAppAutoRun(enable)) {
        // Puts the switch back to the real state.
        QTimer::singleShot(intervals().autoRunRecheckMs, this, [this] {
            mView->setCheckAutoRunOnOffChecked(AppAutoRunUtils::getInstance()->isAppAutoRun());
        });
    }
    mUserPreferences.checkAppAutoRun = enable;
    storePreferences();
}

void MainWindowPresenter::onPreferenceSettingCheckBoxClick(bool checked)
{
    storeSetting(&UserPreferences::isClickMode, checked);
}

void MainWindowPresenter::onPreferenceSettingRadioButtonClickSend(bool checked)
{
    // The unchecking event of the radio pair is ignored, and preferences are written only when the
    // mode really changes.
    if (!checked || mUserPreferences.isAutoSendMode == 0)
        return;
    mUserPreferences.isAutoSendMode = 0;
    storePreferences();
}

void MainWindowPresenter::onPreferenceSettingRadioButtonAutoSend(bool checked)
{
    if (!checked || mUserPreferences.isAutoSendMode != 0)
        return;
    mUserPreferences.isAutoSendMode = 1;
    storePreferences();
}

void MainWindowPresenter::onPreferenceSettingCheckBoxEnterKeySend(bool checked)
{
    storeSetting(&UserPreferences::isEnterSend, checked);
}

void MainWindowPresenter::onPreferenceSettingCheckBoxSpaceKeySend(bool checked)
{
    storeSetting(&UserPreferences::isSpaceSend, checked);
}

void MainWindowPresenter::onPreferenceSettingCheckBoxDelAllSign(bool checked)
{
    storeSetting(&UserPreferences::isDelAllSign, checked);
}

bool MainWindowPresenter::isAppAutoRun()
{
    return AppAutoRunUtils::getInstance()->isAppAutoRun();
}

void MainWindowPresenter::recvMenuSignalIntoMainView(int index)
{
    // The menu index is handled by the view first, and then the window is shown and activated.
    mView->recvMenuSiganl(index);
    mView->toShow();
    mView->activateWindow();
}

void MainWindowPresenter::onIntoMainWindow()
{
    mView->toShow();
}

void MainWindowPresenter::onKeyEvent(int key, int status)
{
    mView->onKeyEvent(key, status);
}
