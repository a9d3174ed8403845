#include "app/UserConfigUtils.h"

#include "app/PreferenceKey.h"
#include "app/PreferencesUtils.h"
#include "app/Worker.h"

#include <QSettings>

UserConfigUtils *UserConfigUtils::instance = nullptr;

UserConfigUtils::UserConfigUtils()
{
    loadConfig();
    auto *worker = new Worker;
    connect(this, &UserConfigUtils::signalUpdate, worker, &Worker::onUpdate);
    connect(&mThread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(&mThread);
    mThread.start(QThread::InheritPriority);
}

UserConfigUtils::~UserConfigUtils()
{
    // The quit is queued on the writer thread behind the updates already sent,
    // so every change made before destruction reaches the file.
    auto *marker = new QObject;
    marker->moveToThread(&mThread);
    QMetaObject::invokeMethod(
        marker,
        [marker] {
            delete marker;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    mThread.wait();
}

void UserConfigUtils::loadConfig()
{
    QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
    mPreferences = PreferenceKey::read(settings, PreferenceKey::Cache);
}

UserPreferences UserConfigUtils::getUserPreferences() const
{
    return mPreferences;
}

#define VELMORA_CONFIG_INT(Name, member)                                                                         \
    int UserConfigUtils::get##Name() const { return mPreferences.member; }                                     \
    void UserConfigUtils::set##Name(int value)                                                                 \
    {                                                                                                          \
        mPreferences.member = value;                                                                           \
        emit signalChange();                                                                                   \
        emit signalUpdate(QStringLiteral(#member), QVariant(value));                                           \
    }
#define VELMORA_CONFIG_TEXT(Name, member)                                                                        \
    QString UserConfigUtils::get##Name() const { return mPreferences.member; }                                 \
    void UserConfigUtils::set##Name(const QString &value)                                                      \
    {                                                                                                          \
        mPreferences.member = value;                                                                           \
        emit signalChange();                                                                                   \
        emit signalUpdate(QStringLiteral(#member), QVariant(value));                                           \
    }

VELMORA_CONFIG_INT(RecognitionLanguage, recognitionLanguage)
VELMORA_CONFIG_INT(VoiceTranslateSourceLanguage, voiceTranslateSourceLanguage)
VELMORA_CONFIG_INT(VoiceTranslateTargetLanguage, voiceTranslateTargetLanguage)
VELMORA_CONFIG_INT(LastVoiceTranslateSourceLanguage, lastVoiceTranslateSourceLanguage)
VELMORA_CONFIG_INT(LastVoiceTranslateTargetLanguage, lastVoiceTranslateTargetLanguage)
VELMORA_CONFIG_INT(TextTranslateLanguage, textTranslateLanguage)
VELMORA_CONFIG_INT(VoiceTranslateMode, voiceTranslateMode)
VELMORA_CONFIG_INT(TextTranslateMode, textTranslateMode)
VELMORA_CONFIG_INT(CheckUpdate, checkUpdate)
VELMORA_CONFIG_INT(CheckAppAutoRun, checkAppAutoRun)
VELMORA_CONFIG_INT(SaveIpAddress, saveIpAddress)
VELMORA_CONFIG_INT(SavePid, savePid)
VELMORA_CONFIG_INT(SaveVid, saveVid)
VELMORA_CONFIG_TEXT(SaveCustomerCode, saveCustomerCode)
VELMORA_CONFIG_TEXT(SaveCustomerName, saveCustomerName)
VELMORA_CONFIG_TEXT(SaveHomeImage, saveHomeImage)
VELMORA_CONFIG_TEXT(SaveExplainImage, saveExplainImage)
VELMORA_CONFIG_INT(IsClickMode, isClickMode)
VELMORA_CONFIG_INT(IsAutoSendMode, isAutoSendMode)
VELMORA_CONFIG_INT(IsEnterSend, isEnterSend)
VELMORA_CONFIG_INT(IsSpaceSend, isSpaceSend)
VELMORA_CONFIG_INT(IsDelLastSign, isDelLastSign)
VELMORA_CONFIG_INT(IsDelAllSign, isDelAllSign)
VELMORA_CONFIG_INT(CalendarPhrases, calendarPhrases)
VELMORA_CONFIG_INT(DpiValue, dpiValue)
VELMORA_CONFIG_INT(RestRemind, restRemind)
VELMORA_CONFIG_INT(WorkTime, workTime)
VELMORA_CONFIG_INT(DelayOpenDeviceTime, delayOpenDeviceTime)
VELMORA_CONFIG_INT(KeyType, keyType)
VELMORA_CONFIG_INT(TextReadingMode, textReadingMode)
VELMORA_CONFIG_INT(PronPerson, pronPerson)
