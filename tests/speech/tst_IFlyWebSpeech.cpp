#include "VelmoraTest.h"

#include "app/Constants.h"
#include "app/ServiceConfig.h"
#include "device/DeviceManager.h"
#include "device/RecordManager.h"
#include "speech/IFlyWebSpeech.h"
#include "websocket/FakeIFlyServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

const QString kAppId = QStringLiteral("0a1b2c3d");
const QString kApiKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kApiSecret = QStringLiteral("ffeeddccbbaa99887766554433221100");

QByteArray pcm(const QVector<qint16> &samples)
{
    QByteArray out(samples.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], reinterpret_cast<uchar *>(out.data()) + 2 * i);
    return out;
}

QByteArray tone(qint16 value, int samples = 128)
{
    QVector<qint16> s(samples);
    for (int i = 0; i < samples; ++i)
        s[i] = (i % 2) ? value : qint16(-value);
    return pcm(s);
}

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The service, a client wired to it, and what the client reported.
struct Rig {
    FakeIFlyServer server{kApiKey, kApiSecret};
    IFlyWebSpeech client;
    qint64 now = 0;
    int deviceType = 0;
    int recorderStarts = 0;
    int recorderStops = 0;
    QSignalSpy begin{&client, &IFlyWebSpeech::signalBegin};
    QSignalSpy flush{&client, &IFlyWebSpeech::signalFlushResult};
    QSignalSpy result{&client, &IFlyWebSpeech::signalResult};
    QSignalSpy end{&client, &IFlyWebSpeech::signalEnd};
    QSignalSpy error{&client, &IFlyWebSpeech::signalError};
    QSignalSpy volume{&client, &IFlyWebSpeech::signalVolume};

    explicit Rig(const QString &secret = kApiSecret)
    {
        server.listen();
        ServiceConfig &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::IflyUrl, server.url());
        config.setValue(ServiceConfig::IflyAppId, kAppId);
        config.setValue(ServiceConfig::IflyApiKey, kApiKey);
        config.setValue(ServiceConfig::IflyApiSecret, secret);
        client.setClock([this] { return now; });
        IFlyWebSpeech::AudioControl control;
        control.deviceType = [this] { return deviceType; };
        control.startRecorder = [this] { ++recorderStarts; return true; };
        control.stopRecorder = [this] { ++recorderStops; };
        client.setAudioControl(control);
    }

    bool startAndConnect(const QString &language = "zh_cn", const QString &accent = "mandarin", int mode = 0)
    {
        client.start(language, accent, mode);
        return begin.wait(5000);
    }
    bool waitFrames(int connection, int count)
    {
        QElapsedTimer t;
        t.start();
        while (frameCount(connection) < count && t.elapsed() < 5000)
            QTest::qWait(10);
        return frameCount(connection) >= count;
    }
    int frameCount(int connection) const
    {
        return connection < server.connectionCount() ? server.connection(connection).messages.size() : 0;
    }
    QStringList flushed() const
    {
        QStringList out;
        for (const auto &args : flush)
            out << args.at(0).toString();
        return out;
    }
};

} // namespace

class tst_IFlyWebSpeech : public QObject
{
    Q_OBJECT
private slots:
    void signedAddress_data();
    void signedAddress();
    void frames_data();
    void frames();
    void endFrameAloneWhenStoppedBeforeAudio();
    void audioBeforeConnectionIsHeld();
    void stopWhileConnectingSendsHeldAudio();
    void parseRecord();
    void resultAssembly_data();
    void resultAssembly();
    void sessionEndsOnce_data();
    void sessionEndsOnce();
    void receiverCaptureFollowsTransport_data();
    void receiverCaptureFollowsTransport();
    void restartRule_data();
    void restartRule();
    void restartReconnectsWithHeldAudio();
    void stopInReconnectWindow_data();
    void stopInReconnectWindow();
    void stopDuringRestartSendsHeldAudio();
    void notConfigured();
    void refusedConnectionReportsItsError();
    void silentServiceGetsTheEndFrame();
    void overlongAnswerIsRefused_data();
    void overlongAnswerIsRefused();
    void chunkLevel_data();
    void chunkLevel();
    void smoothedLevelAfterRestartWindow();
    void singletonTakesBothAudioSources();
};

void tst_IFlyWebSpeech::signedAddress_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right secret") << kApiSecret << true;
    QTest::newRow("wrong secret") << QStringLiteral("0123456789abcdef0123456789abcdef") << false;
}

void tst_IFlyWebSpeech::signedAddress()
{
    QFETCH(QString, secret);
    QFETCH(bool, accepted);
    // The fake's check rests on this: three lines, no line feed at the end,
    // Base64 of the HMAC-SHA256 keyed with the secret (value computed apart).
    QCOMPARE(FakeIFlyServer::signature(kApiSecret, "iat-api.example.com", "Sun, 13 Dec 2026 05:01:38 UTC", "/v2/iat"),
             QStringLiteral("beItS6O5FOICQIbtjuYBT/ttKliFBHI1zUP+P2JMsWA="));
    Rig rig(secret);
    rig.client.start("zh_cn", "mandarin", 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.begin.count() + rig.end.count() > 0, 5000);
    if (accepted) {
        QCOMPARE(rig.begin.count(), 1);
        QCOMPARE(rig.server.refusedCount(), 0);
        QCOMPARE(rig.server.connectionCount(), 1);
        const auto &c = rig.server.connection(0);
        QCOMPARE(c.host, QStringLiteral("127.0.0.1:%1").arg(QUrl(rig.server.url()).port()));
        QVERIFY2(QRegularExpression("^[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d UTC$")
                     .match(c.date).hasMatch(),
                 qPrintable(c.date));
        // A second start while running opens no second connection.
        rig.client.start("zh_cn", "mandarin", 0);
        QTest::qWait(100);
        QCOMPARE(rig.server.connectionCount(), 1);
        QCOMPARE(rig.end.count(), 0);
    } else {
        QCOMPARE(rig.server.refusedCount(), 1);
        QCOMPARE(rig.server.lastRefusal(), QStringLiteral("signature"));
        QCOMPARE(rig.server.connectionCount(), 0);
        QCOMPARE(rig.begin.count(), 0);
        QVERIFY(rig.error.count() >= 1);
        QCOMPARE(rig.end.count(), 1);
        QVERIFY(!rig.client.isRunning());
    }
}

void tst_IFlyWebSpeech::frames_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("accent");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rlang");
    // Every row of the language table the caller picks from, with each mode.
    const int modes[kSpeechLanguageCount] = {0, 1, 2, 0, 7, 2};
    for (int row = 0; row < kSpeechLanguageCount; ++row) {
        const IFlyLanguage &l = ifly_languages[row];
        const int mode = modes[row];
        const QString rlang = mode == 1 ? "zh-cn" : mode == 2 ? "zh-hk" : QString();
        QTest::addRow("row %d mode %d", row, mode) << l.language << l.accent << mode << rlang;
    }
}

void tst_IFlyWebSpeech::frames()
{
    QFETCH(QString, language);
    QFETCH(QString, accent);
    QFETCH(int, mode);
    QFETCH(QString, rlang);
    Rig rig;
    QVERIFY(rig.startAndConnect(language, accent, mode));
    const QByteArray a = tone(1000), b = tone(2000, 4096);
    rig.client.onAudioData(a);
    rig.client.onAudioData(b);
    rig.client.stop();
    QVERIFY(rig.waitFrames(0, 3));
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames.size(), 3);

    const QJsonObject first = frames[0];
    QCOMPARE(first.value("common").toObject(), QJsonObject({{"app_id", kAppId}}));
    QJsonObject business{{"language", language}, {"accent", accent}, {"domain", "iat"},
                         {"vad_eos", 10000}, {"dwa", "wpgs"}};
    if (!rlang.isEmpty())
        business.insert("rlang", rlang);
    QCOMPARE(first.value("business").toObject(), business);
    QVERIFY(first.value("business").toObject().value("vad_eos").isDouble());
    QCOMPARE(first.value("data").toObject(),
             QJsonObject({{"status", 0}, {"format", "audio/L16;rate=16000"}, {"encoding", "raw"}, {"audio", b64(a)}}));

    QCOMPARE(frames[1], QJsonObject({{"data", QJsonObject({{"status", 1}, {"format", "audio/L16;rate=16000"},
                                                           {"encoding", "raw"}, {"audio", b64(b)}})}}));
    const QJsonObject endData = frames[2].value("data").toObject();
    QCOMPARE(frames[2].keys(), QStringList{"data"});
    QCOMPARE(endData, QJsonObject({{"status", 2}, {"audio", ""}, {"format", "audio/L16;rate=16000"},
                                   {"encoding", "raw"}}));
    // Frames go out compact.
    QVERIFY(!rig.server.connection(0).messages[2].contains(' ') || endData.value("format").toString().contains(' '));
    QVERIFY(!rig.server.connection(0).messages[2].contains(": "));
}

void tst_IFlyWebSpeech::endFrameAloneWhenStoppedBeforeAudio()
{
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.stop();
    rig.client.onAudioData(tone(500)); // after the stop: not sent
    QVERIFY(rig.waitFrames(0, 1));
    QTest::qWait(100);
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].value("data").toObject().value("status").toInt(), 2);
}

void tst_IFlyWebSpeech::audioBeforeConnectionIsHeld()
{
    Rig rig;
    rig.client.start("zh_cn", "mandarin", 0);
    // Six one-second chunks before the connection is up: the last five are kept.
    QList<QByteArray> chunks;
    for (int i = 1; i <= 6; ++i) {
        chunks << tone(qint16(100 * i), 16000);
        rig.client.onAudioData(chunks.last());
    }
    QCOMPARE(rig.volume.count(), 6);
    QVERIFY(rig.begin.wait(5000));
    rig.client.onAudioData(tone(50));
    QVERIFY(rig.waitFrames(0, 6));
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames.size(), 6);
    QCOMPARE(frames[0].value("data").toObject().value("status").toInt(), 0);
    QVERIFY(frames[0].contains("business"));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(frames[i].value("data").toObject().value("audio").toString(), b64(chunks[i + 1]));
    QCOMPARE(frames[5].value("data").toObject().value("audio").toString(), b64(tone(50)));
}

void tst_IFlyWebSpeech::stopWhileConnectingSendsHeldAudio()
{
    Rig rig;
    rig.server.setResponder([](int, const QJsonObject &frame) {
        if (frame.value("data").toObject().value("status").toInt() == 2)
            return QStringList{FakeIFlyServer::answer("apd", {"hi"}, true)};
        return QStringList();
    });
    rig.client.start("zh_cn", "mandarin", 0);
    const QByteArray word = tone(3000, 800);
    rig.client.onAudioData(word);
    rig.client.stop();
    QVERIFY(!rig.client.isRunning());
    QVERIFY(rig.end.wait(5000));
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].value("data").toObject().value("audio").toString(), b64(word));
    QCOMPARE(frames[1].value("data").toObject().value("status").toInt(), 2);
    QCOMPARE(rig.result.count(), 1);
    QCOMPARE(rig.result.at(0).at(0).toString(), QStringLiteral("hi"));
    QTest::qWait(50);
    QCOMPARE(rig.end.count(), 1);
}

void tst_IFlyWebSpeech::parseRecord()
{
    IFlyWebSpeech::HttpEntry e;
    QVERIFY(IFlyWebSpeech::parse(R"({"code":0,"message":"success","sid":"iat1","data":{"status":1,"result":)"
                                 R"({"bg":5,"ed":9,"pgs":"rpl","rg":[1,2],"sn":3,"ls":false,"ws":[{"bg":7,"ed":8,)"
                                 R"("cw":[{"sc":4,"w":"a"},{"sc":6,"w":"b"}]}]}}})",
                                 &e));
    QCOMPARE(e.code, 0);
    QCOMPARE(e.message, QStringLiteral("success"));
    QCOMPARE(e.sid, QStringLiteral("iat1"));
    QCOMPARE(e.data.status, 1);
    const auto &r = e.data.result;
    QCOMPARE(r.bg, 5);
    QCOMPARE(r.ed, 9);
    QCOMPARE(r.pgs, QStringLiteral("rpl"));
    QCOMPARE(r.sn, 3);
    QCOMPARE(r.ls, false);
    QCOMPARE(r.ws.size(), 1);
    QCOMPARE(r.ws[0].bg, 7);
    QCOMPARE(r.ws[0].ed, 8);
    QCOMPARE(r.ws[0].cw.size(), 2);
    QCOMPARE(r.ws[0].cw[1].sc, 6);
    QCOMPARE(r.ws[0].cw[1].w, QStringLiteral("b"));

    // Values of another type read as that type's default; absent keys keep theirs.
    IFlyWebSpeech::HttpEntry d;
    QVERIFY(IFlyWebSpeech::parse(R"({"sid":7,"data":{"result":{"sn":"3","ls":"true","ws":{}}}})", &d));
    QCOMPARE(d.code, -1);
    QCOMPARE(d.sid, QString());
    QCOMPARE(d.data.result.sn, 0);
    QCOMPARE(d.data.result.ls, false);
    QVERIFY(d.data.result.ws.isEmpty());
    QVERIFY(!IFlyWebSpeech::parse("[]", &d));
    QVERIFY(!IFlyWebSpeech::parse("{", &d));
}

void tst_IFlyWebSpeech::resultAssembly_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("flushed");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<int>("errorCode");

    using F = FakeIFlyServer;
    QTest::newRow("append, replace, append last")
        << QStringList{F::answer("apd", {"X"}, false), F::answer("rpl", {"X", "Y"}, false),
                       F::answer("apd", {"Z"}, true)}
        << QStringList{"X", "XY", "XYZ"} << QStringList{"XYZ"} << 0;
    QTest::newRow("replace keeps closed sentences")
        << QStringList{F::answer("apd", {"A"}, false), F::answer("apd", {"B"}, false),
                       F::answer("rpl", {"C"}, false), F::answer("rpl", {"D"}, true)}
        << QStringList{"A", "AB", "AC", "AD"} << QStringList{"AD"} << 0;
    QTest::newRow("apd in capitals replaces")
        << QStringList{F::answer("apd", {"A"}, false), F::answer("APD", {"B"}, true)}
        << QStringList{"A", "B"} << QStringList{"B"} << 0;
    QTest::newRow("all-empty words after apd")
        << QStringList{F::answer("apd", {"A"}, false), F::answer("apd", {"", ""}, true)}
        << QStringList{"A"} << QStringList{"A"} << 0;
    QTest::newRow("all-empty words after rpl fall back")
        << QStringList{F::answer("apd", {"A"}, false), F::answer("rpl", {""}, true)}
        << QStringList{"A"} << QStringList{""} << 0;
    QTest::newRow("every candidate of a segment")
        << QStringList{R"({"code":0,"data":{"result":{"pgs":"apd","ls":true,"ws":[{"cw":[{"w":"a"},{"w":""},{"w":"b"}]},{"cw":[{"w":"c"}]}]}}})"}
        << QStringList{"abc"} << QStringList{"abc"} << 0;
    QTest::newRow("unreadable answers ignored")
        << QStringList{"not json", "[1,2]", F::answer("apd", {"A"}, true)}
        << QStringList{"A"} << QStringList{"A"} << 0;
    QTest::newRow("missing ls is not last")
        << QStringList{R"({"code":0,"data":{"result":{"pgs":"apd","ws":[{"cw":[{"w":"A"}]}]}}})",
                       F::answer("rpl", {"B"}, true)}
        << QStringList{"A", "B"} << QStringList{"B"} << 0;
    QTest::newRow("answer without result") << QStringList{R"({"code":0,"data":{"status":2,"result":{"ls":true}}})"}
                                           << QStringList{} << QStringList{""} << 0;
    QTest::newRow("non-zero code ends the session")
        << QStringList{F::answer("apd", {"A"}, false), F::answer("apd", {"B"}, false, 10165)}
        << QStringList{"A"} << QStringList{} << 10165;
    QTest::newRow("missing code is a failure")
        << QStringList{R"({"data":{"result":{"pgs":"apd","ls":true,"ws":[{"cw":[{"w":"A"}]}]}}})"}
        << QStringList{} << QStringList{} << -1;
}

void tst_IFlyWebSpeech::resultAssembly()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, flushed);
    QFETCH(QStringList, results);
    QFETCH(int, errorCode);
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.onAudioData(tone(800));
    QVERIFY(rig.waitFrames(0, 1));
    for (const QString &a : answers)
        rig.server.send(0, a);
    QVERIFY(rig.end.wait(5000));
    QCOMPARE(rig.flushed(), flushed);
    QStringList got;
    for (const auto &args : rig.result)
        got << args.at(0).toString();
    QCOMPARE(got, results);
    if (errorCode) {
        QCOMPARE(rig.error.count(), 1);
        QCOMPARE(rig.error.at(0).at(0).toInt(), errorCode);
    } else {
        QCOMPARE(rig.error.count(), 0);
    }
    QVERIFY(!rig.client.isRunning());
    QTest::qWait(50);
    QCOMPARE(rig.end.count(), 1);
    QCOMPARE(rig.begin.count(), 1);
}

void tst_IFlyWebSpeech::sessionEndsOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("service closes without last answer") << "close";
    QTest::newRow("stopped, service never answers") << "silent";
    QTest::newRow("service silent, no stop") << "silent running";
    QTest::newRow("caller stops, last answer comes") << "answer";
    QTest::newRow("start again while the last answer is awaited") << "restart";
}

void tst_IFlyWebSpeech::sessionEndsOnce()
{
    QFETCH(QString, how);
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.onAudioData(tone(800));
    QVERIFY(rig.waitFrames(0, 1));
    if (how == "close") {
        rig.server.closeConnection(0);
        QVERIFY(rig.end.wait(5000));
    } else if (how == "silent") {
        rig.client.setNoAnswerInterval(200);
        rig.client.stop();
        QVERIFY(rig.end.wait(5000));
    } else if (how == "silent running") {
        rig.client.setNoAnswerInterval(200);
        QVERIFY(rig.end.wait(5000));
        QCOMPARE(rig.recorderStops, 1);
    } else if (how == "answer") {
        rig.client.stop();
        QVERIFY(rig.waitFrames(0, 2));
        rig.server.send(0, FakeIFlyServer::answer("apd", {"ok"}, true));
        QVERIFY(rig.end.wait(5000));
        QCOMPARE(rig.result.count(), 1);
    } else if (how == "restart") {
        rig.client.stop();
        rig.client.start("zh_cn", "mandarin", 0);
        QCOMPARE(rig.end.count(), 1);
        QVERIFY(rig.begin.wait(5000));
        QCOMPARE(rig.server.connectionCount(), 2);
        QVERIFY(rig.client.isRunning());
        rig.client.stop();
        QVERIFY(rig.waitFrames(1, 1));
        rig.server.send(1, FakeIFlyServer::answer("apd", {"ok"}, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig.end.count(), 2, 5000);
    }
    QVERIFY(!rig.client.isRunning());
    QTest::qWait(100);
    QCOMPARE(rig.end.count(), how == "restart" ? 2 : 1);
}

void tst_IFlyWebSpeech::receiverCaptureFollowsTransport_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("starts");
    QTest::newRow("receiver") << 0 << 1;
    QTest::newRow("bluetooth") << 1 << 0;
}

void tst_IFlyWebSpeech::receiverCaptureFollowsTransport()
{
    QFETCH(int, deviceType);
    QFETCH(int, starts);
    Rig rig;
    rig.deviceType = deviceType;
    QVERIFY(rig.startAndConnect());
    QCOMPARE(rig.recorderStarts, starts);
    rig.client.stop();
    QCOMPARE(rig.recorderStops, starts);
}

void tst_IFlyWebSpeech::restartRule_data()
{
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<qint16>("loudness");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("quiet after 45 s") << qint64(45001) << qint16(0) << 51 << true;
    QTest::newRow("fifty kept levels are not enough") << qint64(45001) << qint16(0) << 50 << false;
    QTest::newRow("at exactly 45 s") << qint64(45000) << qint16(0) << 60 << false;
    QTest::newRow("speaking after 45 s") << qint64(60000) << qint16(3000) << 60 << false;
    // Raw level 120 keeps the levels 12, 6, 4, then 3: the last fifty average
    // 3.08, whose integer mean 3 restarts. Raw level 160 settles on 4.
    QTest::newRow("integer mean of 3") << qint64(45001) << qint16(240) << 51 << true;
    QTest::newRow("mean of 4") << qint64(45001) << qint16(320) << 60 << false;
}

void tst_IFlyWebSpeech::restartRule()
{
    QFETCH(qint64, clock);
    QFETCH(qint16, loudness);
    QFETCH(int, chunks);
    QFETCH(bool, restarts);
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.now = clock;
    for (int i = 0; i < chunks; ++i)
        rig.client.onAudioData(tone(loudness));
    QVERIFY(rig.waitFrames(0, chunks));
    QTest::qWait(50);
    const auto frames = rig.server.frames(0);
    const bool endSent = frames.last().value("data").toObject().value("status").toInt() == 2;
    QCOMPARE(endSent, restarts);
    QCOMPARE(frames.size(), chunks + (restarts ? 1 : 0));
}

void tst_IFlyWebSpeech::restartReconnectsWithHeldAudio()
{
    Rig rig;
    rig.server.setResponder([](int connection, const QJsonObject &frame) {
        if (connection == 0 && frame.value("data").toObject().value("status").toInt() == 2)
            return QStringList{FakeIFlyServer::answer("rpl", {"before"}, true)};
        return QStringList();
    });
    QVERIFY(rig.startAndConnect());
    rig.server.send(0, FakeIFlyServer::answer("apd", {"bef"}, false));
    QVERIFY(rig.flush.wait(5000));
    rig.now = 46000;
    for (int i = 0; i < 51; ++i)
        rig.client.onAudioData(tone(0));
    // The restart's end frame is out; what comes now waits for the new connection.
    const QByteArray h1 = tone(1500), h2 = tone(2500);
    rig.client.onAudioData(h1);
    QVERIFY(rig.result.wait(5000));
    QCOMPARE(rig.result.at(0).at(0).toString(), QStringLiteral("before"));
    rig.client.onAudioData(h2); // the old connection is closed by now: still held
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.connectionCount(), 2, 5000);
    QVERIFY(rig.waitFrames(1, 2));
    QCOMPARE(rig.server.refusedCount(), 0);
    const auto frames = rig.server.frames(1);
    QCOMPARE(frames[0].value("data").toObject().value("status").toInt(), 0);
    QVERIFY(frames[0].contains("business"));
    QCOMPARE(frames[0].value("data").toObject().value("audio").toString(), b64(h1));
    QCOMPARE(frames[1].value("data").toObject().value("status").toInt(), 1);
    QCOMPARE(frames[1].value("data").toObject().value("audio").toString(), b64(h2));
    QCOMPARE(rig.begin.count(), 1);
    QCOMPARE(rig.end.count(), 0);
    QVERIFY(rig.client.isRunning());
    QCOMPARE(rig.recorderStarts, 1);

    // The session clock starts anew with the connection: more quiet audio at
    // the same time does not restart again.
    for (int i = 0; i < 51; ++i)
        rig.client.onAudioData(tone(0));
    QVERIFY(rig.waitFrames(1, 53));
    QTest::qWait(50);
    QCOMPARE(rig.frameCount(1), 53);
    QCOMPARE(rig.server.frames(1).last().value("data").toObject().value("status").toInt(), 1);

    // The new connection's texts start empty.
    rig.server.send(1, FakeIFlyServer::answer("apd", {"after"}, false));
    QVERIFY(rig.flush.wait(5000));
    QCOMPARE(rig.flush.last().at(0).toString(), QStringLiteral("after"));
    rig.client.stop();
    QVERIFY(rig.waitFrames(1, 54));
    rig.server.send(1, FakeIFlyServer::answer("rpl", {"after!"}, true));
    QVERIFY(rig.end.wait(5000));
    QCOMPARE(rig.result.last().at(0).toString(), QStringLiteral("after!"));
    QCOMPARE(rig.end.count(), 1);
}

void tst_IFlyWebSpeech::stopInReconnectWindow_data()
{
    QTest::addColumn<bool>("afterDisconnect");
    QTest::newRow("as the restart's last answer arrives") << false;
    QTest::newRow("between disconnection and reconnection") << true;
}

void tst_IFlyWebSpeech::stopInReconnectWindow()
{
    QFETCH(bool, afterDisconnect);
    Rig rig;
    rig.server.setResponder([](int, const QJsonObject &frame) {
        if (frame.value("data").toObject().value("status").toInt() == 2)
            return QStringList{FakeIFlyServer::answer("apd", {"x"}, true)};
        return QStringList();
    });
    QVERIFY(rig.startAndConnect());
    connect(&rig.client, &IFlyWebSpeech::signalResult, &rig.client, [&rig, afterDisconnect] {
        if (afterDisconnect)
            QTimer::singleShot(0, &rig.client, [&rig] { rig.client.stop(); });
        else
            rig.client.stop();
    });
    rig.now = 50000;
    for (int i = 0; i < 51; ++i)
        rig.client.onAudioData(tone(0));
    QVERIFY(rig.end.wait(5000));
    QTest::qWait(300);
    QCOMPARE(rig.server.connectionCount(), 1);
    QCOMPARE(rig.end.count(), 1);
    QCOMPARE(rig.begin.count(), 1);
    QVERIFY(rig.recorderStops >= 1); // the capture is stopped
    QVERIFY(!rig.client.isRunning());
}

void tst_IFlyWebSpeech::stopDuringRestartSendsHeldAudio()
{
    Rig rig;
    rig.server.setResponder([](int connection, const QJsonObject &frame) {
        if (frame.value("data").toObject().value("status").toInt() != 2)
            return QStringList();
        return QStringList{FakeIFlyServer::answer("apd", {connection == 0 ? "old" : "new"}, true)};
    });
    QVERIFY(rig.startAndConnect());
    rig.now = 50000;
    for (int i = 0; i < 51; ++i)
        rig.client.onAudioData(tone(0));
    // Words after the restart began, and the key is released at once.
    const QByteArray word = tone(3000);
    rig.client.onAudioData(word);
    rig.client.stop();
    QVERIFY(!rig.client.isRunning());
    QVERIFY(rig.end.wait(5000));
    QCOMPARE(rig.server.connectionCount(), 2);
    QCOMPARE(rig.server.refusedCount(), 0);
    const auto frames = rig.server.frames(1);
    QCOMPARE(frames.size(), 2);
    QVERIFY(frames[0].contains("business"));
    QCOMPARE(frames[0].value("data").toObject().value("status").toInt(), 0);
    QCOMPARE(frames[0].value("data").toObject().value("audio").toString(), b64(word));
    QCOMPARE(frames[1].value("data").toObject().value("status").toInt(), 2);
    QStringList results;
    for (const auto &args : rig.result)
        results << args.at(0).toString();
    QCOMPARE(results, (QStringList{"old", "new"}));
    QTest::qWait(100);
    QCOMPARE(rig.end.count(), 1);
    QCOMPARE(rig.begin.count(), 1);
    QCOMPARE(rig.recorderStarts, 1);
}

void tst_IFlyWebSpeech::notConfigured()
{
    Rig rig;
    ServiceConfig::getInstance().setValue(ServiceConfig::IflyApiSecret, QString());
    rig.client.start("zh_cn", "mandarin", 0);
    QVERIFY(rig.end.wait(5000));
    QCOMPARE(rig.error.count(), 1);
    QCOMPARE(rig.server.connectionCount(), 0);
    QCOMPARE(rig.server.refusedCount(), 0);
    QVERIFY(!rig.client.isRunning());
}

void tst_IFlyWebSpeech::refusedConnectionReportsItsError()
{
    Rig rig;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ServiceConfig::getInstance().setValue(ServiceConfig::IflyUrl, QString("ws://127.0.0.1:%1/v2/iat").arg(closedPort));
    QStringList order;
    connect(&rig.client, &IFlyWebSpeech::signalError, this,
            [&](int code, QString message) { order << QString("error %1 '%2'").arg(code).arg(message); });
    connect(&rig.client, &IFlyWebSpeech::signalEnd, this, [&] { order << "end"; });

    rig.client.start("zh_cn", "mandarin", 0);
    QVERIFY(rig.end.wait(5000));
    QTest::qWait(100);
    QCOMPARE(order, (QStringList{QString("error %1 ''").arg(int(QAbstractSocket::ConnectionRefusedError)), "end"}));
    QVERIFY(!rig.client.isRunning());
}

void tst_IFlyWebSpeech::silentServiceGetsTheEndFrame()
{
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.onAudioData(tone(800));
    QVERIFY(rig.waitFrames(0, 1));
    rig.client.setNoAnswerInterval(200);
    QVERIFY(rig.end.wait(5000));
    // The end frame leaves before the connection is let go.
    QVERIFY(rig.waitFrames(0, 2));
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].value("data").toObject().value("status").toInt(), 2);
    QTest::qWait(100);
    QCOMPARE(rig.end.count(), 1);
    QCOMPARE(rig.recorderStops, 1);
}

void tst_IFlyWebSpeech::overlongAnswerIsRefused_data()
{
    QTest::addColumn<int>("wordBytes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("half a megabyte") << 512 * 1024 << true;
    QTest::newRow("two megabytes") << 2 * 1024 * 1024 << false;
}

void tst_IFlyWebSpeech::overlongAnswerIsRefused()
{
    QFETCH(int, wordBytes);
    QFETCH(bool, taken);
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.onAudioData(tone(800));
    QVERIFY(rig.waitFrames(0, 1));
    rig.server.send(0, FakeIFlyServer::answer("apd", {QString(wordBytes, 'w')}, false));
    if (taken) {
        QVERIFY(rig.flush.wait(5000));
        QCOMPARE(rig.flushed().last().size(), wordBytes);
        QVERIFY(rig.client.isRunning());
    } else {
        // The service is cut off: the session ends without the text.
        QVERIFY(rig.end.wait(5000));
        QCOMPARE(rig.flush.count(), 0);
    }
}

void tst_IFlyWebSpeech::chunkLevel_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("raw");
    QTest::newRow("mixed signs") << pcm({100, -100, 300, -300}) << 100;
    QTest::newRow("trailing odd byte ignored") << pcm({100, -100, 300, -300}) + QByteArray(1, '\x7f') << 100;
    QTest::newRow("full scale") << pcm({-32768, 32767}) << 16383;
    QTest::newRow("single byte") << QByteArray(1, '\x10') << 0;
}

void tst_IFlyWebSpeech::chunkLevel()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, raw);
    QCOMPARE(IFlyWebSpeech::avgVolume(chunk), raw);
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.client.onAudioData(chunk);
    QCOMPARE(rig.volume.count(), 1);
    QCOMPARE(rig.volume.at(0).at(0).toInt(), raw / 10);
}

void tst_IFlyWebSpeech::smoothedLevelAfterRestartWindow()
{
    Rig rig;
    QVERIFY(rig.startAndConnect());
    rig.now = 45001;
    // Raw levels 100, 390, 870, 1540 keep the levels 10, 20, 30, 40; then a raw
    // level of 200 is averaged with the last three: (200 + 20 + 30 + 40) / 4 = 72.
    for (qint16 v : {200, 780, 1740, 3080, 400})
        rig.client.onAudioData(tone(v));
    QList<int> levels;
    for (const auto &args : rig.volume)
        levels << args.at(0).toInt();
    QCOMPARE(levels, (QList<int>{10, 20, 30, 40, 7}));
}

void tst_IFlyWebSpeech::singletonTakesBothAudioSources()
{
    Rig rig; // configuration and service only
    IFlyWebSpeech *client = IFlyWebSpeech::getInstance();
    QCOMPARE(IFlyWebSpeech::getInstance(), client);
    QSignalSpy begin(client, &IFlyWebSpeech::signalBegin);
    QSignalSpy end(client, &IFlyWebSpeech::signalEnd);
    client->start("zh_cn", "mandarin", 0);
    QVERIFY(begin.wait(5000));
    const QByteArray fromReceiver = tone(1200), fromBluetooth = tone(2200, 128);
    emit RecordManager::getInstance()->signalAudioData(fromReceiver);
    emit DeviceManager::getInstance()->signalAudioData(fromBluetooth);
    QVERIFY(rig.waitFrames(0, 2));
    const auto frames = rig.server.frames(0);
    QCOMPARE(frames[0].value("data").toObject().value("audio").toString(), b64(fromReceiver));
    QCOMPARE(frames[1].value("data").toObject().value("audio").toString(), b64(fromBluetooth));
    client->stop();
    QVERIFY(rig.waitFrames(0, 3));
    rig.server.send(0, FakeIFlyServer::answer("apd", {"ok"}, true));
    QVERIFY(end.wait(5000));
    QVERIFY(!client->isRunning());
}

VELMORA_TEST(tst_IFlyWebSpeech)
#include "tst_IFlyWebSpeech.moc"
