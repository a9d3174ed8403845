#pragma once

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
};
