#pragma once

#include "app/UserPreferences.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>

// A cached view of "preferences.ini": read once, answered from memory, and
// every change written behind, one key at a time, by a Worker on its own thread.
class UserConfigUtils : public QObject
{
    Q_OBJECT

public:
    UserConfigUtils();
    ~UserConfigUtils() override;

    UserPreferences getUserPreferences() const;

#define VELMORA_CONFIG_INT(Name)                                                                                 \
    int get##Name() const;                                                                                     \
    void set##Name(int value);
#define VELMORA_CONFIG_TEXT(Name)                                                                                \
    QString get##Name() const;                                                                                 \
    void set##Name(const QString &value);

    VELMORA_CONFIG_INT(RecognitionLanguage)
    VELMORA_CONFIG_INT(VoiceTranslateSourceLanguage)
    VELMORA_CONFIG_INT(VoiceTranslateTargetLanguage)
    VELMORA_CONFIG_INT(LastVoiceTranslateSourceLanguage)
    VELMORA_CONFIG_INT(LastVoiceTranslateTargetLanguage)
    VELMORA_CONFIG_INT(TextTranslateLanguage)
    VELMORA_CONFIG_INT(VoiceTranslateMode)
    VELMORA_CONFIG_INT(TextTranslateMode)
    VELMORA_CONFIG_INT(CheckUpdate)
    VELMORA_CONFIG_INT(CheckAppAutoRun)
    VELMORA_CONFIG_INT(SaveIpAddress)
    VELMORA_CONFIG_INT(SavePid)
    VELMORA_CONFIG_INT(SaveVid)
    VELMORA_CONFIG_TEXT(SaveCustomerCode)
    VELMORA_CONFIG_TEXT(SaveCustomerName)
    VELMORA_CONFIG_TEXT(SaveHomeImage)
    VELMORA_CONFIG_TEXT(SaveExplainImage)
    VELMORA_CONFIG_INT(IsClickMode)
    VELMORA_CONFIG_INT(IsAutoSendMode)
    VELMORA_CONFIG_INT(IsEnterSend)
    VELMORA_CONFIG_INT(IsSpaceSend)
    VELMORA_CONFIG_INT(IsDelLastSign)
    VELMORA_CONFIG_INT(IsDelAllSign)
    VELMORA_CONFIG_INT(CalendarPhrases)
    VELMORA_CONFIG_INT(DpiValue)
    VELMORA_CONFIG_INT(RestRemind)
    VELMORA_CONFIG_INT(WorkTime)
    VELMORA_CONFIG_INT(DelayOpenDeviceTime)
    VELMORA_CONFIG_INT(KeyType)
    VELMORA_CONFIG_INT(TextReadingMode)
    VELMORA_CONFIG_INT(PronPerson)

#undef VELMORA_CONFIG_INT
#undef VELMORA_CONFIG_TEXT

    static UserConfigUtils *instance; // nothing sets it

signals:
    void signalChange();
    void signalUpdate(const QString &key, const QVariant &value);

private:
    void loadConfig();

    QThread mThread;
    UserPreferences mPreferences;
};
