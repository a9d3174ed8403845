#pragma once

// What the preloaded mouse and the widget probe report to the test: event lines
// (EventLine.h) appended to the file named by VELMORA_MOUSE_EVENTS (standard
// error when unset).

#include <QJsonObject>
#include <QString>

namespace MouseEvents {

void open(const QString &path);
// Thread-safe; adds "event" and "t" to the fields.
void emitEvent(const QString &event, const QJsonObject &fields = QJsonObject());

} // namespace MouseEvents
