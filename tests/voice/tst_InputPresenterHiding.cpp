#include "VelmoraTest.h"

#include "voice/PresenterTestCase.h"

#include <QtTest>

// How the voice windows hide after a session: the delayed hide right after
// its end ("delay") and the close-view poll ("poll"), as timelines (words of
// PresenterHarness); the actions are those after "|".
class tst_InputPresenterHiding : public PresenterTestCase
{
    Q_OBJECT

private slots:
    void hiding_data();
    void hiding();
    void delayFollowsTheMode();
};

void tst_InputPresenterHiding::hiding_data()
{
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QStringList>("actions");

    const QString dictated = "p6 click r6 r:A end";
    const QString translated = "target=4 p6 v3 click r6 r:A end";

    // The delayed hide.
    QTest::newRow("dictation: the popup hides after the end")
        << dictated + " | delay !poll" << QStringList{"setMuteVolume", "toHideNoFocusView"};
    QTest::newRow("listening holds the delayed hide") << "p6 error | delay" << QStringList{};
    QTest::newRow("a command awaiting its answer keeps the bar") << "p5 click r5 error | delay" << QStringList{};
    QTest::newRow("an ended command hides the bar") << "p5 click r5 end | delay" << QStringList{"setMuteVolume", "toHide"};
    QTest::newRow("an ended command under the pointer leaves it to the poll")
        << "p5 click r5 end overBar | delay ?poll" << QStringList{};
    QTest::newRow("translation page with automatic sending off stays")
        << "autosend=0 " + translated + " | delay !poll" << QStringList{"setMuteVolume"};
    QTest::newRow("translation page with automatic sending on hides")
        << "autosend=1 " + translated + " | delay" << QStringList{"setMuteVolume", "toHideNoFocusView"};
    QTest::newRow("translation page being edited stays")
        << "autosend=1 " + translated + " editNoFo | delay" << QStringList{"setMuteVolume"};
    QTest::newRow("a popup under the pointer turns its microphone off and leaves it to the poll")
        << "autosend=1 " + translated + " overNoFo | delay ?poll" << QStringList{"setMuteVolume", "setMicStatus(false)"};
    QTest::newRow("the single-key microphone page stays")
        << dictated + " noFoPage=3 | delay" << QStringList{"setMuteVolume"};
    QTest::newRow("the pair picker open holds everything")
        << dictated + " pairPicker | delay !poll" << QStringList{"setMuteVolume"};
    QTest::newRow("the combo picker open holds everything")
        << dictated + " comboPicker | delay !poll" << QStringList{"setMuteVolume"};
    QTest::newRow("the speech-language picker does not hold it back")
        << dictated + " searchPicker | delay" << QStringList{"setMuteVolume", "toHideNoFocusView"};
    QTest::newRow("the caret popup goes before the fixed one")
        << dictated + " foShown foPage=0 | delay" << QStringList{"setMuteVolume", "toHideFocusView", "toHideNoFocusView"};
    QTest::newRow("a caret popup that stays keeps the fixed one")
        << dictated + " foShown foPage=3 | delay" << QStringList{"setMuteVolume"};

    // The close-view poll.
    QTest::newRow("poll: the caret popup first")
        << "foShown noFoShown barShown watch | poll !poll" << QStringList{"toHideFocusView"};
    QTest::newRow("poll: then the fixed popup")
        << "noFoShown barShown watch | poll !poll" << QStringList{"toHideNoFocusView"};
    QTest::newRow("poll: with click mode only the bar hides")
        << "click-mode foShown noFoShown barShown watch | poll !poll" << QStringList{"toHide"};
    QTest::newRow("poll: with click mode and no bar it keeps polling")
        << "click-mode noFoShown watch | poll ?poll" << QStringList{};
    QTest::newRow("poll: a language picker keeps it waiting")
        << "noFoShown searchPicker watch | poll ?poll" << QStringList{};
    QTest::newRow("poll: the pointer over a popup keeps it waiting")
        << "noFoShown overFo watch | poll ?poll" << QStringList{};
    QTest::newRow("poll: the bar under the pointer keeps it waiting")
        << "barShown overBar watch | poll ?poll" << QStringList{};
    QTest::newRow("poll: stops once a popup is edited") << "noFoShown editFo watch | poll !poll" << QStringList{};
    QTest::newRow("poll: stops once everything is hidden") << "watch | poll !poll" << QStringList{};
    QTest::newRow("poll: a new session stops it") << "noFoShown overNoFo watch p6 !poll" << QStringList{};
    QTest::newRow("poll: started by the single-key stop")
        << "single-key p6 r6 single | ?poll poll !poll" << QStringList{};
}

void tst_InputPresenterHiding::hiding()
{
    QFETCH(QString, timeline);
    QFETCH(QStringList, actions);
    const QString error = harness()->apply(timeline);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (timeline.contains('|'))
        QCOMPARE(harness()->actions(), actions);
}

// 2000 ms after a voice command, 200 ms after dictation or translation.
void tst_InputPresenterHiding::delayFollowsTheMode()
{
    InputPresenter *presenter = harness()->presenter();
    presenter->setIntervals(InputPresenter::Intervals());
    QTimer *delay = presenter->findChild<QTimer *>("mTimerDelayHide");
    QVERIFY(harness()->apply("p5 click r5 end ?delay").isEmpty());
    QCOMPARE(delay->interval(), 2000);
    QVERIFY(harness()->apply("p6 click r6 end ?delay").isEmpty());
    QCOMPARE(delay->interval(), 200);
}

VELMORA_TEST(tst_InputPresenterHiding)
#include "tst_InputPresenterHiding.moc"
