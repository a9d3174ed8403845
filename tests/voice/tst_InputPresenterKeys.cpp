#include "VelmoraTest.h"

#include "LogCapture.h"
#include "audio/FakeAudioInput.h"
#include "platform/WinUtils.h"
#include "voice/PresenterTestCase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

// Voice keys and clicks as timelines over the recording view (the words are
// those of PresenterHarness): each case lists what happens in order, ends
// with which recogniser still runs, and gives the view's actions.
class tst_InputPresenterKeys : public PresenterTestCase
{
    Q_OBJECT

private slots:
    void timelines_data();
    void timelines();
    void popupChoice_data();
    void popupChoice();
    void popupChoiceOnTheCaretsScreen_data();
    void popupChoiceOnTheCaretsScreen();
    void forceFinishKeys();
    void longServiceRefusalGivesAShortLine();
};

void tst_InputPresenterKeys::timelines_data()
{
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QStringList>("actions");

    const QStringList dictation{"hideMainWindows", "setMicStatus(true)", "initNoFoDictationView"};
    const QStringList command{"hideMainWindows", "setMicStatus(true)", "clearContent", "setInitVoiceSearchView"};
    const QStringList micPage{"hideMainWindows", "setNoFoMicView(false)", "setMicStatus(true)", "clearContent"};

    // Two voice keys.
    QTest::newRow("click of key 6 stops the dictation at the click timer")
        << "p6 r6 click !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"};
    QTest::newRow("long press of key 6 stops at the release")
        << "p6 click r6 !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)"};
    QTest::newRow("click mode over the receiver: a click goes on")
        << "click-mode p6 r6 click ?relay !ifly"
        << dictation;
    QTest::newRow("click mode over the receiver: a release after a long press goes on")
        << "click-mode p6 click r6 ?relay !ifly"
        << dictation;
    QTest::newRow("click mode over Bluetooth LE: a click stops")
        << "click-mode p6 r6 ble click !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"};
    QTest::newRow("click of key 5 away from the bar stops the command")
        << "p5 r5 click !relay !ifly"
        << command + QStringList{"toHide"};
    QTest::newRow("click of key 5 with the pointer over the bar goes on")
        << "overBar p5 r5 click ?relay !ifly"
        << command;
    QTest::newRow("long press of key 5 stops at the release")
        << "p5 click r5 !relay !ifly"
        << command;
    QTest::newRow("a pair picked during the dictation: the release still stops it")
        << "p6 click target=4 r6 !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)"};
    QTest::newRow("release with a picker shown stops through stopStatus")
        << "p6 click pairPicker r6 !relay !ifly"
        << dictation + QStringList{"setMuteVolume"};
    QTest::newRow("an error inside the start guard does not stop")
        << "p6 error ?relay !ifly"
        << dictation + QStringList{"setMicStatus(false)"};
    QTest::newRow("an error after the start guard stops")
        << "p6 guard error !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)", "setMicStatus(false)"};
    QTest::newRow("an unauthenticated mouse's keys are ignored") << "unauth p6 r6 !click p5 r5 !click !relay !ifly"
        << QStringList{};
    QTest::newRow("keys 3 and 4 are ignored") << "p3 r3 p4 r4 !click !relay !ifly"
        << QStringList{};
    QTest::newRow("a key type other than 1 has two voice keys")
        << "key-type=2 p6 r6 click !relay !ifly"
        << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"};
    QTest::newRow("translation start with the fixed popup shown prepares it again")
        << "target=4 noFoShown p6 ?relay !ifly"
        << QStringList{"hideMainWindows",       "setMicStatus(true)", "clearTranslateContent", "toHideNoFocusView",
                       "setMicStatus(false)",   "initNoFoTranslateView(false)", "setMicStatus(true)"};

    // One voice key.
    QTest::newRow("single key: a click is dropped 800 ms after the release")
        << "single-key p6 r6 single !relay !ifly"
        << micPage + QStringList{"toHideNoFocusView"};
    QTest::newRow("single key: a new press within the 800 ms keeps recording")
        << "single-key p6 r6 p6 !single ?relay !ifly"
        << micPage + QStringList{"toHideNoFocusView"} + micPage;
    QTest::newRow("single key: a long press dictates until its release")
        << "single-key p6 long1 click long0 r6 single !relay !ifly"
        << micPage + QStringList{"startNoFoDictationAnimation", "setMicStatus(false)"};
    QTest::newRow("single key: a pair picked during the dictation, its release still stops it")
        << "single-key p6 long1 click target=4 long0 !relay !ifly"
        << micPage + QStringList{"startNoFoDictationAnimation", "setMicStatus(false)"};
    QTest::newRow("single key: a double click starts a command that its release stops")
        << "single-key p6 r6 dbl1 p6 !single dbl0 r6 single !relay !ifly"
        << micPage + QStringList{"toHideNoFocusView", "clearContent", "setInitVoiceSearchView", "hideMainWindows"};
    QTest::newRow("single key: the popup is force-finished by a double click")
        << "single-key noFoShown dbl1 !relay !ifly"
        << QStringList{"forceFinishNoFoView", "toHideNoFocusView", "clearContent", "setInitVoiceSearchView"};

    // The recogniser.
    QTest::newRow("iFlytek for Mandarin when it is switched on")
        << "ifly p6 click r6 !relay !ifly"
        << dictation + QStringList{"changeVolume(0)", "setMicStatus(false)"};
    QTest::newRow("iFlytek keeps running until the release")
        << "ifly p6 click !relay ?ifly"
        << dictation;
    QTest::newRow("iFlytek for English")
        << "target=4 lang=3 ifly p6 click !relay ?ifly"
        << dictation;
    QTest::newRow("the relay for Cantonese even with iFlytek switched on")
        << "target=2 lang=1 ifly p6 click ?relay !ifly"
        << dictation;
    QTest::newRow("the stop goes to iFlytek after a language change")
        << "ifly p6 click lang=2 r6 !relay !ifly"
        << dictation + QStringList{"changeVolume(0)", "setMicStatus(false)"};
}

void tst_InputPresenterKeys::timelines()
{
    QFETCH(QString, timeline);
    QFETCH(QStringList, actions);

    checkTimeline(timeline, actions);
}

void tst_InputPresenterKeys::popupChoice_data()
{
    QTest::addColumn<bool>("caretKnown");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("entries"); // "name:edit,..."
    QTest::addColumn<int>("target");      // 0 dictation, 4 translation into English
    QTest::addColumn<int>("caretY");
    QTest::addColumn<QString>("prepared");

    QTest::newRow("no caret, no entry: fixed popup") << false << "" << "" << 0 << 0 << "initNoFoDictationView";
    QTest::newRow("no caret, an editable entry with an empty name: caret popup")
        << false << "" << ":1" << 0 << 0 << "initFoDictationView";
    QTest::newRow("no caret, a matching entry that does not edit: fixed popup")
        << false << "Editor" << "Editor:0" << 0 << 0 << "initNoFoDictationView";
    QTest::newRow("caret, no matching entry: caret popup")
        << true << "Editor" << "Other:0" << 0 << 200 << "initFoDictationView";
    QTest::newRow("caret, the first matching entry decides")
        << true << "Editor" << "Editor:0,Editor:1" << 0 << 200 << "initNoFoDictationView";
    QTest::newRow("names are compared case-sensitively")
        << true << "Editor" << "editor:0" << 0 << 200 << "initFoDictationView";
    QTest::newRow("translation with room below the caret: caret popup")
        << true << "Editor" << "" << 4 << 200 << "initFoTranslateView";
    QTest::newRow("translation without room below the caret: fixed popup")
        << true << "Editor" << "" << 4 << -1 << "initNoFoTranslateView(false)";
}

void tst_InputPresenterKeys::popupChoice()
{
    QFETCH(bool, caretKnown);
    QFETCH(QString, window);
    QFETCH(QString, entries);
    QFETCH(int, target);
    QFETCH(int, caretY);
    QFETCH(QString, prepared);

    InputPresenter *presenter = harness()->presenter();
    const int screenHeight = WinUtils::getInstance()->getScreen().height();
    // -1: the caret sits so low that the popup's 160 pixels no longer fit below it.
    const int y = caretY >= 0 ? caretY : screenHeight - 100;
    const QPoint caret = caretKnown ? QPoint(300, y) : QPoint(0, 0);
    WinUtils::getInstance()->setFocusSourceForTest([caret] { return caret; }, [window] { return window; });
    VoiceRig::setPreferences([target](UserPreferences &p) { p.voiceTranslateTargetLanguage = target; });
    QList<DirectUI> uis;
    for (const QString &entry : entries.split(',', Qt::SkipEmptyParts)) {
        DirectUI ui;
        ui.uiName = entry.section(':', 0, 0);
        ui.edit = entry.section(':', 1).toInt();
        uis << ui;
    }
    presenter->onGetDirectUIs(uis);

    presenter->onKeyEvent(6, 1);
    const QStringList actions = harness()->actions();
    QVERIFY2(actions.contains(prepared), qPrintable(actions.join(" ")));
    QCOMPARE(actions.filter(QRegularExpression("^init")).size(), 1);
}

// A caret on any screen is known, and the room below it is counted to the
// bottom of its own screen. A voice translation into English.
void tst_InputPresenterKeys::popupChoiceOnTheCaretsScreen_data()
{
    QTest::addColumn<QList<QRect>>("screens"); // available areas, the primary's first
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<QString>("prepared");
    const QList<QRect> secondRight{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
    const QList<QRect> primaryRight{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)};
    QTest::newRow("on the second monitor") << secondRight << QPoint(1500, 200) << "initFoTranslateView";
    QTest::newRow("low on the shorter second monitor")
        << secondRight << QPoint(300, 500) + QPoint(1280, 0) << "initNoFoTranslateView(false)";
    QTest::newRow("on the primary right of another monitor")
        << primaryRight << QPoint(1500, 200) << "initFoTranslateView";
    QTest::newRow("low on the other monitor, left of the primary")
        << primaryRight << QPoint(300, 500) << "initNoFoTranslateView(false)";
}

void tst_InputPresenterKeys::popupChoiceOnTheCaretsScreen()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, caret);
    QFETCH(QString, prepared);
    WinUtils::getInstance()->setScreensForTest([screens] { return screens; });
    const auto desktops = qScopeGuard([] { WinUtils::getInstance()->setScreensForTest({}); });
    WinUtils::getInstance()->setFocusSourceForTest([caret] { return caret; }, [] { return QString("Editor"); });
    VoiceRig::setPreferences([](UserPreferences &p) { p.voiceTranslateTargetLanguage = 4; });
    harness()->presenter()->onGetDirectUIs({});

    harness()->presenter()->onKeyEvent(6, 1);
    const QStringList actions = harness()->actions();
    QVERIFY2(actions.contains(prepared), qPrintable(actions.join(" ")));
}

// Keys 1 and 2 pressed end the session and hide the voice windows; the
// close-view poll stops. Releases and other keys do nothing.
void tst_InputPresenterKeys::forceFinishKeys()
{
    InputPresenter *presenter = harness()->presenter();
    presenter->startCloseViewTimer();
    QVERIFY(harness()->apply("force3 force6").isEmpty());
    presenter->onForceFinshView(1, 0);
    QCOMPARE(harness()->actions(), QStringList{});
    QVERIFY(harness()->apply("?poll force2 !poll").isEmpty());
    QCOMPARE(harness()->actions(), QStringList{"forceFinish"});
}

// The dictation service refuses the session with a message 100,000
// characters long: the line that reports it holds an excerpt and its length.
void tst_InputPresenterKeys::longServiceRefusalGivesAShortLine()
{
    const QString message(100000, QLatin1Char('m'));
    rig()->ifly.setResponder([message](int, const QJsonObject &) {
        const QJsonObject refusal{{"code", 10105}, {"message", message}, {"sid", "iat1"}};
        return QStringList{QString::fromUtf8(QJsonDocument(refusal).toJson(QJsonDocument::Compact))};
    });
    const auto quiet = qScopeGuard([this] { rig()->ifly.setResponder({}); });
    LogCapture log;
    QVERIFY(harness()->apply("ifly p6 click").isEmpty());
    // The service answers the first frame of speech.
    QTRY_VERIFY_WITH_TIMEOUT(rig()->microphone() && rig()->microphone()->state() == QAudio::ActiveState, 10000);
    rig()->microphone()->feed(QByteArray(8192, '\x20'));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("onRecError"), 1, 10000);
    QCOMPARE(log.count("(100000 bytes)"), 1);
    QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
}

VELMORA_TEST(tst_InputPresenterKeys)
#include "tst_InputPresenterKeys.moc"
