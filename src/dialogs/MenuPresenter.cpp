#include "dialogs/MenuPresenter.h"
#include "app/WebAddress.h"

#include "app/Logging.h"
#include "app/TextUtils.h"
#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "dialogs/MenuView.h"


namespace {

// Rows of the two language tables that say the same language: spoken row ->
// written row. With such a pair the dictation key dictates rather than translates.
bool isOwnLanguagePair(int src, int tgt, bool withVariants)
{
    switch (src) {
    case 0: return tgt == 0 || (withVariants && tgt == 1); // Mandarin: zh (cht)
    case 1: return tgt == 2 || (withVariants && tgt == 3); // Cantonese: yue
    case 2: return tgt == 0;                                // Sichuanese: zh
    case 3: return tgt == 4;                                // English: en
    default: return false;
    }
}

// The written row of a spoken row; -1 for rows that have none.
int ownWrittenLanguage(int spoken)
{
    switch (spoken) {
    case 0:
    case 2: return 0;
    case 1: return 2;
    case 3: return 4;
    default: return -1;
    }
}

} // namespace

MenuPresenter::MenuPresenter(MenuView *view)
    : mView(view)
{
    initDatas();
}

void MenuPresenter::initDatas()
{
    mPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    qCDebug(lcDialogs) << "MenuPresenter->getUserPreferences";
    connect(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange, this,
            &MenuPresenter::onPreferencesChange);
    onPreferencesChange(mPreferences);
    mSaveTimer.setInterval(500);
    mSaveTimer.setSingleShot(true);
    connect(&mSaveTimer, &QTimer::timeout, this, &MenuPresenter::store);
}

void MenuPresenter::onPreferencesChange(UserPreferences references)
{
    mPreferences = references;
    mView->setDictationLanguage(mPreferences.recognitionLanguage);
    mView->setTranslateSrcLanguage(mPreferences.voiceTranslateSourceLanguage);
    mView->setTranslateTarLanguage(mPreferences.voiceTranslateTargetLanguage);
    mView->setTextTranslateLanguage(mPreferences.textTranslateLanguage);
    mView->setTextTranslateModeHint(mPreferences.textTranslateMode != 0);
}

void MenuPresenter::onGetDeviceInfo(DeviceInfo info)
{
    qCDebug(lcDialogs) << "onGetDeviceInfo:" << TextUtils::logExcerpt(info.customerName);
    mDeviceInfo = info;
    setDeviceName(QStringLiteral("%1").arg(info.customerName));
}

void MenuPresenter::clearDeviceInfo()
{
    qCDebug(lcDialogs) << "clearDeviceInfo";
    mDeviceInfo = DeviceInfo();
    setDeviceName(QStringLiteral("设备名称:Velmora"));
}

void MenuPresenter::setDeviceName(QString name)
{
    mView->setDeviceName(name);
}

void MenuPresenter::onIntoHttpHome()
{
    openWebsite();
}

void MenuPresenter::toUrl()
{
    if (mDeviceInfo.url.isEmpty()) {
        openWebsite();
        return;
    }
    // The address comes from the server: only a web page is handed to the
    // desktop, never a local file or another program's scheme.
    const QUrl url(mDeviceInfo.url, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qCWarning(lcDialogs) << "device page is not a web address; opening the web site";
        openWebsite();
        return;
    }
    qCDebug(lcDialogs) << "open device page" << TextUtils::logExcerpt(loggableAddress(url));
    openAddress(url);
}

void MenuPresenter::openWebsite()
{
    openMakerWebsite();
}

void MenuPresenter::onDictationLanguageChange(int index)
{
    mPreferences.recognitionLanguage = index;
    if (isOwnLanguagePair(mPreferences.voiceTranslateSourceLanguage,
                          mPreferences.voiceTranslateTargetLanguage, false)) {
        const int own = ownWrittenLanguage(index);
        if (own >= 0)
            mPreferences.voiceTranslateTargetLanguage = own;
    }
    mPreferences.voiceTranslateSourceLanguage = index;
    store();
}

void MenuPresenter::onTranslateSrcLanguageChange(int index)
{
    mPreferences.recognitionLanguage = index;
    mPreferences.voiceTranslateSourceLanguage = index;
    store();
}

void MenuPresenter::onTranslateTarLanguageChange(int index)
{
    mPreferences.voiceTranslateTargetLanguage = index;
    if (!isOwnLanguagePair(mPreferences.voiceTranslateSourceLanguage, index, true))
        mPreferences.lastVoiceTranslateTargetLanguage = index;
    store();
}

void MenuPresenter::onTextTranslateLanguageChange(int index)
{
    mPreferences.textTranslateLanguage = index;
    store();
}

void MenuPresenter::onTextTranslateModeHintOnOff(int checked)
{
    mPreferences.textTranslateMode = checked != 0 ? 1 : 0;
    store();
}

void MenuPresenter::onTextReadingModeHintOnOff(int checked)
{
    mPreferences.textReadingMode = checked != 0 ? 1 : 0;
    store();
}

void MenuPresenter::store()
{
    PreferencesUtils::getInstance()->setUserPreferences(mPreferences);
}
