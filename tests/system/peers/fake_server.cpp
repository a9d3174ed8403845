// The maker's HTTP server and the translation service as a program of its own,
// for the whole-program test:
//
//   velmora_fake_server --port N [--script FILE]
//
// Listens on 127.0.0.1 (port N; 0 lets the system choose) and prints one JSON
// object per line on standard output: the port, then every request with its
// method, path, decoded query and body. The script is a JSON object; every key
// may be left out:
//
//   {"version": "2.8.1.0", "description": "...",     the newest version
//    "openDelay": 0,                                 device-open delay, ms
//    "models": [{"vid": "248a", "pid": "8266", "customerCode": "0A1B2C", ...}],
//    "directUI": [{"softwareName": "...", "uiName": "...", "edit": 1}],
//    "translate": {"appId": "...", "secret": "...", "texts": {"源": "target"}},
//    "semantic": {"spoken words": {the "data" object of the answer}}}
//
// Translations are answered only when signed with appId and secret; a text
// missing from "texts" comes back unchanged. Words missing from "semantic" get
// the server's failure answer.

#include "http/FakeHttpServer.h"
#include "speech/BaiduTranslate.h"

#include "EventLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

const QString kBase = QStringLiteral("/DravikVelmoraV2Mac/");

QByteArray ok(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

QJsonObject model(QJsonObject given)
{
    const QJsonObject defaults{{"id", 1},           {"vid", "248a"},     {"pid", "8266"},
                               {"customerName", "Velmora V2"},           {"customerCode", "0A1B2C"},
                               {"homeImage", ""},   {"explainImage", ""}, {"navImage", ""},
                               {"url", "https://example.org/manual"},    {"enable", 1},
                               {"isIFlySpeech", 0}};
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (!given.contains(it.key()))
            given.insert(it.key(), it.value());
    }
    return given;
}

QJsonValue bodyValue(const QByteArray &body)
{
    if (body.isEmpty())
        return QJsonValue();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QString::fromUtf8(body);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Port on 127.0.0.1 (0: any free port).", "port", "0"});
    parser.addOption({"script", "What the server answers (a JSON object).", "file"});
    parser.process(app);

    QJsonObject script;
    if (parser.isSet("script")) {
        QFile file(parser.value("script"));
        QJsonParseError error;
        const QJsonDocument doc =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
        if (!doc.isObject()) {
            std::fprintf(stderr, "velmora_fake_server: %s is no JSON object\n", qPrintable(parser.value("script")));
            return 2;
        }
        script = doc.object();
    }

    FakeHttpServer server;
    if (!server.listen(quint16(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "velmora_fake_server: port %s is not free\n", qPrintable(parser.value("port")));
        return 2;
    }

    QJsonArray models;
    for (const QJsonValue &value : script.value("models").toArray())
        models.append(model(value.toObject()));
    server.setRoute(kBase + "version/appVersion", 200,
                    ok(QJsonObject{{"id", 3},
                                   {"version", script.value("version").toString("2.8.1.0")},
                                   {"description", script.value("description").toString()}}));
    server.setRoute(kBase + "deviceInfo/query", 200, ok(models));
    server.setRoute(kBase + "deviceOpenTime/query", 200,
                    ok(QJsonObject{{"id", 2}, {"time", script.value("openDelay").toInt(0)}}));
    server.setRoute(kBase + "device/register", 200, ok(QJsonObject{{"id", 77}}));
    server.setRoute(kBase + "directui/queryAll", 200, ok(script.value("directUI").toArray()));
    server.setRoute(kBase + "heartbeat/heartbeat", 200, ok(QJsonObject()));
    server.setRoute(kBase + "textrecord/upload", 200, ok(QJsonValue()));
    server.setRoute(kBase + "deviceInfo/download", 404, QByteArray());

    const QJsonObject semantic = script.value("semantic").toObject();
    FakeHttpServer::Route parsing;
    parsing.handler = [semantic](const FakeHttpServer::Request &request) {
        FakeHttpServer::Route answer;
        const QString content = QJsonDocument::fromJson(request.body).object().value("content").toString();
        answer.body = semantic.contains(content) ? ok(semantic.value(content))
                                                 : QByteArray("{\"code\":0,\"msg\":\"no intent\"}");
        return answer;
    };
    server.setRoute(kBase + "semanticParsing/semanticParsing", parsing);

    const QJsonObject translate = script.value("translate").toObject();
    const QJsonObject texts = translate.value("texts").toObject();
    server.setRoute(BaiduTranslate::Path,
                    FakeHttpServer::translateRoute(
                        translate.value("appId").toString(), translate.value("secret").toString(),
                        [texts](const FakeHttpServer::Request &request) {
                            const QString q = request.queryValue("q");
                            const QJsonArray pairs{QJsonObject{{"src", q}, {"dst", texts.value(q).toString(q)}}};
                            return QJsonDocument(QJsonObject{{"from", request.queryValue("from")},
                                                             {"to", request.queryValue("to")},
                                                             {"trans_result", pairs}})
                                .toJson(QJsonDocument::Compact);
                        }));

    QObject::connect(&server, &FakeHttpServer::requestReceived, [](const FakeHttpServer::Request &request) {
        QJsonObject query;
        for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
            query.insert(item.first, item.second);
        printEvent(QStringLiteral("request"), {{"method", QString::fromLatin1(request.method)},
                                          {"path", request.path},
                                          {"query", query},
                                          {"body", bodyValue(request.body)}});
    });

    printEvent(QStringLiteral("listening"), {{"port", server.port()}});
    return app.exec();
}
