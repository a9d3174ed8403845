#pragma once

#include "platform/InputBackend.h"

// Used when no display can be reached: every operation is logged and dropped.
class NullInputBackend : public InputBackend
{
public:
    QString name() const override;
    bool isAvailable() const override;

    void postKeys(const QVector<InputKeyEvent> &events) override;
    void typeText(const QVector<InputKeyEvent> &events) override;
    void postShortcut(const InputKeyEvent &keyDown) override;
    void showDesktop(const QVector<InputKeyEvent> &events) override;
    void deleteFile(const InputKeyEvent &keyDown) override;
};
