#include "app/Constants.h"

// Defined in this order so they are built in this order at start-up.

const SpeechLanguage speech_languages[kSpeechLanguageCount] = {
    {15362, QStringLiteral("普通话"), QStringLiteral("中"), QStringLiteral("中")},
    {16372, QStringLiteral("粤语"), QStringLiteral("粤"), QStringLiteral("粤")},
    {18372, QStringLiteral("四川话"), QStringLiteral("川"), QStringLiteral("中")},
    {17372, QStringLiteral("英语"), QStringLiteral("英"), QStringLiteral("英")},
    {0, QString(), QString(), QString()},
    {0, QString(), QString(), QString()},
};

const IFlyLanguage ifly_languages[kSpeechLanguageCount] = {
    {QStringLiteral("zh_cn"), QStringLiteral("mandarin"), QStringLiteral("普通话"), QStringLiteral("中")},
    {QStringLiteral("zh_cn"), QStringLiteral("cantonese"), QStringLiteral("粤语"), QStringLiteral("粤")},
    {QStringLiteral("zh_cn"), QStringLiteral("mandarin"), QStringLiteral("四川话"), QStringLiteral("川")},
    {QStringLiteral("en_us"), QStringLiteral("mandarin"), QStringLiteral("英语"), QStringLiteral("英")},
    {QString(), QString(), QString(), QString()},
    {QString(), QString(), QString(), QString()},
};

const CommandExample command_examples[kCommandExampleCount] = {
    {0, QStringLiteral("您可以这样说：打开淘宝，我要看湖南卫视直播，在京东买一台空调，在优酷搜索流浪地球，订一张北京到上海的机票。")},
    {1, QStringLiteral("您可以这样说：百度一下红烧肉怎么做，我要看浙江卫视，打开网易云音乐，在爱奇艺搜索长津湖，查一下去广州的火车票。")},
    {2, QStringLiteral("您可以这样说：糖醋排骨怎么做，从成都到重庆怎么开车，打开微信，打开QQ，我要看中央一套直播。")},
    {3, QStringLiteral("您可以这样说：打开百度，在QQ音乐搜索邓丽君的歌，去杭州的路线，地球到月亮有多远。")},
    {4, QStringLiteral("您可以这样说：打开我的电脑，打开控制面板，在京东搜索小米手机，深圳今天天气怎么样。")},
    {5, QStringLiteral("您可以这样说：打开画图，打开哔哩哔哩，在闲鱼找电池，开车去北戴河海滩怎么走。")},
};

const TranslateLanguage translate_languages[kTranslateLanguageCount] = {
    {QStringLiteral("zh"), QStringLiteral("普通话简体"), QStringLiteral("中")},
    {QStringLiteral("cht"), QStringLiteral("普通话繁体"), QStringLiteral("中")},
    {QStringLiteral("yue"), QStringLiteral("粤语简体"), QStringLiteral("粤")},
    {QStringLiteral("yue"), QStringLiteral("粤语繁体"), QStringLiteral("粤")},
    {QStringLiteral("en"), QStringLiteral("英语"), QStringLiteral("英")},
    {QStringLiteral("wyw"), QStringLiteral("文言文"), QStringLiteral("文")},
    {QStringLiteral("jp"), QStringLiteral("日语"), QStringLiteral("日")},
    {QStringLiteral("kor"), QStringLiteral("韩语"), QStringLiteral("韩")},
    {QStringLiteral("fra"), QStringLiteral("法语"), QStringLiteral("法")},
    {QStringLiteral("spa"), QStringLiteral("西班牙语"), QStringLiteral("西")},
    {QStringLiteral("th"), QStringLiteral("泰语"), QStringLiteral("泰")},
    {QStringLiteral("ara"), QStringLiteral("阿拉伯语"), QStringLiteral("阿")},
    {QStringLiteral("ru"), QStringLiteral("俄语"), QStringLiteral("俄")},
    {QStringLiteral("pt"), QStringLiteral("葡萄牙语"), QStringLiteral("葡")},
    {QStringLiteral("de"), QStringLiteral("德语"), QStringLiteral("德")},
    {QStringLiteral("it"), QStringLiteral("意大利语"), QStringLiteral("意")},
    {QStringLiteral("el"), QStringLiteral("希腊语"), QStringLiteral("希")},
    {QStringLiteral("nl"), QStringLiteral("荷兰语"), QStringLiteral("荷")},
    {QStringLiteral("pl"), QStringLiteral("波兰语"), QStringLiteral("波")},
    {QStringLiteral("bul"), QStringLiteral("保加利亚语"), QStringLiteral("保")},
    {QStringLiteral("est"), QStringLiteral("爱沙尼亚语"), QStringLiteral("爱")},
    {QStringLiteral("dan"), QStringLiteral("丹麦语"), QStringLiteral("丹")},
    {QStringLiteral("fin"), QStringLiteral("芬兰语"), QStringLiteral("芬")},
    {QStringLiteral("cs"), QStringLiteral("捷克语"), QStringLiteral("捷")},
    {QStringLiteral("rom"), QStringLiteral("罗马尼亚语"), QStringLiteral("罗")},
    {QStringLiteral("slo"), QStringLiteral("斯洛文尼亚语"), QStringLiteral("斯")},
    {QStringLiteral("swe"), QStringLiteral("瑞典语"), QStringLiteral("瑞")},
    {QStringLiteral("hu"), QStringLiteral("匈牙利语"), QStringLiteral("匈")},
    {QStringLiteral("vie"), QStringLiteral("越南语"), QStringLiteral("越")},
};

// Printable keys use the Qt key of their upper-case character.
const KeyMapping key_names[kKeyNameCount] = {
    {0x01000000, 53, QStringLiteral("esc")},
    {0x01000030, 122, QStringLiteral("F1")},
    {0x01000031, 120, QStringLiteral("F2")},
    {0x01000032, 99, QStringLiteral("F3")},
    {0x01000033, 118, QStringLiteral("F4")},
    {0x01000034, 96, QStringLiteral("F5")},
    {0x01000035, 97, QStringLiteral("F6")},
    {0x01000036, 98, QStringLiteral("F7")},
    {0x01000037, 100, QStringLiteral("F8")},
    {0x01000038, 101, QStringLiteral("F9")},
    {0x01000039, 109, QStringLiteral("F10")},
    {0x0100003A, 103, QStringLiteral("F11")},
    {0x0100003B, 111, QStringLiteral("F12")},
    {0x0100003C, 105, QStringLiteral("F13")},
    {0x0100003D, 107, QStringLiteral("F14")},
    {0x0100003E, 113, QStringLiteral("F15")},
    {0x0100003F, 106, QStringLiteral("F16")},
    {0x01000040, 64, QStringLiteral("F17")},
    {0x01000041, 79, QStringLiteral("F18")},
    {0x01000042, 80, QStringLiteral("F19")},
    {0x01000043, 90, QStringLiteral("F20")},
    {0x60, 50, QStringLiteral("`")},
    {0x31, 18, QStringLiteral("1")},
    {0x32, 19, QStringLiteral("2")},
    {0x33, 20, QStringLiteral("3")},
    {0x34, 21, QStringLiteral("4")},
    {0x35, 23, QStringLiteral("5")},
    {0x36, 22, QStringLiteral("6")},
    {0x37, 26, QStringLiteral("7")},
    {0x38, 28, QStringLiteral("8")},
    {0x39, 25, QStringLiteral("9")},
    {0x30, 29, QStringLiteral("0")},
    {0x2D, 27, QStringLiteral("-")},
    {0x3D, 24, QStringLiteral("=")},
    {0x01000003, 51, QStringLiteral("Delete")}, // Qt's Backspace
    {0x41, 0, QStringLiteral("A")},
    {0x42, 11, QStringLiteral("B")},
    {0x43, 8, QStringLiteral("C")},
    {0x44, 2, QStringLiteral("D")},
    {0x45, 14, QStringLiteral("E")},
    {0x46, 3, QStringLiteral("F")},
    {0x47, 5, QStringLiteral("G")},
    {0x48, 4, QStringLiteral("H")},
    {0x49, 34, QStringLiteral("I")},
    {0x4A, 38, QStringLiteral("J")},
    {0x4B, 40, QStringLiteral("K")},
    {0x4C, 37, QStringLiteral("L")},
    {0x4D, 46, QStringLiteral("M")},
    {0x4E, 45, QStringLiteral("N")},
    {0x4F, 31, QStringLiteral("O")},
    {0x50, 35, QStringLiteral("P")},
    {0x51, 12, QStringLiteral("Q")},
    {0x52, 15, QStringLiteral("R")},
    {0x53, 1, QStringLiteral("S")},
    {0x54, 17, QStringLiteral("T")},
    {0x55, 32, QStringLiteral("U")},
    {0x56, 9, QStringLiteral("V")},
    {0x57, 13, QStringLiteral("W")},
    {0x58, 7, QStringLiteral("X")},
    {0x59, 16, QStringLiteral("Y")},
    {0x5A, 6, QStringLiteral("Z")},
    {0x01000001, 48, QStringLiteral("Tab")},
    {0x5B, 33, QStringLiteral("[")},
    {0x5D, 30, QStringLiteral("]")},
    {0x5C, 42, QStringLiteral("\\")},
    {0x01000024, 57, QStringLiteral("CapsLock")},
    {0x3B, 41, QStringLiteral(";")},
    {0x27, 39, QStringLiteral("'")},
    {0x01000004, 36, QStringLiteral("Return")},
    {0x01000020, 56, QStringLiteral("Shift")},
    {0x2C, 43, QStringLiteral(",")},
    {0x2E, 47, QStringLiteral(".")},
    {0x2F, 44, QStringLiteral("/")},
    {0x01000021, 59, QStringLiteral("Control")},
    {0x010000E1, 58, QStringLiteral("Option")},
    // Qt's Meta key: the Super key on Linux; Qt's Control already names Control above.
    {0x01000022, 55, QStringLiteral("Command")},
    {0x20, 49, QStringLiteral("Space")},
    {0x01000012, 123, QStringLiteral("Left")},
    {0x01000013, 126, QStringLiteral("Up")},
    {0x01000014, 124, QStringLiteral("Right")},
    {0x01000015, 125, QStringLiteral("Down")},
};

namespace {

const KeyMapping *findKey(int qtKey)
{
    for (const KeyMapping &row : key_names) {
        if (row.qtKey == qtKey)
            return &row;
    }
    return nullptr;
}

int checkedRow(int row, int defaultRow, int count)
{
    if (row >= 0 && row < count)
        return row;
    return defaultRow >= 0 && defaultRow < count ? defaultRow : 0;
}

} // namespace

QString keyNameForQtKey(int qtKey)
{
    const KeyMapping *row = findKey(qtKey);
    return row ? row->name : QString();
}

int macKeyCodeForQtKey(int qtKey)
{
    const KeyMapping *row = findKey(qtKey);
    return row ? row->macKeyCode : 0;
}

int checkedSpeechLanguageRow(int row, int defaultRow)
{
    return checkedRow(row, defaultRow, kSpeechLanguageCount);
}

int checkedTranslateLanguageRow(int row, int defaultRow)
{
    return checkedRow(row, defaultRow, kTranslateLanguageCount);
}

const SpeechLanguage &speechLanguageAt(int row, int defaultRow)
{
    return speech_languages[checkedSpeechLanguageRow(row, defaultRow)];
}

const IFlyLanguage &iflyLanguageAt(int row, int defaultRow)
{
    return ifly_languages[checkedSpeechLanguageRow(row, defaultRow)];
}

const TranslateLanguage &translateLanguageAt(int row, int defaultRow)
{
    return translate_languages[checkedTranslateLanguageRow(row, defaultRow)];
}

QString translateSourceCode(int spokenRow)
{
    const QString language = iflyLanguageAt(spokenRow).language;
    return language.section(QLatin1Char('_'), 0, 0);
}
