#include "app/TextUtils.h"

#include <QByteArray>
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

QString TextUtils::logExcerpt(const QByteArray &body)
{
    const bool cut = body.size() > kLogExcerptBytes;
    return QString::fromUtf8(body.left(kLogExcerptBytes)) + (cut ? QStringLiteral("... (") : QStringLiteral(" ("))
        + QString::number(body.size()) + QStringLiteral(" bytes)");
}

QString TextUtils::logExcerpt(const QString &text)
{
    return logExcerpt(text.toUtf8());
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
