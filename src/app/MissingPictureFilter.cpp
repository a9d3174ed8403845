#include "app/MissingPictureFilter.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cstring>

namespace {

std::atomic<QtMessageHandler> sNext{nullptr};

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isMissingResourcePicture(type, context, message))
        return;
    if (QtMessageHandler next = sNext.load())
        next(type, context, message);
}

} // namespace

bool isMissingResourcePicture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg)
        return false;
    // The style sheet engine's and the SVG module's wording (Qt 5.15).
    static const QRegularExpression styleSheet(QStringLiteral("^Could not create pixmap from (:/.+)$"));
    static const QRegularExpression svg(QStringLiteral("^Cannot open file '(:/.+)', because: "));
    QRegularExpressionMatch match;
    if (context.category && std::strcmp(context.category, "qt.svg") == 0)
        match = svg.match(message);
    else
        match = styleSheet.match(message);
    return match.hasMatch() && !QFile::exists(match.captured(1));
}

void installMissingPictureFilter()
{
    QtMessageHandler previous = qInstallMessageHandler(&filterMessage);
    if (previous != &filterMessage)
        sNext.store(previous);
}
