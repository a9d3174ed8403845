#include "platform/RecordingInputBackend.h"

QString RecordingInputBackend::name() const
{
    return QStringLiteral("recording");
}

bool RecordingInputBackend::isAvailable() const
{
    return true;
}

void RecordingInputBackend::postKeys(const QVector<InputKeyEvent> &events)
{
    record(QStringLiteral("keys"), events);
}

void RecordingInputBackend::typeText(const QVector<InputKeyEvent> &events)
{
    record(QStringLiteral("text"), events);
}

void RecordingInputBackend::postShortcut(const InputKeyEvent &keyDown)
{
    record(QStringLiteral("shortcut"), {keyDown});
}

void RecordingInputBackend::showDesktop(const QVector<InputKeyEvent> &events)
{
    record(QStringLiteral("showDesktop"), events);
}

void RecordingInputBackend::deleteFile(const InputKeyEvent &keyDown)
{
    record(QStringLiteral("deleteFile"), {keyDown});
}

const QVector<InputKeyEvent> &RecordingInputBackend::events() const
{
    return mEvents;
}

const QStringList &RecordingInputBackend::operations() const
{
    return mOperations;
}

void RecordingInputBackend::clear()
{
    mEvents.clear();
    mOperations.clear();
}

void RecordingInputBackend::record(const QString &operation, const QVector<InputKeyEvent> &events)
{
    mOperations.append(operation);
    mEvents += events;
}
