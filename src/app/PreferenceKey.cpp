#include "app/PreferenceKey.h"

#include <QSettings>

const QVector<PreferenceKey> &PreferenceKey::all()
{
#define VELMORA_INT_KEY(name) {#name, &UserPreferences::name, nullptr, PreferenceDefaults::name, PreferenceDefaults::name, true}
// The cache's own default, where it differs from the store's.
#define VELMORA_INT_KEY_CACHED_AS(name, cacheDefault)                                                           \
    {#name, &UserPreferences::name, nullptr, PreferenceDefaults::name, cacheDefault, true}
#define VELMORA_TEXT_KEY(name, cached) {#name, nullptr, &UserPreferences::name, 0, 0, cached}
    static const QVector<PreferenceKey> keys = {
        VELMORA_INT_KEY(recognitionLanguage),
        VELMORA_INT_KEY(voiceTranslateSourceLanguage),
        VELMORA_INT_KEY(voiceTranslateTargetLanguage),
        VELMORA_INT_KEY(lastVoiceTranslateSourceLanguage),
        VELMORA_INT_KEY(lastVoiceTranslateTargetLanguage),
        VELMORA_INT_KEY(textTranslateLanguage),
        VELMORA_INT_KEY(voiceTranslateMode),
        VELMORA_INT_KEY(textTranslateMode),
        VELMORA_INT_KEY(checkUpdate),
        VELMORA_INT_KEY(checkAppAutoRun),
        VELMORA_INT_KEY(saveIpAddress),
        VELMORA_INT_KEY(savePid),
        VELMORA_INT_KEY(saveVid),
        VELMORA_TEXT_KEY(saveDeviceUuid, false),
        VELMORA_TEXT_KEY(saveCustomerCode, true),
        VELMORA_TEXT_KEY(saveCustomerName, true),
        VELMORA_TEXT_KEY(saveHomeImage, true),
        VELMORA_TEXT_KEY(saveExplainImage, true),
        VELMORA_INT_KEY(isClickMode),
        VELMORA_INT_KEY(isAutoSendMode),
        VELMORA_INT_KEY_CACHED_AS(isEnterSend, 0),
        VELMORA_INT_KEY_CACHED_AS(isSpaceSend, 0),
        VELMORA_INT_KEY(isDelLastSign),
        VELMORA_INT_KEY(isDelAllSign),
        VELMORA_INT_KEY_CACHED_AS(calendarPhrases, 1),
        VELMORA_INT_KEY(dpiValue),
        VELMORA_INT_KEY_CACHED_AS(restRemind, 1),
        VELMORA_INT_KEY(workTime),
        VELMORA_INT_KEY(delayOpenDeviceTime),
        VELMORA_INT_KEY(keyType),
        VELMORA_INT_KEY(textReadingMode),
        VELMORA_INT_KEY(pronPerson),
        VELMORA_TEXT_KEY(dataLog, false),
    };
#undef VELMORA_INT_KEY
#undef VELMORA_INT_KEY_CACHED_AS
#undef VELMORA_TEXT_KEY
    return keys;
}

UserPreferences PreferenceKey::read(QSettings &settings, Reader reader)
{
    UserPreferences preferences;
    settings.beginGroup(Group);
    for (const PreferenceKey &k : all()) {
        if (reader == Cache && !k.cached)
            continue;
        if (k.intMember)
            preferences.*k.intMember = settings.value(k.name, k.defaultFor(reader)).toInt();
        else
            preferences.*k.textMember = settings.value(k.name, QString()).toString();
    }
    settings.endGroup();
    return preferences;
}
