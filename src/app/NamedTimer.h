#pragma once

#include <QObject>
#include <QTimer>

// A timer owned by `parent` and named after the member that holds it, so tests
// can find it and fire it, and an owner that goes (in tests) takes it along.
inline QTimer *makeNamedTimer(QObject *parent, const char *name, int interval, bool singleShot)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}
