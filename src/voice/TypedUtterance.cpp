#include "voice/TypedUtterance.h"

#include "app/Logging.h"
#include "platform/WinUtils.h"

#include <algorithm>

namespace {

// Length of the common prefix in UTF-16 units, never ending inside a surrogate pair.
int commonPrefix(const QString &a, const QString &b)
{
    const int shorter = std::min(a.size(), b.size());
    int n = 0;
    while (n < shorter && a.at(n) == b.at(n))
        ++n;
    if (n > 0 && a.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

// Characters as the user sees them: a surrogate pair counts once.
int codePoints(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

// Deletes what differs from what was typed before and returns the new tail.
QString TypedUtterance::replace(const QString &word)
{
    const int n = commonPrefix(mOutWord, word);
    const int backspaces = codePoints(mOutWord.mid(n));
    WinUtils *winUtils = WinUtils::getInstance();
    for (int i = 0; i < backspaces; ++i)
        winUtils->backspace();
    mOutWord = word;
    return word.mid(n);
}

void TypedUtterance::type(const QString &word)
{
    qCDebug(lcVoice) << "InputPresenter::sendOutput  word length:" << word.size()
                     << ",  out word length:" << mOutWord.size();
    const QString tail = replace(word);
    if (!tail.isEmpty())
        WinUtils::getInstance()->sendInput(tail);
    qCDebug(lcVoice) << "out word length:" << tail.size();
}

QString TypedUtterance::restore(const QString &content)
{
    qCDebug(lcVoice) << "InputPresenter::restoreContent  content length:" << content.size()
                     << ",  out content length:" << mOutWord.size();
    const QString tail = replace(content);
    qCDebug(lcVoice) << "outWord length: " << tail.size();
    return tail;
}
