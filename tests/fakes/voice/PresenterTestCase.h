#pragma once

#include "voice/PresenterHarness.h"
#include "voice/VoiceRig.h"

#include <QObject>
#include <QStringList>

#include <memory>

// Fixture of the presenter's timeline tests: one rig for the test class, and
// for every case default preferences, an authenticated mouse and a fresh
// presenter; after it, no recogniser runs and the mouse is gone.
class PresenterTestCase : public QObject
{
    Q_OBJECT

protected:
    VoiceRig *rig() const { return mRig.get(); }
    PresenterHarness *harness() const { return mHarness.get(); }
    // Applies the timeline's words and compares the view's actions.
    void checkTimeline(const QString &timeline, const QStringList &actions);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    std::unique_ptr<VoiceRig> mRig;
    std::unique_ptr<PresenterHarness> mHarness;
};
