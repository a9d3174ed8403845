#pragma once

#include <QByteArray>
#include <QString>

class QDebug;

// Small text operations shared across the program.
class TextUtils
{
public:
    TextUtils() = default;

    static bool isEmpty(const QString &text);
    static bool equals(const QString &a, const QString &b);
    // Standard Base64 of the text's UTF-8 bytes.
    static QString base64Encode(const QString &text);
    // Inverse of base64Encode; characters outside the alphabet are skipped and the
    // result ends at the first zero byte.
    static QString base64Decode(const QString &text);

    // A peer's text as a log line shows it: in double quotes, escaped (control
    // characters, line breaks, invisible format characters, quotes and
    // backslashes as \n, \u001b, \" ...), cut so that the escaped text takes at
    // most `budget` bytes, and followed by the whole text's length. So a peer
    // can neither flood the log, nor start a line of its own, nor send the
    // terminal an escape sequence. Streamed into QDebug it is written as it is,
    // whatever the stream's quoting.
    struct LogExcerpt {
        QString text;
    };
    // What one log line may carry of peers' texts: a line with several of them
    // gives each its share.
    static constexpr int kLogExcerptBytes = 1024;
    static LogExcerpt logExcerpt(const QByteArray &body, int budget = kLogExcerptBytes);
    // The same for a text (its length counted in UTF-8 bytes), such as a field of a server's answer.
    static LogExcerpt logExcerpt(const QString &text, int budget = kLogExcerptBytes);

    // The text without the marks a recogniser puts into speech (full and
    // half width full stops, question and exclamation marks, commas).
    static QString withoutSpokenMarks(QString text);
};

QDebug operator<<(QDebug debug, const TextUtils::LogExcerpt &excerpt);
