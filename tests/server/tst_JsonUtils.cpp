#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "VelmoraTest.h"

#include "RecordJson.h"
#include "server/JsonUtils.h"

#include <QtTest>

namespace {

using recordjson::of;

// Parses body as the answer of one kind; returns the result and the record as JSON.
bool parseAs(const QString &kind, const QByteArray &body, QJsonValue *record)
{
    bool ok = false;
    if (kind == "version") {
        VersionInfo r;
        ok = JsonUtils::getVersionInfo(body, &r);
        *record = of(r);
    } else if (kind == "openTime") {
        DeviceOpenTime r;
        ok = JsonUtils::getDeviceOpenTime(body, &r);
        *record = of(r);
    } else if (kind == "deviceInfoList") {
        QList<DeviceInfo> r;
        ok = JsonUtils::getDeviceInfoList(body, &r);
        *record = of(r);
    } else if (kind == "directUIList") {
        QList<DirectUI> r;
        ok = JsonUtils::getDirectUIList(body, &r);
        *record = of(r);
    } else if (kind == "device") {
        Device r;
        ok = JsonUtils::getDevice(body, &r);
        *record = of(r);
    } else if (kind == "deviceRecord") {
        DeviceRecord r;
        ok = JsonUtils::getDeviceRecord(body, &r);
        *record = of(r);
    } else if (kind == "calendar") {
        CalendarPhrases r;
        ok = JsonUtils::getCalendarPhrases(body, &r);
        *record = of(r);
    } else if (kind == "semantic") {
        SemanticParsingResult r;
        ok = JsonUtils::parseSemanticParsingResult(body, &r);
        *record = of(r);
    } else if (kind == "analyze") {
        AnalyzeResult r;
        ok = JsonUtils::getAnalyzeResult(body, &r);
        *record = of(r);
    } else if (kind == "ipInfo") {
        IpInfo r;
        ok = JsonUtils::getIpInfo(body, &r);
        *record = of(r);
    } else if (kind == "translate") {
        BaiduTranslateMessage r;
        ok = JsonUtils::getBaiduTranslateResult(body, &r);
        *record = of(r);
    } else {
        qFatal("unknown kind");
    }
    return ok;
}

QJsonValue defaults(const QString &kind)
{
    QJsonValue v;
    parseAs(kind, QByteArray(), &v);
    return v;
}

// The same object with every number turned into a text and every text into a number.
QJsonObject swapTypes(const QJsonObject &o)
{
    QJsonObject out;
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it->isString() ? QJsonValue(7) : QJsonValue(QStringLiteral("7")));
    return out;
}

QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? recordjson::text(v.toArray()) : recordjson::text(v.toObject());
}

QByteArray envelope(const QJsonValue &code, const QJsonValue &data)
{
    QJsonObject o{{"msg", "信息"}};
    if (!code.isUndefined())
        o.insert("code", code);
    if (!data.isUndefined())
        o.insert("data", data);
    return QJsonDocument(o).toJson();
}

struct Kind {
    QString name;
    bool list;
    QByteArray data;      // one "data" object (one list element for the lists)
    QByteArray expected;  // the record it must give (fields not received stay default)
    bool okWithoutData;   // result for code 1 without "data"
};

const QList<Kind> &envelopeKinds()
{
    static const QList<Kind> kinds = {
        {"version", false,
         R"({"id":3,"version":"2.9.0.0","description":"新功能#修复","file":"a.dmg","date":"2026-01-01","enable":1,"user":"管理员"})",
         R"({"id":3,"version":"2.9.0.0","description":"新功能#修复","file":"a.dmg","date":"2026-01-01","enable":1,"user":"管理员"})",
         false},
        {"openTime", false, R"({"id":2,"time":3000})", R"({"id":2,"time":3000})", false},
        {"deviceInfoList", true,
         R"({"id":1,"vid":"1A2B","pid":"0C3D","customerName":"鼠标","customerCode":"C01","homeImage":"h.png","explainImage":"e.png","navImage":"n.png","url":"u","enable":1,"isIFlySpeech":1})",
         R"({"id":1,"vid":"1A2B","pid":"0C3D","customerName":"鼠标","customerCode":"C01","homeImage":"h.png","explainImage":"e.png","navImage":"n.png","url":"u","enable":1,"isIFlySpeech":1})",
         true},
        {"directUIList", true, R"({"id":4,"softwareName":"微信","uiName":"Chat","edit":1})",
         R"({"id":4,"softwareName":"微信","uiName":"Chat","edit":1})", true},
        {"device", false,
         R"({"id":9,"dongleFlashID":"D1","remoteFlashID":"R1","customerCode":"C01","createDate":"x","online":1})",
         R"({"id":9,"dongleFlashID":"D1","remoteFlashID":"R1","customerCode":"C01","createDate":"","online":0})",
         false},
        {"deviceRecord", false,
         R"({"id":5,"device":9,"dongleFlashID":"D","remoteFlashID":"R","ip":8,"appVersion":"2.8.1.0","bootTime":"b","shutdownTime":"s","systemVersion":"Linux"})",
         R"({"id":5,"device":9,"dongleFlashID":"D","remoteFlashID":"R","ip":0,"appVersion":"2.8.1.0","bootTime":"b","shutdownTime":"s","systemVersion":""})",
         false},
        {"calendar", false, R"({"id":1,"title":"标题","content":"今日","link":"http://l","level":2})",
         R"({"id":1,"title":"标题","content":"今日","link":"http://l","level":2})", false},
        {"semantic", false,
         R"({"structure":"s","serviceCategory":23,"serviceModel":2,"saveService":1,"isSearch":1,"enableUrl":1,"website":"w","searchUrl":"q=*","searchWord":"北京#,#上海#,#明天","hintContent":"h"})",
         R"({"structure":"s","serviceCategory":23,"serviceModel":2,"saveService":1,"isSearch":1,"enableUrl":1,"website":"w","searchUrl":"q=*","searchWord":"北京#,#上海#,#明天","hintContent":"h"})",
         false},
        {"analyze", false,
         R"({"nounConcept":1,"category":2,"applyDst":"a","searchDst":"s","keyword":"关键","active":1,"weight":3,"serviceName":"n"})",
         R"({"nounConcept":1,"category":2,"applyDst":"a","searchDst":"s","keyword":"关键","active":1,"weight":3,"serviceName":"n"})",
         false},
    };
    return kinds;
}

} // namespace

class tst_JsonUtils : public QObject
{
    Q_OBJECT

private slots:
    void envelopeParsers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected"); // empty: the record of defaults

        for (const Kind &k : envelopeKinds()) {
            const QJsonObject data = QJsonDocument::fromJson(k.data).object();
            const QJsonValue payload = k.list ? QJsonValue(QJsonArray{data}) : QJsonValue(data);
            const QByteArray full = k.list ? "[" + k.expected + "]" : k.expected;
            const QByteArray none = k.list ? "[]" : QByteArray();
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(k.name + ": " + what));
            };
            *row("usable") << k.name << envelope(1, payload) << true << full;
            *row("empty body") << k.name << QByteArray() << false << none;
            *row("not JSON") << k.name << QByteArray("{\"code\":1,") << false << none;
            // A top-level array carries no code: never a usable answer.
            *row("array") << k.name << QByteArray("[" + envelope(1, payload) + "]") << false << none;
            *row("code 0") << k.name << envelope(0, payload) << false << none;
            *row("code as text") << k.name << envelope("1", payload) << false << none;
            *row("no code") << k.name << envelope(QJsonValue::Undefined, payload) << false << none;
            *row("code 1 without data") << k.name << envelope(1, QJsonValue::Undefined) << k.okWithoutData
                                        << none;
            // Items that are not objects, or fields of another type, give defaults.
            const QByteArray blank = k.name == "deviceInfoList" ? json(of(DeviceInfo()))
                                   : k.name == "directUIList"   ? json(of(DirectUI()))
                                                                : QByteArray();
            const QJsonObject swapped = swapTypes(data);
            *row("wrong field types") << k.name
                                      << envelope(1, k.list ? QJsonValue(QJsonArray{swapped}) : QJsonValue(swapped))
                                      << true << (k.list ? "[" + blank + "]" : QByteArray());
            if (k.list) {
                *row("non-object items") << k.name << envelope(1, QJsonArray{data, 5, "x"}) << true
                                         << "[" + k.expected + "," + blank + "," + blank + "]";
                *row("data not an array") << k.name << envelope(1, data) << true << QByteArray("[]");
            } else {
                *row("data not an object") << k.name << envelope(1, QJsonArray{data}) << true << QByteArray();
            }
        }
    }

    void envelopeParsers()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        QJsonValue record;
        QCOMPARE(parseAs(kind, body, &record), ok);
        const QJsonValue want = expected.isEmpty() ? defaults(kind) : recordjson::parse(expected);
        QCOMPARE(json(record), json(want));
    }

    void listParsersAppend()
    {
        const QByteArray body = envelope(1, QJsonArray{QJsonObject{{"uiName", "A"}}, QJsonObject{{"uiName", "B"}}});
        QList<DirectUI> list;
        QVERIFY(JsonUtils::getDirectUIList(body, &list));
        QVERIFY(JsonUtils::getDirectUIList(body, &list));
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(3).uiName, QString("B"));

        QList<DeviceInfo> models{DeviceInfo()};
        QVERIFY(JsonUtils::getDeviceInfoList(envelope(1, QJsonValue::Undefined), &models));
        QCOMPARE(models.size(), 1);
    }

    void failedParseKeepsOrResetsFields()
    {
        // The semantic parser clears category, model and search first, even on failure.
        SemanticParsingResult semantic;
        semantic.serviceCategory = 5;
        semantic.serviceModel = 2;
        semantic.isSearch = 1;
        semantic.website = "w";
        semantic.saveService = 1;
        QVERIFY(!JsonUtils::parseSemanticParsingResult("{\"code\":0}", &semantic));
        QCOMPARE(semantic.serviceCategory, 0);
        QCOMPARE(semantic.serviceModel, 0);
        QCOMPARE(semantic.isSearch, 0);
        QCOMPARE(semantic.website, QString("w"));
        QCOMPARE(semantic.saveService, 1);

        AnalyzeResult analyze;
        analyze.category = 4;
        analyze.weight = 9;
        analyze.keyword = "k";
        QVERIFY(!JsonUtils::getAnalyzeResult("", &analyze));
        QCOMPARE(analyze.category, 0);
        QCOMPARE(analyze.weight, 0);
        QCOMPARE(analyze.keyword, QString("k"));

        // Absent keys leave what the record held.
        VersionInfo version;
        version.user = "kept";
        QVERIFY(JsonUtils::getVersionInfo(envelope(1, QJsonObject{{"version", "3"}}), &version));
        QCOMPARE(version.version, QString("3"));
        QCOMPARE(version.user, QString("kept"));
    }

    void parseVersionInfoReturnsTheRecord_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version");
        QTest::newRow("usable") << envelope(1, QJsonObject{{"version", "2.9"}, {"id", 4}}) << "2.9";
        QTest::newRow("code 0") << envelope(0, QJsonObject{{"version", "2.9"}}) << "";
        QTest::newRow("array") << QByteArray("[]") << "";
        QTest::newRow("not JSON") << QByteArray("x") << "";
    }

    void parseVersionInfoReturnsTheRecord()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        int unused = 77;
        QCOMPARE(JsonUtils::parseVersionInfo(body, &unused).version, version);
        QCOMPARE(unused, 77);
    }

    void ipInfo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");
        const QJsonObject data{{"id", 8}, {"ip", "10.0.0.1"}, {"country", "中国"}, {"country_id", "CN"},
                               {"area", "a"}, {"area_id", "1"}, {"region", "r"}, {"region_id", "2"},
                               {"city", "c"}, {"city_id", "3"}, {"county", "k"}, {"county_id", "4"},
                               {"isp", "i"}, {"isp_id", "5"}};
        const QByteArray full = recordjson::text(data);
        QTest::newRow("usable") << envelope(1, data) << true << full;
        // The geolocation service's code is not the maker's: it is not tested.
        QTest::newRow("code 0 still fills") << envelope(0, data) << true << full;
        QTest::newRow("no data") << envelope(1, QJsonValue::Undefined) << true << QByteArray();
        QTest::newRow("array") << QByteArray("[{\"data\":{\"ip\":\"x\"}}]") << true << QByteArray();
        QTest::newRow("empty body") << QByteArray() << false << QByteArray();
        QTest::newRow("wrong field types") << envelope(1, swapTypes(data)) << true << QByteArray();
    }

    void ipInfo()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        QJsonValue record;
        QCOMPARE(parseAs("ipInfo", body, &record), ok);
        QCOMPARE(json(record), json(expected.isEmpty() ? defaults("ipInfo") : recordjson::parse(expected)));
    }

    void translation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("two segments") << QByteArray(R"({"from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"},{"src":"世界","dst":"World"}]})")
                                      << true
                                      << QByteArray(R"({"isError":false,"error_code":"","error_msg":"","from":"zh","to":"en","trans_result":[{"src":"你好","dst":"Hello"},{"src":"世界","dst":"World"}]})");
        QTest::newRow("error code as text") << QByteArray(R"({"error_code":"54001","error_msg":"Invalid Sign"})")
                                            << true
                                            << QByteArray(R"({"isError":true,"error_code":"54001","error_msg":"Invalid Sign","from":"","to":"","trans_result":[]})");
        QTest::newRow("error code as number") << QByteArray(R"({"error_code":54001,"from":"en"})") << true
                                              << QByteArray(R"({"isError":false,"error_code":"","error_msg":"","from":"en","to":"","trans_result":[]})");
        QTest::newRow("non-object segments skipped") << QByteArray(R"({"trans_result":[{"dst":"a"},"x",{"src":1,"dst":"b"}]})")
                                                     << true
                                                     << QByteArray(R"({"isError":false,"error_code":"","error_msg":"","from":"","to":"","trans_result":[{"src":"","dst":"a"},{"src":"","dst":"b"}]})");
        QTest::newRow("results not an array") << QByteArray(R"({"from":1,"trans_result":{"dst":"a"}})") << true
                                              << QByteArray();
        QTest::newRow("array") << QByteArray("[{\"from\":\"zh\"}]") << true << QByteArray();
        QTest::newRow("empty body") << QByteArray() << false << QByteArray();
    }

    void translation()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        QJsonValue record;
        QCOMPARE(parseAs("translate", body, &record), ok);
        QCOMPARE(json(record), json(expected.isEmpty() ? defaults("translate") : recordjson::parse(expected)));

        // The text variant reads the same keys.
        if (ok && !body.startsWith('['))
            QCOMPARE(json(of(JsonUtils::jsonParse(QString::fromUtf8(body)))), json(record));
    }

    void translationKeepsAnEarlierError()
    {
        BaiduTranslateMessage message;
        message.isError = true;
        QVERIFY(JsonUtils::getBaiduTranslateResult(R"({"from":"zh"})", &message));
        QVERIFY(message.isError);
    }

    void jsonParseKeepsTextOutsideLatin1_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dst");
        QTest::newRow("chinese") << QString::fromUtf8(R"({"trans_result":[{"dst":"你好"}]})") << QString::fromUtf8("你好");
        QTest::newRow("not JSON") << QString("nothing") << QString();
        QTest::newRow("array") << QString(R"([{"dst":"x"}])") << QString();
    }

    void jsonParseKeepsTextOutsideLatin1()
    {
        QFETCH(QString, text);
        QFETCH(QString, dst);
        LogCapture log;
        const BaiduTranslateMessage message = JsonUtils::jsonParse(text);
        const QStringList lines = log.lines();
        QCOMPARE(message.trans_result.isEmpty() ? QString() : message.trans_result.first().dst, dst);
        QVERIFY(!message.isError);
        // The translation is the user's text: the log names only its length.
        QVERIFY(!lines.filter("jsonParse:").isEmpty());
        for (const QString &line : qAsConst(lines))
            QVERIFY2(!line.contains("dst") && !line.contains(QString::fromUtf8("你好")), qPrintable(line));
    }

    void baseMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::newRow("success") << QByteArray(R"({"code":1,"msg":"成功"})") << 1 << QString::fromUtf8("成功");
        QTest::newRow("failure") << QByteArray(R"({"code":0,"msg":"no"})") << 0 << "no";
        QTest::newRow("code as text") << QByteArray(R"({"code":"1"})") << 0 << "";
        QTest::newRow("empty body") << QByteArray() << 0 << "";
        QTest::newRow("array") << QByteArray(R"([{"code":1}])") << 0 << "";
    }

    void baseMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, msg);
        const HttpResult result = JsonUtils::parseBaseMsg(body);
        QCOMPARE(result.code, code);
        QCOMPARE(result.msg, msg);
    }

    void peerTextInTheLogIsCut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");    // the log line that speaks of the answer
        QTest::addColumn<QString>("hidden");  // text no line may carry
        QTest::addColumn<int>("length");      // the length the line gives
        const QByteArray padding(2 * 1024 * 1024, 'p');
        const QByteArray list = "{\"code\":1,\"data\":[],\"x\":\"" + padding + "\"}";
        const QByteArray delay = "{\"code\":1,\"x\":\"" + padding + "\"}";
        QTest::newRow("applications list") << "directUIList" << list << "getDirectUIList:" << QString(2000, 'p')
                                           << list.size();
        QTest::newRow("device-open delay") << "openTime" << delay << "parseDeviceOpenTime:" << QString(2000, 'p')
                                           << delay.size();
        QTest::newRow("registration refused") << "device" << QByteArray("{\"code\":1,\"msg\":\"" + padding + "\"}")
                                              << "error:" << QString(2000, 'p') << padding.size();
        QTest::newRow("text record answer") << "textRecord"
                                            << QByteArray(R"({"code":1,"msg":"已保存: 打开微信"})")
                                            << "msg: 9 characters" << QString::fromUtf8("打开微信") << 0;
    }

    void peerTextInTheLogIsCut()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QFETCH(QString, hidden);
        QFETCH(int, length);
        LogCapture log;
        if (kind == "textRecord") {
            JsonUtils::parseBaseMsg(body);
        } else if (kind == "device") {
            Device device;
            JsonUtils::getDevice(body, &device);
        } else {
            QJsonValue record;
            parseAs(kind, body, &record);
        }
        const QStringList lines = log.lines();
        QCOMPARE(lines.filter(line).size(), 1);
        for (const QString &l : lines) {
            QVERIFY2(l.size() < 1200, qPrintable(l.left(80)));
            QVERIFY2(!l.contains(hidden), qPrintable(l.left(80)));
        }
        if (length > 0)
            QVERIFY(lines.filter(line).first().contains(QString("(%1 bytes)").arg(length)));
    }

    // An answer that holds a line break and a terminal escape sequence: the
    // log shows them escaped, so no line of the answer's choosing begins and
    // nothing reaches the terminal raw.
    void peerTextWritesNoLineOfItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        const QByteArray forged = "\nvelmora.server: FORGED \x1b[2J";
        QTest::newRow("applications list") << "directUIList" << "{\"code\":1,\"data\":[]}" + forged;
        QTest::newRow("device-open delay") << "openTime" << "{\"code\":1,\"x\":\"" + forged + "\"}";
        QTest::newRow("registration refused")
            << "device" << QByteArray("{\"code\":1,\"msg\":\"\\nvelmora.server: FORGED \\u001b[2J\"}");
    }

    void peerTextWritesNoLineOfItsOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        DebugLinesOn debugOn;
        LogCapture log;
        QJsonValue record;
        parseAs(kind, body, &record);
        QCOMPARE(log.count("velmora.server: FORGED"), 1);
        QVERIFY2(!log.all().contains("\nvelmora.server: FORGED"), qPrintable(log.all()));
        QVERIFY2(!log.all().contains(QChar(0x1b)), qPrintable(log.all()));
    }

    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // exact text, members in key order

        TextRecord dictation;
        dictation.src = QString::fromUtf8("打开微信");
        dictation.type = 3;
        QTest::newRow("dictation record")
            << JsonUtils::toJson(dictation)
            << QByteArray("{\n    \"dst\": \"\",\n    \"from\": \"\",\n    \"ip\": 0,\n    \"src\": \"打开微信\",\n"
                          "    \"to\": \"\",\n    \"type\": 3\n}\n");

        Device device;
        device.id = 12; // never sent
        device.dongleFlashID = "D";
        device.remoteFlashID = "R";
        device.customerCode = "C";
        QTest::newRow("registration")
            << JsonUtils::toJson(device)
            << QByteArray("{\n    \"createDate\": \"\",\n    \"customerCode\": \"C\",\n    \"dongleFlashID\": \"D\",\n"
                          "    \"online\": 0,\n    \"remoteFlashID\": \"R\"\n}\n");

        DeviceRecord record;
        record.id = 3;
        record.device = 9;
        record.ip = 8;
        record.appVersion = "2.8.1.0";
        record.bootTime = "b";
        record.systemVersion = "Debian GNU/Linux 12 (bookworm)(6.1)";
        QTest::newRow("heartbeat")
            << JsonUtils::toJson(record)
            << QByteArray("{\n    \"appVersion\": \"2.8.1.0\",\n    \"device\": 9,\n    \"dongleFlashID\": \"\",\n"
                          "    \"ip\": 8,\n    \"remoteFlashID\": \"\",\n"
                          "    \"systemVersion\": \"Debian GNU/Linux 12 (bookworm)(6.1)\"\n}\n");

        IpInfo ip;
        ip.id = 8; // never sent
        ip.ip = "1.2.3.4";
        ip.isp_id = "9";
        QTest::newRow("ip record")
            << JsonUtils::toJson(ip)
            << QByteArray("{\n    \"area\": \"\",\n    \"area_id\": \"\",\n    \"city\": \"\",\n    \"city_id\": \"\",\n"
                          "    \"country\": \"\",\n    \"country_id\": \"\",\n    \"county\": \"\",\n"
                          "    \"county_id\": \"\",\n    \"ip\": \"1.2.3.4\",\n    \"isp\": \"\",\n"
                          "    \"isp_id\": \"9\",\n    \"region\": \"\",\n    \"region_id\": \"\"\n}\n");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(expected));
    }
};

VELMORA_TEST(tst_JsonUtils)
#include "tst_JsonUtils.moc"
