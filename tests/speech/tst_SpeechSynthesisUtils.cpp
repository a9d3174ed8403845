#include "VelmoraTest.h"

#include "FakeClipPlayer.h"
#include "app/ServiceConfig.h"
#include "http/FakeHttpServer.h"
#include "speech/SpeechSynthesisUtils.h"
#include "speech/SpeechSynthesisWorker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kApiKey = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWx");
const QString kSecret = QStringLiteral("0123456789abcdefABCDEF0123456789");
const QString kToken = QStringLiteral("24.tok-en_1");

// The token and clip services on loopback, a front with a silent player, and
// a clip file in a temporary folder.
struct Rig {
    FakeHttpServer http;
    QTemporaryDir dir;
    FakeClipPlayer *player = new FakeClipPlayer;
    SpeechSynthesisUtils tts{player};
    QSignalSpy over{&tts, &SpeechSynthesisUtils::speechSynthesisOver};

    Rig()
    {
        http.listen();
        ServiceConfig &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::TtsTokenUrl, http.baseUrl() + "/oauth/2.0/token");
        config.setValue(ServiceConfig::TtsClipUrl, http.baseUrl() + "/text2audio");
        config.setValue(ServiceConfig::TtsApiKey, kApiKey);
        config.setValue(ServiceConfig::TtsSecretKey, kSecret);
        http.setRoute("/oauth/2.0/token", 200, QByteArray("{\"access_token\":\"") + kToken.toUtf8() + "\",\"expires_in\":2592000}");
        // The clip is the text itself, so a test can tell clips apart.
        FakeHttpServer::Route clip;
        clip.contentType = "audio/mp3";
        clip.handler = [](const FakeHttpServer::Request &r) {
            FakeHttpServer::Route a;
            a.contentType = "audio/mp3";
            a.body = "MP3:" + r.queryValue("tex").toUtf8();
            return a;
        };
        http.setRoute("/text2audio", clip);
        tts.setClipFilePath(dir.filePath("tts.mp3"));
    }
    void say(const QString &text, int per = 0, int spd = 5, int pit = 5, int vol = 9)
    {
        emit tts.speechSynthesis(text, per, spd, pit, vol);
    }
    bool waitPlayed(int count)
    {
        return QTest::qWaitFor([&] { return player->played.size() >= count; }, 15000);
    }
    // Every clip asked for has come back to the front (queued, played or dropped).
    bool waitAnswered()
    {
        return QTest::qWaitFor([&] { return tts.pendingRequests() == 0; }, 15000);
    }
};

} // namespace

class tst_SpeechSynthesisUtils : public QObject
{
    Q_OBJECT
private slots:
    void clipRequest_data();
    void clipRequest();
    void queuedClipsPlayInTurn();
    void stopDropsQueuedAndPendingClips();
    void noClip_data();
    void noClip();
    void failedClipWhilePlaying();
    void clipFileNotWritable();
    void unplayableClipEnds();
    void urlEncode_data();
    void urlEncode();
    void parseToken_data();
    void parseToken();
};

void tst_SpeechSynthesisUtils::clipRequest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("tex");
    QTest::newRow("reserved characters") << "a+b:c=d&e" << QByteArray("a%2Bb%3Ac%3Dd%26e");
    QTest::newRow("chinese") << QString::fromUtf8("中文") << QByteArray("%E4%B8%AD%E6%96%87");
    QTest::newRow("placeholder-like text") << "%1 tok=%2" << QByteArray("%251%20tok%3D%252");
}

void tst_SpeechSynthesisUtils::clipRequest()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, tex);
    Rig rig;
    rig.say(text, 4, 3, 6, 11);
    QVERIFY(rig.waitPlayed(1));
    QCOMPARE(rig.player->played.at(0), "MP3:" + text.toUtf8());
    QVERIFY(rig.tts.isPlaying());

    const auto tokens = rig.http.requests("/oauth/2.0/token");
    QCOMPARE(tokens.size(), 1);
    QCOMPARE(tokens[0].rawQuery, "grant_type=client_credentials&client_id=" + kApiKey.toUtf8() + "&client_secret="
                                     + kSecret.toUtf8());
    QCOMPARE(tokens[0].queryValue("grant_type"), QStringLiteral("client_credentials"));
    QCOMPARE(tokens[0].queryValue("client_id"), kApiKey);
    QCOMPARE(tokens[0].queryValue("client_secret"), kSecret);

    const auto clips = rig.http.requests("/text2audio");
    QCOMPARE(clips.size(), 1);
    QCOMPARE(clips[0].rawQuery, "tex=" + tex + "&lan=zh&cuid=yfgwrsypl&ctp=1&tok=" + kToken.toUtf8()
                                    + "&per=4&spd=3&pit=6&vol=11");
    QCOMPARE(clips[0].queryValue("tex"), text);

    rig.player->finish();
    QCOMPARE(rig.over.count(), 1);
    QVERIFY(!rig.tts.isPlaying());
}

void tst_SpeechSynthesisUtils::queuedClipsPlayInTurn()
{
    Rig rig;
    rig.say("one");
    QVERIFY(rig.waitPlayed(1));
    rig.say("two");
    rig.say("three");
    QVERIFY(rig.waitAnswered());
    QCOMPARE(rig.http.requests("/text2audio").size(), 3);
    QCOMPARE(rig.player->played.size(), 1);
    QCOMPARE(rig.over.count(), 0);

    rig.player->finish();
    QCOMPARE(rig.player->played.size(), 2);
    QCOMPARE(rig.player->played.at(1), QByteArray("MP3:two"));
    QCOMPARE(rig.over.count(), 1);
    QVERIFY(rig.tts.isPlaying());

    rig.player->finish();
    QCOMPARE(rig.player->played.at(2), QByteArray("MP3:three"));
    QCOMPARE(rig.over.count(), 2);

    rig.player->finish();
    QCOMPARE(rig.player->played.size(), 3);
    QCOMPARE(rig.over.count(), 3);
    QVERIFY(!rig.tts.isPlaying());
}

void tst_SpeechSynthesisUtils::stopDropsQueuedAndPendingClips()
{
    Rig rig;
    rig.say("one");
    QVERIFY(rig.waitPlayed(1));
    rig.say("two");
    QVERIFY(rig.waitAnswered());
    rig.say("three"); // still being fetched when the stop comes
    rig.tts.stop();
    QCOMPARE(rig.over.count(), 1);
    QVERIFY(!rig.tts.isPlaying());
    QVERIFY(rig.waitAnswered());
    QCOMPARE(rig.http.requests("/text2audio").size(), 3);
    QCOMPARE(rig.player->played.size(), 1);
    QCOMPARE(rig.over.count(), 1);

    // A text asked for after the stop plays.
    rig.say("four");
    QVERIFY(rig.waitPlayed(2));
    QCOMPARE(rig.player->played.at(1), QByteArray("MP3:four"));
}

void tst_SpeechSynthesisUtils::noClip_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("clipRequests");
    QTest::newRow("token refused") << "token" << 1;
    QTest::newRow("empty body") << "empty" << 1;
    QTest::newRow("clip service error") << "error" << 1;
    QTest::newRow("not configured") << "config" << 0;
}

void tst_SpeechSynthesisUtils::noClip()
{
    QFETCH(QString, how);
    QFETCH(int, clipRequests);
    Rig rig;
    if (how == "token")
        rig.http.setRoute("/oauth/2.0/token", 401, "{\"error\":\"invalid_client\"}");
    else if (how == "empty")
        rig.http.setRoute("/text2audio", 200, QByteArray());
    else if (how == "error")
        rig.http.setRoute("/text2audio", 500, "oops");
    else
        ServiceConfig::getInstance().setValue(ServiceConfig::TtsSecretKey, QString());
    rig.say("hello");
    if (how == "token") {
        // The clip is still asked for, with an empty token.
        QVERIFY(rig.waitPlayed(1));
        QCOMPARE(rig.http.requests("/text2audio").at(0).queryValue("tok"), QString());
        rig.player->finish();
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.over.count(), 1, 15000);
    QTest::qWait(100);
    QCOMPARE(rig.over.count(), 1);
    QCOMPARE(rig.http.requests("/text2audio").size(), clipRequests);
    if (how != "token")
        QVERIFY(rig.player->played.isEmpty());
}

void tst_SpeechSynthesisUtils::failedClipWhilePlaying()
{
    Rig rig;
    FakeHttpServer::Route clip;
    clip.handler = [](const FakeHttpServer::Request &r) {
        FakeHttpServer::Route a;
        a.contentType = "audio/mp3";
        if (r.queryValue("tex") != QLatin1String("bad"))
            a.body = "MP3:" + r.queryValue("tex").toUtf8();
        return a;
    };
    rig.http.setRoute("/text2audio", clip);
    rig.say("one");
    QVERIFY(rig.waitPlayed(1));
    rig.say("bad");
    QVERIFY(rig.waitAnswered());
    // The clip that is playing still owes its own end.
    QCOMPARE(rig.over.count(), 0);
    QVERIFY(rig.tts.isPlaying());
    rig.player->finish();
    QCOMPARE(rig.over.count(), 1);
    QCOMPARE(rig.player->played.size(), 1);
}

void tst_SpeechSynthesisUtils::clipFileNotWritable()
{
    Rig rig;
    rig.tts.setClipFilePath(rig.dir.filePath("missing/folder/tts.mp3"));
    rig.tts.onSpeechSynthesisResult("MP3:x");
    QCOMPARE(rig.over.count(), 1);
    QVERIFY(rig.player->played.isEmpty());
    QVERIFY(!rig.tts.isPlaying());
}

void tst_SpeechSynthesisUtils::unplayableClipEnds()
{
    // The real player: an answer that is not audio is played all the same and
    // must still end, or callers wait for speechSynthesisOver forever.
    QTemporaryDir dir;
    SpeechSynthesisUtils tts;
    tts.setClipFilePath(dir.filePath("tts.mp3"));
    QSignalSpy over(&tts, &SpeechSynthesisUtils::speechSynthesisOver);
    tts.onSpeechSynthesisResult(R"({"err_no":502,"err_msg":"token invalid"})");
    QTRY_COMPARE_WITH_TIMEOUT(over.count(), 1, 15000);
    QVERIFY(!tts.isPlaying());
}

void tst_SpeechSynthesisUtils::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved") << "AZaz09-._~" << "AZaz09-._~";
    QTest::newRow("reserved") << "+:=&?/# %" << "%2B%3A%3D%26%3F%2F%23%20%25";
    QTest::newRow("chinese") << QString::fromUtf8("中") << "%E4%B8%AD";
    QTest::newRow("empty") << QString() << QString();
}

void tst_SpeechSynthesisUtils::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(SpeechSynthesisWorker::urlEncode(text), encoded);
}

void tst_SpeechSynthesisUtils::parseToken_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("token");
    QTest::newRow("token") << QByteArray(R"({"access_token":"abc","expires_in":1})") << "abc";
    QTest::newRow("error answer") << QByteArray(R"({"error":"invalid_client"})") << QString();
    QTest::newRow("array") << QByteArray(R"(["access_token"])") << QString();
    QTest::newRow("not json") << QByteArray("access_token=abc") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_SpeechSynthesisUtils::parseToken()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, token);
    QCOMPARE(SpeechSynthesisWorker::parseToken(answer), token);
}

VELMORA_TEST(tst_SpeechSynthesisUtils)
#include "tst_SpeechSynthesisUtils.moc"
