#include "voice/PresenterTestCase.h"

#include "platform/WinUtils.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"

#include <QtTest>

void PresenterTestCase::checkTimeline(const QString &timeline, const QStringList &actions)
{
    const QString error = mHarness->apply(timeline);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(mHarness->actions(), actions);
}

void PresenterTestCase::initTestCase()
{
    mRig.reset(new VoiceRig);
}

void PresenterTestCase::init()
{
    VoiceRig::resetPreferences();
    QVERIFY(mRig->connectMouse());
    WinUtils::getInstance()->setFocusSourceForTest({}, {});
    mHarness.reset(new PresenterHarness(mRig.get()));
    mHarness->make();
}

void PresenterTestCase::cleanup()
{
    mHarness.reset();
    BaiduSpeech::getInstance()->stop();
    IFlyWebSpeech::getInstance()->stop();
    WinUtils::getInstance()->setFocusSourceForTest({}, {});
    mRig->disconnectMouse();
}

void PresenterTestCase::cleanupTestCase()
{
    mRig.reset();
}
