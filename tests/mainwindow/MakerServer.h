#pragma once

// The maker's server for presenter tests: a loopback HTTP server that
// ServiceConfig points at, with one route per call of the request sequence.

#include "app/ServiceConfig.h"
#include "http/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

class MakerServer
{
public:
    static QString path(const QString &call) { return QStringLiteral("/DravikVelmoraV2Mac/") + call; }

    // The server's envelope around an answer.
    static QByteArray ok(const QJsonValue &data)
    {
        return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
    }
    static QByteArray failed() { return QByteArrayLiteral("{\"code\":0,\"msg\":\"failed\"}"); }

    static QJsonObject model(const QString &vid, const QString &pid, const QString &customerCode, int enable = 1)
    {
        return {{"id", 1},          {"vid", vid},     {"pid", pid},           {"customerName", "Velmora V2"},
                {"customerCode", customerCode},      {"homeImage", ""},      {"explainImage", ""},
                {"navImage", ""},  {"url", "http://example.org"},             {"enable", enable}, {"isIFlySpeech", 0}};
    }

    MakerServer()
    {
        http.listen();
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, http.baseUrl());
        answerVersion(QStringLiteral("2.8.1.0"));
        answerDeviceList({});
        answerOpenDelay(0);
        http.setRoute(path("device/register"), 200, ok(QJsonObject{{"id", 77}}));
        http.setRoute(path("directui/queryAll"), 200,
                      ok(QJsonArray{QJsonObject{{"id", 1}, {"softwareName", "Editor"}, {"uiName", "Editor"}, {"edit", 1}}}));
    }
    ~MakerServer() { ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, QString()); }

    void answerVersion(const QString &version, const QString &description = QString())
    {
        http.setRoute(path("version/appVersion"), 200,
                      ok(QJsonObject{{"id", 3}, {"version", version}, {"description", description}}));
    }
    void answerDeviceList(const QJsonArray &models) { http.setRoute(path("deviceInfo/query"), 200, ok(models)); }
    void answerOpenDelay(int ms)
    {
        http.setRoute(path("deviceOpenTime/query"), 200, ok(QJsonObject{{"id", 2}, {"time", ms}}));
    }

    // The calls made so far, by their last path component, in order.
    QStringList calls() const
    {
        QStringList names;
        for (const FakeHttpServer::Request &request : http.requests())
            names << request.path.section(QLatin1Char('/'), -2);
        return names;
    }
    int count(const QString &call) const { return http.requests(path(call)).size(); }

    FakeHttpServer http;
};
