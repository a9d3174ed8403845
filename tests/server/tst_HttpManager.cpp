#include "LogCapture.h"
#include "VelmoraTest.h"

#include "RecordJson.h"
#include "app/ServiceConfig.h"
#include "http/FakeHttpServer.h"
#include "server/HttpManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using recordjson::of;

const QString kAppId = "20260101000000001";
const QString kSecret = "TestSecretKey0123456";
const QString kTranslatePath = "/api/trans/vip/translate";
const QString kUploadPath = "/DravikVelmoraV2Mac/textrecord/upload";

// What reached the callbacks of one call.
struct Outcome {
    QStringList events; // "result", "timeout", "error", in order
    QJsonObject result; // {"ok": ..., and what came with it}
    QString url;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<qint64, qint64>> progress;

    HttpRequest::TimeoutFunc timeout()
    {
        return [this](QString u) { events << "timeout"; url = u; };
    }
    HttpRequest::ErrorFunc failed()
    {
        return [this](QString u, QNetworkReply::NetworkError e) { events << "error"; url = u; error = e; };
    }
    template <typename Value>
    void got(bool ok, const char *key, const Value &value)
    {
        events << "result";
        result = QJsonObject{{"ok", ok}, {key, value}};
    }
};

QJsonValue normalised(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<no file>");
}
} // namespace

class tst_HttpManager : public QObject
{
    Q_OBJECT

private:
    FakeHttpServer *mServer = nullptr;
    HttpManager *mHttp = nullptr;
    QScopedPointer<QTemporaryDir> mDir; // fresh for every test

    // Starts the named call with fixed arguments; the outcome collects its callbacks.
    void invoke(const QString &call, Outcome *o)
    {
        auto t = o->timeout();
        auto e = o->failed();
        if (call == "registerDevice") {
            Device d;
            d.dongleFlashID = "D1";
            d.remoteFlashID = "R1";
            d.customerCode = "C01";
            mHttp->registerDevice(d, [o](bool ok, Device r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "heartbeat") {
            DeviceRecord r;
            r.device = 42;
            r.dongleFlashID = "D1";
            r.remoteFlashID = "R1";
            r.ip = 8;
            r.appVersion = "2.8.1.0";
            r.systemVersion = "Linux 6.1";
            mHttp->heartbeat(r, [o](bool ok, DeviceRecord x) { o->got(ok, "record", of(x)); }, t, e);
        } else if (call == "getAppVersion") {
            mHttp->getAppVersion([o](bool ok, VersionInfo r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "getDeviceInfoList") {
            mHttp->getDeviceInfoList([o](bool ok, QList<DeviceInfo> r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "getDirectUIList") {
            mHttp->getDirectUIList([o](bool ok, QList<DirectUI> r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "getDeviceOpenTime") {
            mHttp->getDeviceOpenTime([o](bool ok, DeviceOpenTime r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "getIpAddress") {
            mHttp->getIpAddress([o](bool ok, QString ip) { o->got(ok, "ip", ip); }, t, e);
        } else if (call == "getIpInfo") {
            mHttp->getIpInfo("1.2.3.4&x=#", [o](bool ok, IpInfo r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "uploadIpInfo") {
            IpInfo info;
            info.id = 99;
            info.ip = "1.2.3.4";
            info.city = "杭州";
            mHttp->uploadIpInfo(info, [o](bool ok, IpInfo r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "baiduTranslate") {
            mHttp->baiduTranslate(5, "zh", "en", "你好 & 世界",
                                  [o](bool ok, BaiduTranslateMessage m) { o->got(ok, "record", of(m)); }, t, e);
        } else if (call == "syncBaiduTranslate") {
            BaiduTranslateMessage m;
            const bool ok = mHttp->syncBaiduTranslate(5, "zh", "en", "你好 & 世界", &m);
            o->got(ok, "record", of(m));
        } else if (call == "uploadRecoed") {
            TextRecord r;
            r.src = "你好";
            r.type = 3;
            mHttp->uploadRecoed(r, [o](bool ok) { o->got(ok, "none", QJsonValue()); }, t, e);
        } else if (call == "analyzeWord") {
            mHttp->analyzeWord("打开微信", 3, 0, "2.8.1.0",
                               [o](bool ok, SemanticParsingResult r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "feedback") {
            mHttp->feedback("Title %1 & more", "body #1 %2", 999999,
                            [o](bool ok) { o->got(ok, "none", QJsonValue()); }, t, e);
        } else if (call == "getCalendarPhrases") {
            mHttp->getCalendarPhrases([o](bool ok, CalendarPhrases r) { o->got(ok, "record", of(r)); }, t, e);
        } else if (call == "downloadImage") {
            mHttp->downloadImage("home & 1#.png", mDir->filePath("image.png"),
                                 [o](bool ok, QString path) { o->got(ok, "content", fileText(path)); }, e);
        } else if (call == "downloadApp") {
            mHttp->downloadApp("2.9.0.0", mDir->filePath("VelmoraInstaller.dmg"),
                               [o](qint64 total, qint64 received) { o->progress << qMakePair(total, received); },
                               [o](bool ok, QString path) { o->got(ok, "content", fileText(path)); }, e);
        } else {
            QFAIL("unknown call");
        }
    }

    void configure(const QString &secret = kSecret)
    {
        auto &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::ServerUrl, mServer->baseUrl() + "/");
        config.setValue(ServiceConfig::GeoUrl, mServer->baseUrl());
        config.setValue(ServiceConfig::TranslateUrl, mServer->baseUrl());
        config.setValue(ServiceConfig::TranslateAppId, kAppId);
        config.setValue(ServiceConfig::TranslateSecret, secret);
    }

    void serveTranslation(const QByteArray &answer)
    {
        mServer->setRoute(kTranslatePath, FakeHttpServer::translateRoute(kAppId, kSecret, [answer](const FakeHttpServer::Request &) {
            return answer;
        }));
        mServer->setRoute(kUploadPath, 200, R"({"code":1,"msg":"ok"})");
    }

private slots:
    void init()
    {
        mDir.reset(new QTemporaryDir);
        mServer = new FakeHttpServer(this);
        QVERIFY(mServer->listen());
        configure();
        mHttp = HttpManager::getInstance();
        mHttp->setTimeout(5000);
    }

    void cleanup()
    {
        delete mServer;
        mServer = nullptr;
    }

    void cleanupTestCase()
    {
        ServiceConfig::getInstance().reload();
    }

    void everyCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("query"); // decoded key, value, ... (salt and sign left out)
        QTest::addColumn<QByteArray>("body");   // JSON, compared as JSON; empty for none
        QTest::addColumn<QByteArray>("result"); // what reached the result callback, as JSON

        const QString s = "/DravikVelmoraV2Mac/";
        QTest::newRow("registerDevice") << "registerDevice" << s + "device/register"
            << QByteArray(R"({"code":1,"msg":"ok","data":{"id":42,"dongleFlashID":"D1","remoteFlashID":"R1","customerCode":"C01"}})")
            << QByteArray("POST") << QStringList()
            << QByteArray(R"({"createDate":"","customerCode":"C01","dongleFlashID":"D1","online":0,"remoteFlashID":"R1"})")
            << QByteArray(R"({"ok":true,"record":{"id":42,"dongleFlashID":"D1","remoteFlashID":"R1","customerCode":"C01","createDate":"","online":0}})");
        QTest::newRow("registerDevice without data") << "registerDevice" << s + "device/register"
            << QByteArray(R"({"code":1,"msg":"exists"})") << QByteArray("POST") << QStringList()
            << QByteArray(R"({"createDate":"","customerCode":"C01","dongleFlashID":"D1","online":0,"remoteFlashID":"R1"})")
            << QByteArray(R"({"ok":false,"record":{"id":0,"dongleFlashID":"","remoteFlashID":"","customerCode":"","createDate":"","online":0}})");
        QTest::newRow("heartbeat") << "heartbeat" << s + "heartbeat/heartbeat"
            << QByteArray(R"({"code":1,"data":{"id":7,"device":42,"bootTime":"t0","ip":8}})")
            << QByteArray("POST") << QStringList()
            << QByteArray(R"({"appVersion":"2.8.1.0","device":42,"dongleFlashID":"D1","ip":8,"remoteFlashID":"R1","systemVersion":"Linux 6.1"})")
            << QByteArray(R"({"ok":true,"record":{"id":7,"device":42,"dongleFlashID":"","remoteFlashID":"","ip":0,"appVersion":"","bootTime":"t0","shutdownTime":"","systemVersion":""}})");
        QTest::newRow("getAppVersion") << "getAppVersion" << s + "version/appVersion"
            << QByteArray(R"({"code":1,"data":{"id":2,"version":"2.9.0.0","description":"新\u0023修复","enable":1}})")
            << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"record":{"id":2,"version":"2.9.0.0","description":"新\u0023修复","file":"","date":"","enable":1,"user":""}})");
        QTest::newRow("getAppVersion code 0") << "getAppVersion" << s + "version/appVersion"
            << QByteArray(R"({"code":0,"data":{"version":"2.9.0.0"}})") << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":false,"record":{"id":0,"version":"","description":"","file":"","date":"","enable":0,"user":""}})");
        QTest::newRow("getDeviceInfoList") << "getDeviceInfoList" << s + "deviceInfo/query"
            << QByteArray(R"({"code":1,"data":[{"vid":"1A2B","pid":"0001","customerCode":"C01","enable":1},3]})")
            << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"record":[{"id":0,"vid":"1A2B","pid":"0001","customerName":"","customerCode":"C01","homeImage":"","explainImage":"","navImage":"","url":"","enable":1,"isIFlySpeech":0},)"
                          R"({"id":0,"vid":"","pid":"","customerName":"","customerCode":"","homeImage":"","explainImage":"","navImage":"","url":"","enable":0,"isIFlySpeech":0}]})");
        QTest::newRow("getDirectUIList") << "getDirectUIList" << s + "directui/queryAll"
            << QByteArray(R"({"code":1,"data":[{"id":1,"softwareName":"微信","uiName":"Chat","edit":1}]})")
            << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"record":[{"id":1,"softwareName":"微信","uiName":"Chat","edit":1}]})");
        QTest::newRow("getDeviceOpenTime") << "getDeviceOpenTime" << s + "deviceOpenTime/query"
            << QByteArray(R"({"code":1,"data":{"id":1,"time":2500}})") << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"record":{"id":1,"time":2500}})");
        QTest::newRow("getIpAddress") << "getIpAddress" << s + "server/ipAddress"
            << QByteArray("1.2.\n3.4\n") << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"ip":"1.2.3.4"})");
        QTest::newRow("getIpAddress empty") << "getIpAddress" << s + "server/ipAddress"
            << QByteArray() << QByteArray("GET") << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"ip":""})");
        QTest::newRow("getIpInfo") << "getIpInfo" << "/service/getIpInfo.php"
            << QByteArray(R"({"code":0,"data":{"ip":"1.2.3.4","city":"杭州","city_id":"330100"}})")
            << QByteArray("GET") << QStringList{"ip", "1.2.3.4&x=#"} << QByteArray()
            << QByteArray(R"({"ok":true,"record":{"id":0,"ip":"1.2.3.4","country":"","country_id":"","area":"","area_id":"","region":"","region_id":"","city":"杭州","city_id":"330100","county":"","county_id":"","isp":"","isp_id":""}})");
        QTest::newRow("uploadIpInfo") << "uploadIpInfo" << s + "ipinfo/upload"
            << QByteArray(R"({"code":1,"data":{"id":8,"ip":"1.2.3.4"}})") << QByteArray("POST") << QStringList()
            << QByteArray(R"({"area":"","area_id":"","city":"杭州","city_id":"","country":"","country_id":"","county":"","county_id":"","ip":"1.2.3.4","isp":"","isp_id":"","region":"","region_id":""})")
            << QByteArray(R"({"ok":true,"record":{"id":8,"ip":"1.2.3.4","country":"","country_id":"","area":"","area_id":"","region":"","region_id":"","city":"","city_id":"","county":"","county_id":"","isp":"","isp_id":""}})");
        const QByteArray translation = R"({"from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"},{"src":"世界","dst":"World"}]})";
        const QByteArray translated = R"({"ok":true,"record":{"isError":false,"error_code":"","error_msg":"","from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"},{"src":"世界","dst":"World"}]}})";
        const QStringList translateQuery{"q", "你好 & 世界", "from", "zh", "to", "en", "appid", kAppId};
        QTest::newRow("baiduTranslate") << "baiduTranslate" << kTranslatePath << translation << QByteArray("GET")
                                        << translateQuery << QByteArray() << translated;
        QTest::newRow("syncBaiduTranslate") << "syncBaiduTranslate" << kTranslatePath << translation
                                            << QByteArray("GET") << translateQuery << QByteArray() << translated;
        QTest::newRow("uploadRecoed") << "uploadRecoed" << s + "textrecord/upload"
            << QByteArray(R"({"code":1,"msg":"ok"})") << QByteArray("POST") << QStringList()
            << QByteArray(R"({"dst":"","from":"","ip":0,"src":"你好","to":"","type":3})")
            << QByteArray(R"({"ok":true,"none":null})");
        QTest::newRow("uploadRecoed refused") << "uploadRecoed" << s + "textrecord/upload"
            << QByteArray(R"({"code":0,"msg":"no"})") << QByteArray("POST") << QStringList()
            << QByteArray(R"({"dst":"","from":"","ip":0,"src":"你好","to":"","type":3})")
            << QByteArray(R"({"ok":false,"none":null})");
        QTest::newRow("analyzeWord") << "analyzeWord" << s + "semanticParsing/semanticParsing"
            << QByteArray(R"({"code":1,"data":{"serviceCategory":3,"serviceModel":1,"isSearch":1,"searchWord":"微信"}})")
            << QByteArray("POST") << QStringList()
            << QByteArray(R"({"content":"打开微信","ip":0,"serviceCategory":3,"version":"2.8.1.0"})")
            << QByteArray(R"({"ok":true,"record":{"structure":"","serviceCategory":3,"serviceModel":1,"saveService":0,"isSearch":1,"enableUrl":0,"website":"","searchUrl":"","searchWord":"微信","hintContent":""}})");
        const QStringList feedbackQuery{"title", "Title %1 & more", "content", "body #1 %2"};
        QTest::newRow("feedback") << "feedback" << s + "feedback/upload"
            << QByteArray(R"({"msg":"反馈成功"})") << QByteArray("GET") << feedbackQuery << QByteArray()
            << QByteArray(R"({"ok":true,"none":null})");
        QTest::newRow("feedback refused") << "feedback" << s + "feedback/upload"
            << QByteArray(R"({"msg":"失败"})") << QByteArray("GET") << feedbackQuery << QByteArray()
            << QByteArray(R"({"ok":false,"none":null})");
        QTest::newRow("getCalendarPhrases") << "getCalendarPhrases" << s + "calendarPhrases/getCalendarPhrases"
            << QByteArray(R"({"code":1,"data":{"content":"今日","link":"l"}})") << QByteArray("GET")
            << QStringList() << QByteArray()
            << QByteArray(R"({"ok":true,"record":{"id":0,"title":"","content":"今日","link":"l","level":0}})");
        QTest::newRow("downloadImage") << "downloadImage" << s + "deviceInfo/download"
            << QByteArray("PNGDATA") << QByteArray("GET") << QStringList{"image", "home & 1#.png"} << QByteArray()
            << QByteArray(R"({"ok":true,"content":"PNGDATA"})");
        QTest::newRow("downloadApp") << "downloadApp" << s + "version/appDownload"
            << QByteArray("DMG") << QByteArray("GET") << QStringList{"version", "2.9.0.0"} << QByteArray()
            << QByteArray(R"({"ok":true,"content":"DMG"})");
    }

    void everyCall()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, query);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, result);

        if (path == kTranslatePath)
            serveTranslation(answer);
        else
            mServer->setRoute(path, 200, answer);

        Outcome o;
        invoke(call, &o);
        QTRY_COMPARE(o.events, QStringList{"result"});
        QCOMPARE(recordjson::text(o.result), recordjson::text(normalised(result).toObject()));

        QVERIFY(!mServer->requests().isEmpty());
        const FakeHttpServer::Request request = mServer->requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QStringList sent;
        for (const auto &item : request.query.queryItems(QUrl::FullyDecoded)) {
            if (item.first != "salt" && item.first != "sign")
                sent << item.first << item.second;
        }
        QCOMPARE(sent, query);
        if (body.isEmpty()) {
            QVERIFY(request.body.isEmpty());
        } else {
            QJsonParseError error;
            const QJsonDocument sentBody = QJsonDocument::fromJson(request.body, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(recordjson::text(sentBody.object()), recordjson::text(normalised(body).toObject()));
            // The indented form.
            QVERIFY(request.body.contains("\n    \""));
        }
        QTest::qWait(50);
        QCOMPARE(o.events, QStringList{"result"});
    }

    void translationUploadsAUsableAnswerOnly_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("clientSecret");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("upload"); // expected text record, empty: none

        const QByteArray two = R"({"from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"},{"src":"世界","dst":"World"}]})";
        const QByteArray record = R"({"dst":"Hello\nWorld","from":"zh","ip":5,"src":"你好 & 世界","to":"en","type":1})";
        const QByteArray none = R"({"from":"zh","to":"en"})";
        const QByteArray emptyRecord = R"({"dst":"","from":"zh","ip":5,"src":"你好 & 世界","to":"en","type":1})";
        for (bool sync : {false, true}) {
            const char *way = sync ? "blocking, " : "";
            QTest::newRow(qPrintable(QString(way) + "two segments")) << sync << kSecret << two << true << record;
            QTest::newRow(qPrintable(QString(way) + "no segments")) << sync << kSecret << none << true << emptyRecord;
            // The fake refuses the signature made with another secret.
            QTest::newRow(qPrintable(QString(way) + "service error")) << sync << QString("WrongSecret000000000")
                                                                     << two << false << QByteArray();
            QTest::newRow(qPrintable(QString(way) + "not JSON")) << sync << kSecret << QByteArray("<html>")
                                                                << false << QByteArray();
        }
    }

    void translationUploadsAUsableAnswerOnly()
    {
        QFETCH(bool, sync);
        QFETCH(QString, clientSecret);
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(QByteArray, upload);
        configure(clientSecret);
        serveTranslation(answer);

        Outcome o;
        invoke(sync ? "syncBaiduTranslate" : "baiduTranslate", &o);
        QTRY_COMPARE(o.events, QStringList{"result"});
        QCOMPARE(o.result.value("ok").toBool(), ok);
        if (!ok && clientSecret != kSecret) {
            const QJsonObject message = o.result.value("record").toObject();
            QVERIFY(message.value("isError").toBool());
            QCOMPARE(message.value("error_code").toString(), QString("54001"));
        }

        if (upload.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(mServer->requests(kUploadPath).isEmpty());
        } else {
            QTRY_COMPARE(mServer->requests(kUploadPath).size(), 1);
            const QJsonObject sent = QJsonDocument::fromJson(mServer->requests(kUploadPath).first().body).object();
            QCOMPARE(recordjson::text(sent), recordjson::text(normalised(upload).toObject()));
        }
        QCOMPARE(mServer->requests(kTranslatePath).size(), 1);
    }

    void blockingTranslationFailureLeavesTheMessage()
    {
        FakeHttpServer::Route closed;
        closed.mode = FakeHttpServer::Mode::Close;
        mServer->setRoute(kTranslatePath, closed);
        BaiduTranslateMessage message;
        message.from = "kept";
        QVERIFY(!mHttp->syncBaiduTranslate(0, "zh", "en", "x", &message));
        QCOMPARE(message.from, QString("kept"));
        QTest::qWait(100);
        QVERIFY(mServer->requests(kUploadPath).isEmpty());
    }

    void translationTimeoutHidesTheQuery()
    {
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        mServer->setRoute(kTranslatePath, silent);
        mHttp->setTimeout(150);
        Outcome o;
        invoke("baiduTranslate", &o);
        QTRY_COMPARE(o.events, (QStringList{"timeout", "error"}));
        QCOMPARE(o.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(o.url, mServer->baseUrl() + kTranslatePath);
    }

    void logsCarryNoTextSignatureOrSecret_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("mode"); // of the route
        QTest::addColumn<QString>("secret");
        const int normal = int(FakeHttpServer::Mode::Normal);
        QTest::newRow("translation answered") << "baiduTranslate" << normal << kSecret;
        QTest::newRow("blocking translation answered") << "syncBaiduTranslate" << normal << kSecret;
        QTest::newRow("translation error answer") << "baiduTranslate" << normal << "WrongSecret000000000";
        QTest::newRow("blocking translation error answer") << "syncBaiduTranslate" << normal
                                                           << "WrongSecret000000000";
        QTest::newRow("translation timed out") << "baiduTranslate" << int(FakeHttpServer::Mode::Silent) << kSecret;
        QTest::newRow("blocking translation cut off") << "syncBaiduTranslate" << int(FakeHttpServer::Mode::Close)
                                                      << kSecret;
        QTest::newRow("feedback answer repeats the text") << "feedback" << normal << kSecret;
    }

    void logsCarryNoTextSignatureOrSecret()
    {
        QFETCH(QString, call);
        QFETCH(int, mode);
        QFETCH(QString, secret);
        configure(secret);
        serveTranslation(R"({"from":"zh","to":"en","trans_result":[{"src":"你好 & 世界","dst":"Hello World"}]})");
        FakeHttpServer::Route route;
        if (call == "feedback") {
            route.handler = [](const FakeHttpServer::Request &request) {
                FakeHttpServer::Route answer;
                answer.body = ("反馈成功 " + request.queryValue("title") + " " + request.queryValue("content")).toUtf8();
                return answer;
            };
            route.mode = FakeHttpServer::Mode(mode);
            mServer->setRoute("/DravikVelmoraV2Mac/feedback/upload", route);
        } else if (mode != int(FakeHttpServer::Mode::Normal)) {
            route.mode = FakeHttpServer::Mode(mode);
            mServer->setRoute(kTranslatePath, route);
        }
        mHttp->setTimeout(150);

        LogCapture log;
        Outcome o;
        invoke(call, &o);
        QTRY_VERIFY(!o.events.isEmpty());
        if (o.result.value("ok").toBool() && call != "feedback")
            QTRY_COMPARE(mServer->requests(kUploadPath).size(), 1);
        QTest::qWait(50);

        const QStringList lines = log.lines();
        QVERIFY(!lines.isEmpty());
        const QStringList forbidden{"你好", "世界", "Hello", "Title", "body #", "q=", "sign=", "title=", kSecret,
                                    "WrongSecret"};
        for (const QString &line : qAsConst(lines)) {
            for (const QString &word : forbidden)
                QVERIFY2(!line.contains(word), qPrintable(line));
        }
    }

    void timeoutThenCancellationError_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sharedTimeout");
        QTest::newRow("shared time-out") << "getAppVersion" << "/DravikVelmoraV2Mac/version/appVersion" << 150;
        // The feedback call waits as long as its own argument says (999999 ms
        // here), not the shared time-out.
        QTest::newRow("feedback ignores the shared time-out") << "feedback"
                                                              << "/DravikVelmoraV2Mac/feedback/upload" << 150;
    }

    void timeoutThenCancellationError()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(int, sharedTimeout);
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        mServer->setRoute(path, silent);
        mHttp->setTimeout(sharedTimeout);
        Outcome o;
        invoke(call, &o);
        if (call == "feedback") {
            QTest::qWait(sharedTimeout * 4);
            QVERIFY(o.events.isEmpty());
            // Still waiting: end it from the server's side before o goes away.
            delete mServer;
            mServer = nullptr;
            QTRY_COMPARE(o.events, QStringList{"error"});
            return;
        }
        QTRY_COMPARE(o.events, (QStringList{"timeout", "error"}));
        QCOMPARE(o.error, QNetworkReply::OperationCanceledError);
        QTest::qWait(100);
        QCOMPARE(o.events, (QStringList{"timeout", "error"}));
    }

    void httpErrorReachesOnlyTheErrorCallback()
    {
        mServer->setRoute("/DravikVelmoraV2Mac/deviceInfo/query", 404, R"({"code":1,"data":[]})");
        Outcome o;
        invoke("getDeviceInfoList", &o);
        QTRY_COMPARE(o.events, QStringList{"error"});
        QCOMPARE(o.error, QNetworkReply::ContentNotFoundError);
    }

    void unconfiguredServiceFailsAtOnce_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("service");
        QTest::newRow("server") << "getAppVersion" << QString(ServiceConfig::ServerUrl) << "Server";
        QTest::newRow("server download") << "downloadApp" << QString(ServiceConfig::ServerUrl) << "Server";
        QTest::newRow("geolocation") << "getIpInfo" << QString(ServiceConfig::GeoUrl) << "Geolocation";
        QTest::newRow("translation") << "baiduTranslate" << QString(ServiceConfig::TranslateSecret) << "Translation";
        QTest::newRow("blocking translation") << "syncBaiduTranslate" << QString(ServiceConfig::TranslateAppId)
                                              << "Translation";
    }

    void unconfiguredServiceFailsAtOnce()
    {
        QFETCH(QString, call);
        QFETCH(QString, key);
        QFETCH(QString, service);
        ServiceConfig::getInstance().setValue(key, QString());

        LogCapture log;
        QList<Outcome> outcomes;
        for (int i = 0; i < 3; ++i)
            outcomes.append(Outcome());
        for (Outcome &o : outcomes)
            invoke(call, &o);
        for (Outcome &o : outcomes) {
            if (call == "syncBaiduTranslate") {
                QCOMPARE(o.events, QStringList{"result"});
                QCOMPARE(o.result.value("ok").toBool(), false);
            } else {
                QTRY_COMPARE(o.events, QStringList{"error"});
                QCOMPARE(o.error, QNetworkReply::HostNotFoundError);
            }
        }
        // Said once per service, not once per call.
        QCOMPARE(log.lines(QtWarningMsg).filter(service + " is not configured").size(), 1);
        QVERIFY(mServer->requests().isEmpty());
    }

    void downloadProgress_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("reportsProgress");
        QTest::newRow("installer") << "downloadApp" << true;
        QTest::newRow("picture") << "downloadImage" << false;
    }

    void downloadProgress()
    {
        QFETCH(QString, call);
        QFETCH(bool, reportsProgress);
        FakeHttpServer::Route slow;
        slow.body = QByteArray(60000, 'x');
        slow.mode = FakeHttpServer::Mode::Slow;
        slow.pieces = 3;
        slow.intervalMs = 150;
        mServer->setRoute(call == "downloadApp" ? "/DravikVelmoraV2Mac/version/appDownload"
                                                : "/DravikVelmoraV2Mac/deviceInfo/download", slow);
        Outcome o;
        invoke(call, &o);
        QTRY_COMPARE(o.events, QStringList{"result"});
        QCOMPARE(o.result.value("content").toString().size(), 60000);
        if (reportsProgress) {
            QVERIFY(o.progress.size() > 1);
            QCOMPARE(o.progress.last(), qMakePair(qint64(60000), qint64(60000)));
        } else {
            QVERIFY(o.progress.isEmpty());
        }
    }

    // Cancel ends the installer's download and nothing else: a picture on its
    // way at the same time arrives.
    void cancelDownloadEndsOnlyTheInstallerDownload()
    {
        FakeHttpServer::Route slow;
        slow.body = QByteArray(60000, 'x');
        slow.mode = FakeHttpServer::Mode::Slow;
        slow.pieces = 30;
        slow.intervalMs = 50;
        mServer->setRoute("/DravikVelmoraV2Mac/version/appDownload", slow);
        mServer->setRoute("/DravikVelmoraV2Mac/deviceInfo/download", slow);
        Outcome app;
        Outcome picture;
        invoke("downloadApp", &app);
        invoke("downloadImage", &picture);
        QTRY_VERIFY(!app.progress.isEmpty());
        mHttp->cancelDownload();
        QTRY_COMPARE(app.events, QStringList{"error"});
        QCOMPARE(app.error, QNetworkReply::OperationCanceledError);
        QVERIFY(!QFile::exists(mDir->filePath("VelmoraInstaller.dmg")));
        QTRY_COMPARE_WITH_TIMEOUT(picture.events, QStringList{"result"}, 20000);
        QCOMPARE(picture.result.value("content").toString().size(), 60000);
        // Nothing running: nothing happens.
        mHttp->cancelDownload();
    }

    // The installer and the pictures each have their cap.
    void downloadCaps_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("installer within its cap") << "downloadApp" << 1500 << true;
        QTest::newRow("installer above its cap") << "downloadApp" << 2500 << false;
        QTest::newRow("picture above its cap") << "downloadImage" << 1500 << false;
        QTest::newRow("picture within its cap") << "downloadImage" << 900 << true;
    }

    void downloadCaps()
    {
        QFETCH(QString, call);
        QFETCH(int, size);
        QFETCH(bool, kept);
        mServer->setRoute(call == "downloadApp" ? "/DravikVelmoraV2Mac/version/appDownload"
                                                : "/DravikVelmoraV2Mac/deviceInfo/download",
                          200, QByteArray(size, 'x'));
        mHttp->setDownloadLimits(2000, 1000);
        Outcome o;
        invoke(call, &o);
        QTRY_VERIFY(!o.events.isEmpty());
        mHttp->setDownloadLimits(HttpManager::kMaxAppDownloadBytes, HttpManager::kMaxImageDownloadBytes);
        if (kept) {
            QCOMPARE(o.events, QStringList{"result"});
            QCOMPARE(o.result.value("content").toString().size(), size);
        } else {
            QCOMPARE(o.events, QStringList{"error"});
            QCOMPARE(o.error, QNetworkReply::UnknownContentError);
            QVERIFY(QDir(mDir->path()).entryList(QDir::Files).isEmpty());
        }
    }
};

VELMORA_TEST(tst_HttpManager)
#include "tst_HttpManager.moc"
