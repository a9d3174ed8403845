#pragma once

#include "platform/InputMethodControl.h"

#include <QMutex>
#include <QStringList>

#include <atomic>

// Stands for an input method in tests: answers as it is told and keeps the
// calls it gets ("composes", "suspend", "resume"), in order. The typing
// thread calls it while the test reads it.
class RecordingInputMethod : public InputMethodControl
{
public:
    QString name() const override;
    bool composes() override;
    bool suspend() override;
    void resume() override;

    // What composes() answers, and whether suspend() switches anything.
    void setComposing(bool composing) { mComposing = composing; }
    void setSwitching(bool switching) { mSwitching = switching; }
    // Whether a suspend() has not been followed by its resume() yet.
    bool suspended() const { return mSuspended; }
    QStringList calls() const;

private:
    void record(const QString &call);

    std::atomic<bool> mComposing{true};
    std::atomic<bool> mSwitching{true};
    std::atomic<bool> mSuspended{false};
    mutable QMutex mMutex;
    QStringList mCalls;
};
