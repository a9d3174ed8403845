#pragma once

#include <QByteArray>
#include <QString>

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
    // What a log line may carry of a peer's body: its first kLogExcerptBytes
    // bytes and its length, so a huge answer cannot flood the log.
    static constexpr int kLogExcerptBytes = 1024;
    static QString logExcerpt(const QByteArray &body);
    // The same for a text (its UTF-8 bytes), such as a field of a server's answer.
    static QString logExcerpt(const QString &text);
    // The text without the marks a recogniser puts into speech (full and
    // half width full stops, question and exclamation marks, commas).
    static QString withoutSpokenMarks(QString text);
};
