#include "app/TextUtils.h"

#include <QByteArray>
#include <QDebug>
#include <QStringList>

bool TextUtils::isEmpty(const QString &text)
{
    return text.isNull() || text.length() == 0;
}

bool TextUtils::equals(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive) == 0;
}

QString TextUtils::base64Encode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString TextUtils::base64Decode(const QString &text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toUtf8());
    return QString::fromUtf8(bytes.constData()); // stops at the first zero byte
}

namespace {

int utf8Length(uint codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// How a character is written in a log line; empty when it is written as it is.
QString escapeOf(uint codePoint)
{
    switch (codePoint) {
    case '"':
        return QStringLiteral("\\\"");
    case '\\':
        return QStringLiteral("\\\\");
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    // Not printable: control and format characters (escape sequences,
    // bidirectional overrides), lone surrogates, private and unassigned ones.
    // Line and paragraph separators break the line in some viewers.
    const QChar::Category category = QChar::category(codePoint);
    if (QChar::isPrint(codePoint) && category != QChar::Separator_Line && category != QChar::Separator_Paragraph)
        return QString();
    if (codePoint > 0xFFFF)
        return QStringLiteral("\\U%1").arg(codePoint, 8, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(codePoint, 4, 16, QLatin1Char('0'));
}

// `text` is the start of the peer's text (all of it unless `textIsCut`), whose
// whole length is `bytes`.
TextUtils::LogExcerpt excerpt(const QString &text, bool textIsCut, qint64 bytes, int budget)
{
    QString shown;
    int used = 0;
    bool cut = textIsCut;
    for (int i = 0; i < text.size();) {
        uint codePoint = text.at(i).unicode();
        int units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const QString escape = escapeOf(codePoint);
        used += escape.isEmpty() ? utf8Length(codePoint) : escape.size();
        if (used > budget) {
            cut = true;
            break;
        }
        if (escape.isEmpty())
            shown.append(text.midRef(i, units));
        else
            shown.append(escape);
        i += units;
    }
    return {QLatin1Char('"') + shown + QLatin1Char('"') + (cut ? QStringLiteral("... (") : QStringLiteral(" ("))
            + QString::number(bytes) + QStringLiteral(" bytes)")};
}

} // namespace

TextUtils::LogExcerpt TextUtils::logExcerpt(const QByteArray &body, int budget)
{
    // Every byte shows as at least one byte: more than the budget (and the
    // rest of a character begun within it) is never shown.
    const int decoded = qMin(qMax(budget, 0) + 4, body.size());
    // By length: the QByteArray overload would stop at a NUL byte.
    return excerpt(QString::fromUtf8(body.constData(), decoded), body.size() > decoded, body.size(), budget);
}

TextUtils::LogExcerpt TextUtils::logExcerpt(const QString &text, int budget)
{
    return excerpt(text, false, text.toUtf8().size(), budget);
}

QString TextUtils::withoutSpokenMarks(QString text)
{
    static const QStringList marks{QStringLiteral("。"), QStringLiteral("."), QStringLiteral("!"),
                                   QStringLiteral("！"), QStringLiteral("？"), QStringLiteral("?"),
                                   QStringLiteral(","), QStringLiteral("，")};
    for (const QString &mark : marks)
        text.remove(mark);
    return text;
}

QDebug operator<<(QDebug debug, const TextUtils::LogExcerpt &excerpt)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << excerpt.text;
    return debug;
}
