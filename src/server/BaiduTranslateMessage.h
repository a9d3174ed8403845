#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One translated segment.
struct BaiduTranslateResult {
    QString src;
    QString dst;
};

// The translation service's answer (its own shape, not the maker's envelope).
struct BaiduTranslateMessage {
    bool isError = false; // "error_code" or "error_msg" came as a string
    QString error_code;
    QString error_msg;
    QString from;
    QString to;
    QList<BaiduTranslateResult> trans_result;
};

// The translated segments, one line each.
inline QString joinedDst(const BaiduTranslateMessage &message)
{
    QStringList lines;
    for (const BaiduTranslateResult &segment : message.trans_result)
        lines << segment.dst;
    return lines.join(QLatin1Char('\n'));
}

Q_DECLARE_METATYPE(BaiduTranslateMessage)
