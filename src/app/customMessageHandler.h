#pragma once

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// A Qt message handler that appends every message to "VelmoraLog.txt" beside the
// program. Not installed by default.
void customMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The line the handler writes for a message (without the line end).
QString customMessageLine(QtMsgType type, const QMessageLogContext &context, const QString &message);
