#include "VelmoraTest.h"

#include "device/DeviceManager.h"
#include "platform/WinUtils.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"
#include "voice/InputPresenter.h"
#include "voice/RecordingInputView.h"
#include "voice/VoiceRig.h"

#include <QtTest>

#include <memory>

namespace {
const char *kClickTimer = "mTimerCheckIsLongClick";
const char *kSingleKeyTimer = "mTimerSingleKeyStop";
const char *kGuard = "mTimerStartGuard";
} // namespace

// Voice keys and clicks as timelines over the recording view: each case is a
// setup, a row of events in order, the view's actions and which recogniser
// still runs at the end. Timers never run out by themselves here; "click",
// "guard" and "single" fire the click timer, the start guard and the
// single-key stop at that point of the timeline.
class tst_InputPresenterKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiceRig> mRig;
    std::unique_ptr<RecordingInputView> mView;
    std::unique_ptr<InputPresenter> mPresenter;

    void makePresenter()
    {
        mView.reset(new RecordingInputView);
        mView->volumeSample = 3600 * 1000;
        mPresenter.reset(new InputPresenter(mView.get()));
        mPresenter->setIntervals(VoiceRig::frozenIntervals());
        mView->setPresenter(mPresenter.get());
        mView->clear();
    }
    void setup(const QString &tokens);
    void runEvents(const QString &events);

private slots:
    void initTestCase()
    {
        mRig.reset(new VoiceRig);
    }
    void init()
    {
        VoiceRig::resetPreferences();
        QVERIFY(mRig->connectMouse());
        WinUtils::getInstance()->setFocusSourceForTest({}, {});
    }
    void cleanup()
    {
        mPresenter.reset();
        mView.reset();
        BaiduSpeech::getInstance()->stop();
        IFlyWebSpeech::getInstance()->stop();
        WinUtils::getInstance()->setFocusSourceForTest({}, {});
        mRig->disconnectMouse();
    }
    void cleanupTestCase()
    {
        mRig.reset();
    }

    void timelines_data();
    void timelines();
    void popupChoice_data();
    void popupChoice();
    void forceFinishKeys();
};

void tst_InputPresenterKeys::setup(const QString &tokens)
{
    for (const QString &token : tokens.split(' ', Qt::SkipEmptyParts)) {
        const QString value = token.section('=', 1);
        if (token == "single-key")
            VoiceRig::setPreferences([](UserPreferences &p) { p.keyType = 1; });
        else if (token == "key-type=2")
            VoiceRig::setPreferences([](UserPreferences &p) { p.keyType = 2; });
        else if (token == "click-mode")
            VoiceRig::setPreferences([](UserPreferences &p) { p.isClickMode = 1; });
        else if (token.startsWith("target="))
            VoiceRig::setPreferences([&](UserPreferences &p) { p.voiceTranslateTargetLanguage = value.toInt(); });
        else if (token == "unauth")
            mRig->disconnectMouse();
        else if (token == "noFoShown")
            mView->noFocusHidden = false, mView->noFocusPage = 1;
        else if (token == "foShown")
            mView->focusHidden = false, mView->focusPage = 1;
        else if (token == "overBar")
            mView->pointerOverBar = true;
        else if (token == "caret")
            WinUtils::getInstance()->setFocusSourceForTest([] { return QPoint(300, 200); }, [] { return QString("Editor"); });
        else
            QFAIL(qPrintable("unknown setup " + token));
    }
}

void tst_InputPresenterKeys::runEvents(const QString &events)
{
    for (const QString &event : events.split(' ', Qt::SkipEmptyParts)) {
        if (QRegularExpression("^[pr][3-6]$").match(event).hasMatch()) {
            mPresenter->onKeyEvent(event.mid(1).toInt(), event.startsWith('p') ? 1 : 0);
        } else if (event == "click") {
            QVERIFY2(VoiceRig::fire(mPresenter.get(), kClickTimer), "the click timer does not run");
        } else if (event == "!click") {
            QVERIFY(!VoiceRig::isRunning(mPresenter.get(), kClickTimer));
        } else if (event == "guard") {
            QVERIFY(VoiceRig::fire(mPresenter.get(), kGuard));
        } else if (event == "single") {
            QVERIFY2(VoiceRig::fire(mPresenter.get(), kSingleKeyTimer), "the single-key stop does not run");
        } else if (event == "!single") {
            QVERIFY(!VoiceRig::isRunning(mPresenter.get(), kSingleKeyTimer));
        } else if (event == "error") {
            mPresenter->onRecError(-1, "relay failure");
        } else if (event == "long1" || event == "long0") {
            mPresenter->onLongClickListener(6, event.endsWith('1') ? 1 : 0);
        } else if (event == "dbl1" || event == "dbl0") {
            mPresenter->onDoubleClickListener(6, event.endsWith('1') ? 1 : 0);
        } else if (event == "ble") {
            // The mouse now talks over Bluetooth LE; the click rule asks only the transport.
            DeviceManager::getInstance()->openBLEDevice("{C8:47:8C:10:20:30}");
        } else if (event.startsWith("lang=")) {
            // The speech-language picker stores both rows together.
            const int row = event.section('=', 1).toInt();
            VoiceRig::setPreferences([row](UserPreferences &p) {
                p.recognitionLanguage = row;
                p.voiceTranslateSourceLanguage = row;
            });
        } else if (event == "ifly") {
            // Nothing stores this switch; a broadcast record carries it.
            VoiceRig::setPreferences([](UserPreferences &p) { p.useIFlySpeech = true; });
        } else if (event == "pairPicker") {
            mView->pairPickerHidden = false;
        } else {
            QFAIL(qPrintable("unknown event " + event));
        }
    }
}

void tst_InputPresenterKeys::timelines_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("relayRuns");
    QTest::addColumn<bool>("iflyRuns");

    const QStringList dictation{"hideMainWindows", "setMicStatus(true)", "initNoFoDictationView"};
    const QStringList command{"hideMainWindows", "setMicStatus(true)", "clearContent", "setInitVoiceSearchView"};
    const QStringList micPage{"hideMainWindows", "setNoFoMicView(false)", "setMicStatus(true)", "clearContent"};

    // Two voice keys.
    QTest::newRow("click of key 6 stops the dictation at the click timer")
        << "" << "p6 r6 click" << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"} << false << false;
    QTest::newRow("long press of key 6 stops at the release")
        << "" << "p6 click r6" << dictation + QStringList{"setMicStatus(false)"} << false << false;
    QTest::newRow("click mode over the receiver: a click goes on")
        << "click-mode" << "p6 r6 click" << dictation << true << false;
    QTest::newRow("click mode over the receiver: a release after a long press goes on")
        << "click-mode" << "p6 click r6" << dictation << true << false;
    QTest::newRow("click mode over Bluetooth LE: a click stops")
        << "click-mode" << "p6 r6 ble click" << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"}
        << false << false;
    QTest::newRow("click of key 5 away from the bar stops the command")
        << "" << "p5 r5 click" << command + QStringList{"toHide"} << false << false;
    QTest::newRow("click of key 5 with the pointer over the bar goes on")
        << "overBar" << "p5 r5 click" << command << true << false;
    QTest::newRow("long press of key 5 stops at the release")
        << "" << "p5 click r5" << command << false << false;
    QTest::newRow("release with a picker shown stops through stopStatus")
        << "" << "p6 click pairPicker r6" << dictation + QStringList{"setMuteVolume"} << false << false;
    QTest::newRow("an error inside the start guard does not stop")
        << "" << "p6 error" << dictation + QStringList{"setMicStatus(false)"} << true << false;
    QTest::newRow("an error after the start guard stops")
        << "" << "p6 guard error" << dictation + QStringList{"setMicStatus(false)", "setMicStatus(false)"} << false
        << false;
    QTest::newRow("an unauthenticated mouse's keys are ignored") << "unauth" << "p6 r6 !click p5 r5 !click"
                                                                  << QStringList{} << false << false;
    QTest::newRow("keys 3 and 4 are ignored") << "" << "p3 r3 p4 r4 !click" << QStringList{} << false << false;
    QTest::newRow("a key type other than 1 has two voice keys")
        << "key-type=2" << "p6 r6 click" << dictation + QStringList{"setMicStatus(false)", "toHideNoFocusView"} << false
        << false;
    QTest::newRow("translation start with the fixed popup shown prepares it again")
        << "target=4 noFoShown" << "p6"
        << QStringList{"hideMainWindows",       "setMicStatus(true)", "clearTranslateContent", "toHideNoFocusView",
                       "setMicStatus(false)",   "initNoFoTranslateView(false)", "setMicStatus(true)"}
        << true << false;

    // One voice key.
    QTest::newRow("single key: a click is dropped 800 ms after the release")
        << "single-key" << "p6 r6 single" << micPage + QStringList{"toHideNoFocusView"} << false << false;
    QTest::newRow("single key: a new press within the 800 ms keeps recording")
        << "single-key" << "p6 r6 p6 !single"
        << micPage + QStringList{"toHideNoFocusView"} + micPage << true << false;
    QTest::newRow("single key: a long press dictates until its release")
        << "single-key" << "p6 long1 click long0 r6 single"
        << micPage + QStringList{"startNoFoDictationAnimation", "setMicStatus(false)"} << false << false;
    QTest::newRow("single key: a double click starts a command that its release stops")
        << "single-key" << "p6 r6 dbl1 p6 !single dbl0 r6 single"
        << micPage + QStringList{"toHideNoFocusView", "clearContent", "setInitVoiceSearchView", "hideMainWindows"}
        << false << false;
    QTest::newRow("single key: the popup is force-finished by a double click")
        << "single-key noFoShown" << "dbl1"
        << QStringList{"forceFinishNoFoView", "toHideNoFocusView", "clearContent", "setInitVoiceSearchView"} << false
        << false;

    // The recogniser.
    QTest::newRow("iFlytek for Mandarin when it is switched on")
        << "" << "ifly p6 click r6" << dictation + QStringList{"setMicStatus(false)"} << false << false;
    QTest::newRow("iFlytek keeps running until the release")
        << "" << "ifly p6 click" << dictation << false << true;
    QTest::newRow("iFlytek for English")
        << "target=4" << "lang=3 ifly p6 click" << dictation << false << true;
    QTest::newRow("the relay for Cantonese even with iFlytek switched on")
        << "target=2" << "lang=1 ifly p6 click" << dictation << true << false;
    QTest::newRow("the stop goes to iFlytek after a language change")
        << "" << "ifly p6 click lang=2 r6" << dictation + QStringList{"setMicStatus(false)"} << false << false;
}

void tst_InputPresenterKeys::timelines()
{
    QFETCH(QString, setup);
    QFETCH(QString, events);
    QFETCH(QStringList, actions);
    QFETCH(bool, relayRuns);
    QFETCH(bool, iflyRuns);

    makePresenter();
    this->setup(setup);
    if (QTest::currentTestFailed())
        return;
    mView->clear();
    runEvents(events);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(mView->actions({"changeVolume", "setTextLanguageText"}), actions);
    QCOMPARE(BaiduSpeech::getInstance()->isRunning(), relayRuns);
    QCOMPARE(IFlyWebSpeech::getInstance()->isRunning(), iflyRuns);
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

    const int screenHeight = WinUtils::getInstance()->getScreen().height();
    // -1: the caret sits so low that the popup's 160 pixels no longer fit below it.
    const int y = caretY >= 0 ? caretY : screenHeight - 100;
    const QPoint caret = caretKnown ? QPoint(300, y) : QPoint(0, 0);
    WinUtils::getInstance()->setFocusSourceForTest([caret] { return caret; }, [window] { return window; });
    VoiceRig::setPreferences([target](UserPreferences &p) { p.voiceTranslateTargetLanguage = target; });
    makePresenter();
    QList<DirectUI> uis;
    for (const QString &entry : entries.split(',', Qt::SkipEmptyParts)) {
        DirectUI ui;
        ui.uiName = entry.section(':', 0, 0);
        ui.edit = entry.section(':', 1).toInt();
        uis << ui;
    }
    mPresenter->onGetDirectUIs(uis);

    mPresenter->onKeyEvent(6, 1);
    const QStringList actions = mView->actions();
    QVERIFY2(actions.contains(prepared), qPrintable(actions.join(" ")));
    QCOMPARE(actions.filter(QRegularExpression("^init")).size(), 1);
}

// Keys 1 and 2 pressed end the session and hide the voice windows; the
// close-view poll stops. Releases and other keys do nothing.
void tst_InputPresenterKeys::forceFinishKeys()
{
    makePresenter();
    mPresenter->startCloseViewTimer();
    for (int key : {3, 6}) {
        mPresenter->onForceFinshView(key, 1);
    }
    mPresenter->onForceFinshView(1, 0);
    QCOMPARE(mView->actions(), QStringList{});
    QVERIFY(VoiceRig::isRunning(mPresenter.get(), "mTimerCloseTranslateView"));
    mPresenter->onForceFinshView(2, 1);
    QCOMPARE(mView->actions(), QStringList{"forceFinish"});
    QVERIFY(!VoiceRig::isRunning(mPresenter.get(), "mTimerCloseTranslateView"));
}

VELMORA_TEST(tst_InputPresenterKeys)
#include "tst_InputPresenterKeys.moc"
