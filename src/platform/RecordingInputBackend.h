#pragma once

#include "platform/InputBackend.h"

#include <QStringList>
#include <QVector>

// Keeps every logical event it is handed, in order, and the name of the
// operation that handed it over. Used by tests in place of a real display.
class RecordingInputBackend : public InputBackend
{
public:
    QString name() const override;
    bool isAvailable() const override;

    void postKeys(const QVector<InputKeyEvent> &events) override;
    void typeText(const QVector<InputKeyEvent> &events) override;
    void postShortcut(const InputKeyEvent &keyDown) override;
    void showDesktop(const QVector<InputKeyEvent> &events) override;
    void deleteFile(const InputKeyEvent &keyDown) override;

    const QVector<InputKeyEvent> &events() const;
    // One entry per call: "keys", "text", "shortcut", "showDesktop", "deleteFile".
    const QStringList &operations() const;
    void clear();

private:
    void record(const QString &operation, const QVector<InputKeyEvent> &events);

    QVector<InputKeyEvent> mEvents;
    QStringList mOperations;
};
