#include "platform/NullInputBackend.h"
#include "app/Logging.h"

#include <QDebug>

namespace {
void dropped(const char *operation, int events)
{
    qCDebug(lcPlatform) << "no display, input ignored:" << operation << "events:" << events;
}
} // namespace

QString NullInputBackend::name() const
{
    return QStringLiteral("none");
}

bool NullInputBackend::isAvailable() const
{
    return false;
}

void NullInputBackend::postKeys(const QVector<InputKeyEvent> &events)
{
    dropped("keys", events.size());
}

void NullInputBackend::typeText(const QVector<InputKeyEvent> &events)
{
    dropped("text", events.size());
}

void NullInputBackend::postShortcut(const InputKeyEvent &)
{
    dropped("shortcut", 1);
}

void NullInputBackend::showDesktop(const QVector<InputKeyEvent> &events)
{
    dropped("showDesktop", events.size());
}

void NullInputBackend::deleteFile(const InputKeyEvent &)
{
    dropped("deleteFile", 1);
}
