#pragma once

#include <QMetaType>
#include <QString>

// The user's whole settings record. Always read, changed, stored and broadcast as a
// whole; see PreferencesUtils. Language members are rows of the tables in Constants.h.
struct UserPreferences
{
    int recognitionLanguage = 0;
    int voiceTranslateSourceLanguage = 0;
    int voiceTranslateTargetLanguage = 0;
    int lastVoiceTranslateSourceLanguage = 0;
    int lastVoiceTranslateTargetLanguage = 0;
    int textTranslateLanguage = 0;
    int voiceTranslateMode = 0;
    int textTranslateMode = 0;
    int checkUpdate = 0;
    int checkAppAutoRun = 0;
    int saveIpAddress = 0;
    int savePid = 0;
    int saveVid = 0;
    QString saveDeviceUuid;
    QString saveCustomerCode;
    QString saveCustomerName;
    QString saveHomeImage;
    QString saveExplainImage;
    QString saveNavImage; // memory only, never written to the file
    int isClickMode = 0;
    int isAutoSendMode = 0;
    int isEnterSend = 0;
    int isSpaceSend = 0;
    int isDelLastSign = 0;
    int isDelAllSign = 0;
    int calendarPhrases = 0;
    int dpiValue = 0;
    int restRemind = 0;
    int workTime = 0;
    int delayOpenDeviceTime = 0;
    int keyType = 0;
    int textReadingMode = 0;
    int pronPerson = 0;
    QString dataLog;
    bool useIFlySpeech = false; // memory only, never written to the file
};

Q_DECLARE_METATYPE(UserPreferences)

// The value a read yields for a key that "preferences.ini" does not hold. The language
// rows here are also the fallback rows of the checked table lookups (Constants.h).
namespace PreferenceDefaults {
constexpr int recognitionLanguage = 0;
constexpr int voiceTranslateSourceLanguage = 0;
constexpr int voiceTranslateTargetLanguage = 0;
constexpr int lastVoiceTranslateSourceLanguage = 0;
constexpr int lastVoiceTranslateTargetLanguage = 7;
constexpr int textTranslateLanguage = 2;
constexpr int voiceTranslateMode = 0;
constexpr int textTranslateMode = 0;
constexpr int checkUpdate = 1;
constexpr int checkAppAutoRun = 0;
constexpr int saveIpAddress = 0;
constexpr int savePid = 0;
constexpr int saveVid = 0;
constexpr int isClickMode = 0;
constexpr int isAutoSendMode = 1;
constexpr int isEnterSend = 1;
constexpr int isSpaceSend = 1;
constexpr int isDelLastSign = 0;
constexpr int isDelAllSign = 0;
constexpr int calendarPhrases = 0;
constexpr int dpiValue = 3;
constexpr int restRemind = 0;
constexpr int workTime = 7200000;
constexpr int delayOpenDeviceTime = 0;
constexpr int keyType = 0;
constexpr int textReadingMode = 0;
constexpr int pronPerson = 0;
} // namespace PreferenceDefaults
