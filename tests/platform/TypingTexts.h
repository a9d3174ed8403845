#pragma once
// Texts that the typing test and the typing benchmark type into X clients.

#include <QString>
#include <QStringList>

namespace velmora_x11 {

// Dictation-like text: runs of Chinese from a set of about 40 characters (or
// the first chineseCharacters of them) between short ASCII words (some with
// capitals), spaces and full-width commas.
inline QString mixedText(int length, int chineseCharacters = 40)
{
    const QString chinese = QString::fromUtf8("语音输入鼠标识别翻译设置快捷键命令文字电池蓝牙接收器麦克风桌面选择复制剪切删除")
                                .left(chineseCharacters);
    const QStringList words = {"mouse", "Voice", "test", "123", "OK", "x", "Qt5"};
    QString text;
    int i = 0;
    while (text.size() < length) {
        text += chinese.mid((i * 7) % chinese.size(), 3 + i % 4);
        text += ' ';
        text += words.at(i % words.size());
        text += (i % 5 == 4) ? QString::fromUtf8("，") : QStringLiteral(" ");
        ++i;
    }
    return text.left(length);
}

// Every printable ASCII character, both levels of the keyboard.
inline QString asciiText(int length)
{
    const QString phrases = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS! "
        "0123456789 ~`!@#$%^&*()_+-=[]{}\\|;:'\",.<>/? ");
    QString text;
    while (text.size() < length)
        text += phrases;
    return text.left(length);
}

// Many distinct Chinese characters (distinct of them, spread over the
// text), so the borrowed keycodes are remapped many times.
inline QString wideText(int length, int distinct = 400)
{
    QString text;
    int j = 0;
    while (text.size() < length) {
        text += QChar(0x4e00 + ((j * 37) % distinct) * 3);
        ++j;
        if (j % 9 == 0)
            text += (j % 27 == 0) ? QStringLiteral(" ok ") : QStringLiteral(" ");
    }
    return text.left(length);
}

// Tabs, newlines, combining marks and characters beyond U+FFFF (surrogate pairs).
inline QString specialText()
{
    return QString::fromUtf8("tab\there\tand\nnew line\n"
                             "Cafe\u0301 man\u0303ana a\u0308\u0301\n"
                             "\U0001F600 \U0001F389 \U0001D11E \U0001F44D\U0001F3FD\n"
                             "\u4e2d\t\u6587 \U00020000 end");
}

// Where a typed text parts from the expected one, for a failure message.
inline QString showDifference(const QString &actual, const QString &expected)
{
    int same = 0;
    while (same < actual.size() && same < expected.size() && actual.at(same) == expected.at(same))
        ++same;
    return QStringLiteral("received %1 of %2 characters; first difference at %3")
        .arg(actual.size())
        .arg(expected.size())
        .arg(same);
}

} // namespace velmora_x11
