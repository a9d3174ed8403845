#include "VelmoraTest.h"

#include "device/DeviceManager.h"
#include "voice/PresenterTestCase.h"

#include <QTimer>
#include <QtTest>

// The microphone level (bar meter, speech animations, the silence rule after a
// click) and the mouse's microphone gain, as timelines (words of PresenterHarness).
class tst_InputPresenterLevel : public PresenterTestCase
{
    Q_OBJECT

private slots:
    void levels_data();
    void levels();
    void gain_data();
    void gain();
    void presenterGoesWhileTheMouseReports();
    void timersStopWhenIdle_data();
    void timersStopWhenIdle();
};

void tst_InputPresenterLevel::levels_data()
{
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QStringList>("actions");

    const QStringList dictation{"hideMainWindows", "setMicStatus(true)", "initNoFoDictationView"};
    const QStringList command{"hideMainWindows", "setMicStatus(true)", "clearContent", "setInitVoiceSearchView"};

    QTest::newRow("a level of 20 is shown as 12")
        << "p5 v20 tick" << command + QStringList{"startVoiceSearchAnimation", "changeVolume(12)"};
    QTest::newRow("the speech animations start once per session")
        << "p6 v3 v5 v12 click r6 p6 v4"
        << dictation + QStringList{"startNoFoDictationAnimation", "setMicStatus(false)"} + dictation
               + QStringList{"startNoFoDictationAnimation"};
    QTest::newRow("a level of 2 is not speech") << "p6 v2" << dictation;
    QTest::newRow("a translation starts the translation animation")
        << "target=4 p6 v3"
        << QStringList{"hideMainWindows", "setMicStatus(true)", "clearTranslateContent", "initNoFoTranslateView(false)",
                       "startNoFoTranslateAnimation"};
    QTest::newRow("a single-key mouse's popups are not animated")
        << "single-key p6 v3"
        << QStringList{"hideMainWindows", "setNoFoMicView(false)", "setMicStatus(true)", "clearContent"};
    QTest::newRow("silence after a click ends the command")
        << "overBar p5 r5 click awayBar guard v1*50 !relay" << command + QStringList{"setMicStatus(false)"};
    QTest::newRow("silence after a long press ends nothing") << "p5 click guard v1*50 ?relay" << command;
    QTest::newRow("a level of 2 starts the count again")
        << "overBar p5 r5 click awayBar guard v1*49 v2 v1*49 ?relay v1 !relay"
        << command + QStringList{"setMicStatus(false)"};
    QTest::newRow("silence inside the start guard turns the microphone off only")
        << "overBar p5 r5 click awayBar v1*50 ?relay" << command + QStringList{"setMicStatus(false)"};
    QTest::newRow("the pointer over the bar holds the silence rule")
        << "overBar p5 r5 click guard v1*50 ?relay" << command;
    QTest::newRow("silence ends no dictation")
        << "click-mode p6 r6 click guard v1*50 ?relay" << dictation;
}

void tst_InputPresenterLevel::levels()
{
    QFETCH(QString, timeline);
    QFETCH(QStringList, actions);
    checkTimeline(timeline, actions);
}

void tst_InputPresenterLevel::gain_data()
{
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QStringList>("messages"); // the microphone-volume messages the mouse received
    QTest::addColumn<int>("volume");           // the mouse's volume as the presenter knows it

    QTest::newRow("the first report seeds the wanted volume; advice is sent once")
        << "mouse=35 sync wait=35 +1 wait=36 sync sync" << QStringList{"get", "set 36"} << 36;
    QTest::newRow("advice before any report sends nothing to the mouse")
        << "+1 -1" << QStringList{} << 0;
    QTest::newRow("without a range from the mouse, 40 is the most")
        << "mouse=40 sync wait=40 +1 sync" << QStringList{"get", "set 40"} << 40;
    QTest::newRow("without a range from the mouse, 28 is the least")
        << "mouse=28 sync wait=28 -1" << QStringList{"get", "set 28"} << 28;
    QTest::newRow("the mouse's range bounds the advice from above")
        << "module mouse=50 sync wait=50 +1" << QStringList{"get", "set 50"} << 50;
    QTest::newRow("the mouse's range bounds the advice from below")
        << "module mouse=30 sync wait=30 -1 -1" << QStringList{"get", "set 30", "set 30"} << 30;
    QTest::newRow("an unauthenticated mouse is not asked") << "unauth sync" << QStringList{} << 0;
}

void tst_InputPresenterLevel::gain()
{
    QFETCH(QString, timeline);
    QFETCH(QStringList, messages);
    QFETCH(int, volume);
    const QString error = harness()->apply(timeline);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(harness()->volumeMessages(), messages);
    QCOMPARE(harness()->presenter()->getCurVolume(), volume);
}

// The mouse's volume reports run the presenter's handlers on the device's read
// thread; presenters replaced while reports are in flight must not be written
// after they are gone (a sanitizer build reports it; a plain one may crash).
void tst_InputPresenterLevel::presenterGoesWhileTheMouseReports()
{
    DeviceManager *device = DeviceManager::getInstance();
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 4; ++k)
            device->getAudioVolume();
        harness()->make();
    }
    // The last presenter still hears the mouse.
    device->getAudioVolume();
    QTRY_COMPARE_WITH_TIMEOUT(harness()->presenter()->getCurVolume(), 35, 10000);
}

// The bar's level ticks run while a session is active; the gain sync while
// something about the mouse's volume is still to be asked or set.
void tst_InputPresenterLevel::timersStopWhenIdle_data()
{
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QString>("timer");
    QTest::addColumn<bool>("running");

    QTest::newRow("level ticks: no session") << "" << "mTimerVolume" << false;
    QTest::newRow("level ticks: a dictation records") << "p6" << "mTimerVolume" << true;
    QTest::newRow("level ticks: a voice command records") << "p5" << "mTimerVolume" << true;
    QTest::newRow("level ticks: the first tick after the session") << "p6 click r6 end tick" << "mTimerVolume" << false;
    QTest::newRow("gain sync: the mouse's volume not known yet") << "" << "mTimerDeviceVolume" << true;
    QTest::newRow("gain sync: volumes agree on two ticks") << "mouse=35 sync wait=35 sync sync"
                                                           << "mTimerDeviceVolume" << false;
    QTest::newRow("gain sync: advice wakes it") << "mouse=35 sync wait=35 sync sync +1" << "mTimerDeviceVolume"
                                                << true;
    QTest::newRow("gain sync: no mouse to ask") << "unauth sync sync" << "mTimerDeviceVolume" << false;
}

void tst_InputPresenterLevel::timersStopWhenIdle()
{
    QFETCH(QString, timeline);
    QFETCH(QString, timer);
    QFETCH(bool, running);
    const QString error = harness()->apply(timeline);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto *found = harness()->presenter()->findChild<QTimer *>(timer);
    QVERIFY(found);
    QTRY_COMPARE(found->isActive(), running);
}

VELMORA_TEST(tst_InputPresenterLevel)
#include "tst_InputPresenterLevel.moc"
