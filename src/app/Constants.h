#pragma once

#include <QString>

// The built-in application version; any other version on the server counts as newer.
inline const QString APP_VERSION = QStringLiteral("2.8.1.0");

struct SpeechLanguage
{
    int languageId;        // language number for the speech relay
    QString name;
    QString shortName;
    QString textShortName; // written language of the recognised text (cf. TranslateLanguage::shortName)
};

struct IFlyLanguage
{
    QString language;
    QString accent;
    QString name;
    QString shortName;
};

struct TranslateLanguage
{
    QString code; // translation service language code
    QString name;
    QString shortName;
};

struct KeyMapping
{
    int qtKey;
    int macKeyCode;
    QString name;
};

struct CommandExample
{
    int id;
    QString text;
};

constexpr int kSpeechLanguageCount = 6;
constexpr int kTranslateLanguageCount = 29;
// The row of translate_languages for traditional script ("cht"), the target of the conversions.
constexpr int kTraditionalMandarinRow = 1;
constexpr int kKeyNameCount = 81;
constexpr int kCommandExampleCount = 6;

// Read-only after start-up; any thread may read them. The language tables are indexed
// by the language rows of UserPreferences; prefer the checked lookups below for that.
extern const SpeechLanguage speech_languages[kSpeechLanguageCount];
extern const IFlyLanguage ifly_languages[kSpeechLanguageCount]; // same rows as speech_languages
extern const CommandExample command_examples[kCommandExampleCount];
extern const TranslateLanguage translate_languages[kTranslateLanguageCount];
extern const KeyMapping key_names[kKeyNameCount];

// Searches key_names by Qt key, first row first: the row's name, or an empty text.
QString keyNameForQtKey(int qtKey);
// Searches key_names by Qt key, first row first: the row's macOS key code, or 0.
int macKeyCodeForQtKey(int qtKey);

// Checked lookups for rows that come from the preferences: a row outside the table (a
// hand-edited file) falls back to defaultRow, the preference's default from
// PreferenceDefaults (0 for every spoken-language preference).
int checkedSpeechLanguageRow(int row, int defaultRow = 0);
int checkedTranslateLanguageRow(int row, int defaultRow);
const SpeechLanguage &speechLanguageAt(int row, int defaultRow = 0);
const IFlyLanguage &iflyLanguageAt(int row, int defaultRow = 0);
const TranslateLanguage &translateLanguageAt(int row, int defaultRow);

// The translation service's code for the language of a spoken-language row: the
// recogniser's code names the language with its region ("zh_cn", "en_us"), the
// service wants the language alone ("zh", "en"). Checked like speechLanguageAt.
QString translateSourceCode(int spokenRow);
