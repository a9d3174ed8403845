#include "VelmoraTest.h"

#include "CommandTestKit.h"
#include "audio/FakeAudioInput.h"
#include "device/DeviceManager.h"
#include "mouse/SimulatedMouse.h"
#include "speech/BaiduSpeech.h"
#include "speech/SocketMessage.h"
#include "speech/ZunkUtil.h"
#include "voice/VoiceRig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
constexpr int kWait = 10000;
const QString kSemanticPath = QStringLiteral("/DravikVelmoraV2Mac/semanticParsing/semanticParsing");

QByteArray speech(int bytes)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2)
        data[i + 1] = char((i / 2) % 2 ? 0x20 : 0xE0);
    return data;
}

QByteArray newsSite()
{
    const QJsonObject data{{"structure", "s"},          {"serviceCategory", 30}, {"serviceModel", 1},
                           {"saveService", 0},          {"isSearch", 0},         {"enableUrl", 0},
                           {"website", "https://news.example.com/today"}, {"searchUrl", ""},
                           {"searchWord", ""},          {"hintContent", ""}};
    return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "ok"}, {"data", data}}).toJson();
}
} // namespace

// One voice command from the mouse's key to what it opens: the simulated mouse
// on the fake hidapi, the device manager, the presenter on the recording view,
// the relay client with the receiver's microphone and a fake relay; desktop
// entries in fixture XDG folders, and the fake maker's server as the semantic parser.
class tst_VoiceCommandEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void holdSpeakAndRelease_data()
    {
        QTest::addColumn<QString>("utterance");
        QTest::addColumn<bool>("installed"); // the calculator's first desktop id in the fixture
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<QStringList>("opened");

        QTest::newRow("calculator") << "打开计算器。" << true << QStringList{"setContent(正在打开打开计算器)"}
                                    << QStringList{};
        QTest::newRow("no calculator installed")
            << "打开计算器。" << false << QStringList{"setContent()", "setVoiceSearchViewStyle(1)", "showFace(1)"}
            << QStringList{};
        QTest::newRow("semantic parser") << "我要看新闻。" << false << QStringList{"setContent(正在打开网站...)"}
                                         << QStringList{"https://news.example.com/today"};
    }

    void holdSpeakAndRelease()
    {
        QFETCH(QString, utterance);
        QFETCH(bool, installed);
        QFETCH(QStringList, bar);
        QFETCH(QStringList, opened);

        DesktopFixture desktop;
        if (installed)
            desktop.installTouchEntry("org.gnome.Calculator.desktop", "launched");
        UrlCatcher urls;
        VoiceRig rig;
        rig.server.setRoute(kSemanticPath, 200, newsSite());
        VoiceRig::setPreferences([](UserPreferences &p) {
            p.keyType = 0;             // two voice keys
            p.recognitionLanguage = 0; // Mandarin
        });
        QVERIFY(rig.connectMouse());

        RecordingInputView view;
        InputPresenter presenter(&view);
        view.setPresenter(&presenter);
        QTimer *clickTimer = presenter.findChild<QTimer *>("mTimerCheckIsLongClick");
        QTimer *delayHide = presenter.findChild<QTimer *>("mTimerDelayHide");

        // Press of the voice-command key: the bar shows and the relay records.
        rig.mouse->sendKey(5, 1);
        QTRY_VERIFY_WITH_TIMEOUT(view.actions().contains("setInitVoiceSearchView"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recognition->params().size(), 1, kWait);
        QTimer *relayStart = BaiduSpeech::getInstance()->findChild<QTimer *>("mTimerStart");
        QTRY_VERIFY_WITH_TIMEOUT(!relayStart->isActive(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.microphone() && rig.microphone()->state() == QAudio::ActiveState, kWait);
        rig.microphone()->feed(speech(8192));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.recognition->audio().isEmpty(), kWait);

        using Server = FakeRecognitionServer;
        rig.recognition->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, Server::results({utterance}))});
        QTRY_VERIFY_WITH_TIMEOUT(view.actions().contains("setContent(" + utterance + ")"), kWait);

        // Held past the click timer: the release ends the recording.
        QTRY_VERIFY_WITH_TIMEOUT(!clickTimer->isActive(), kWait);
        rig.mouse->sendKey(5, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!BaiduSpeech::getInstance()->isRunning(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.recognition->count(ZunkUtil::TypeDataFinish) >= 1, kWait);

        // The relay ends the session: the command runs, the bar hides 2000 ms later.
        view.clear();
        rig.recognition->sendWrites({Server::event(SocketMessage::ON_LONG_SPEECH_END)});
        QTRY_VERIFY_WITH_TIMEOUT(delayHide->isActive(), kWait);
        QCOMPARE(delayHide->interval(), 2000);
        QCOMPARE(barCalls(view.actions()), bar);
        if (installed)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(desktop.marker("launched")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view.actions().contains("toHide"), kWait);
        QCOMPARE(barCalls(view.actions()), bar + QStringList{"toHide"});
        QCOMPARE(urls.addresses(), opened);
        QCOMPARE(QFileInfo::exists(desktop.marker("launched")), installed);

        // Only an utterance that no command takes goes to the semantic parser.
        const QList<FakeHttpServer::Request> asked = rig.server.requests(kSemanticPath);
        QCOMPARE(asked.size(), opened.size());
        if (!asked.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(asked.first().body).object().value("content").toString(),
                     QString("我要看新闻"));

        BaiduSpeech::getInstance()->stop();
        rig.disconnectMouse();
    }
};

VELMORA_TEST(tst_VoiceCommandEndToEnd)
#include "tst_VoiceCommandEndToEnd.moc"
