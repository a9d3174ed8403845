#pragma once

// One event as the whole-program test's helpers write it: a JSON object on one
// line, with "event" and "t", the wall-clock time in milliseconds since the
// epoch, so the test can time what it sees across processes.

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

inline QByteArray eventLine(const QString &event, QJsonObject fields = QJsonObject())
{
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("t"), double(QDateTime::currentMSecsSinceEpoch()));
    return QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
}

// Writes the event to standard output at once (the peers' report).
inline void printEvent(const QString &event, const QJsonObject &fields = QJsonObject())
{
    const QByteArray line = eventLine(event, fields);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
