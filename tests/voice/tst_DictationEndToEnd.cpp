#include "VelmoraTest.h"

#include "audio/FakeAudioInput.h"
#include "device/DeviceManager.h"
#include "mouse/SimulatedMouse.h"
#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"
#include "speech/BaiduSpeech.h"
#include "speech/SocketMessage.h"
#include "speech/ZunkUtil.h"
#include "voice/InputPresenter.h"
#include "voice/RecordingInputView.h"
#include "voice/VoiceRig.h"

#include <QtTest>

#include <memory>

namespace {
constexpr int kWait = 10000;

QByteArray speech(int bytes)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2)
        data[i + 1] = char((i / 2) % 2 ? 0x20 : 0xE0);
    return data;
}

InputKeyEvent typedUnit(const QString &unit, bool down)
{
    InputKeyEvent event;
    event.keyCode = 1;
    event.keyDown = down;
    event.text = unit;
    event.tap = InputKeyEvent::SessionTap;
    return event;
}

InputKeyEvent deleteKey(bool down)
{
    InputKeyEvent event;
    event.keyCode = 51;
    event.keyDown = down;
    return event;
}
} // namespace

// One dictation from the mouse's key to the typed text: the simulated mouse on
// the fake hidapi, the device manager, the presenter on the recording view,
// the relay client with the receiver's microphone and a fake relay, the
// recording input backend and the fake maker's server for the text record.
class tst_DictationEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void holdSpeakAndRelease();
};

void tst_DictationEndToEnd::holdSpeakAndRelease()
{
    VoiceRig rig;
    VoiceRig::setPreferences([](UserPreferences &p) {
        p.keyType = 0;            // two voice keys
        p.recognitionLanguage = 0; // Mandarin
        p.voiceTranslateSourceLanguage = 0;
        p.voiceTranslateTargetLanguage = 0;
    });
    QVERIFY(rig.connectMouse());
    auto backendOwner = std::make_unique<RecordingInputBackend>();
    RecordingInputBackend *backend = backendOwner.get();
    WinUtils::getInstance()->setInputBackend(std::move(backendOwner));

    RecordingInputView view;
    InputPresenter presenter(&view);
    view.setPresenter(&presenter);
    QTimer *clickTimer = presenter.findChild<QTimer *>("mTimerCheckIsLongClick");
    QTimer *delayHide = presenter.findChild<QTimer *>("mTimerDelayHide");

    // Press: the key event comes queued from the read thread and starts the dictation.
    rig.mouse->sendKey(6, 1);
    QTRY_VERIFY_WITH_TIMEOUT(view.actions().contains("initNoFoDictationView"), kWait);
    QVERIFY(BaiduSpeech::getInstance()->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(rig.recognition->params().size(), 1, kWait);
    QTimer *relayStart = BaiduSpeech::getInstance()->findChild<QTimer *>("mTimerStart");
    QTRY_VERIFY_WITH_TIMEOUT(!relayStart->isActive(), kWait); // the relay took the parameters
    QTRY_VERIFY_WITH_TIMEOUT(rig.microphone() && rig.microphone()->state() == QAudio::ActiveState, kWait);

    // The user speaks into the receiver's microphone.
    rig.microphone()->feed(speech(8192));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recognition->audio().isEmpty(), kWait);

    using Server = FakeRecognitionServer;
    rig.recognition->sendWrites({Server::event(SocketMessage::ON_FLUSH, 0, Server::results({"AB"})),
                                 Server::event(SocketMessage::ON_FLUSH, 0, Server::results({"ACB"})),
                                 Server::event(SocketMessage::ON_FINISH, 0, Server::results({"ACB"}))});
    QTRY_COMPARE_WITH_TIMEOUT(VoiceRig::typed(*backend), QString("AB⌫CB"), kWait);

    // Held past the click timer: the release ends the recording.
    QTRY_VERIFY_WITH_TIMEOUT(!clickTimer->isActive(), kWait);
    view.clear();
    rig.mouse->sendKey(6, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!BaiduSpeech::getInstance()->isRunning(), kWait);
    QCOMPARE(view.actions(), QStringList{"setMicStatus(false)"});
    QTRY_VERIFY_WITH_TIMEOUT(rig.recognition->count(ZunkUtil::TypeDataFinish) >= 1, kWait);

    // The relay ends the session: one text record, then the popup hides 200 ms later.
    rig.recognition->sendWrites({Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    QTRY_COMPARE_WITH_TIMEOUT(rig.textRecords().size(), 1, kWait);
    QCOMPARE(rig.textRecords().first(), qMakePair(3, QString("ACB")));
    QVERIFY(delayHide->isActive() || view.actions().contains("toHideNoFocusView"));
    QCOMPARE(delayHide->interval(), 200);
    QTRY_VERIFY_WITH_TIMEOUT(view.actions().contains("toHideNoFocusView"), kWait);
    QCOMPARE(view.actions(),
             (QStringList{"setMicStatus(false)", "changeVolume(0)", "setMicStatus(false)", "setMuteVolume",
                          "toHideNoFocusView"}));

    // Typed: "A", "B"; one Delete down and up; "C", "B"; nothing for the final.
    const QVector<InputKeyEvent> expected{typedUnit("A", true), typedUnit("A", false), typedUnit("B", true),
                                          typedUnit("B", false), deleteKey(true),       deleteKey(false),
                                          typedUnit("C", true), typedUnit("C", false), typedUnit("B", true),
                                          typedUnit("B", false)};
    QCOMPARE(backend->events(), expected);

    BaiduSpeech::getInstance()->stop();
    rig.disconnectMouse();
}

VELMORA_TEST(tst_DictationEndToEnd)
#include "tst_DictationEndToEnd.moc"
