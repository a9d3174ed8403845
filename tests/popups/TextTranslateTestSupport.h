/*
 * Gathers what the text translation window's tests share. RecordingTextTranslateView records the
 * presenter's requests. TranslationService runs one FakeHttpServer on loopback that serves both
 * the translation route and the text-record upload route. Its constructor points ServiceConfig's
 * server URL, translation URL and credentials at that server. answer() builds each translation
 * reply from the request's q. asked() and recorded() read back, in arrival order, what each route
 * received, so a test can compare what the window asked to translate with the answers the client
 * went on to upload.
 */
#pragma once
// Shared by the text translation window's tests: a view that records what its
// presenter asks, and the translation service with the text-record upload on
// one loopback server.

#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "http/FakeHttpServer.h"
#include "popups/TextTranslateView.h"
#include "server/HttpManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>

class RecordingTextTranslateView : public TextTranslateView
{
public:
    QString source;
    bool hidden = true;
    QStringList calls;

    QString getSourceText() override { return source; }
    void setSourceTextIsOnlyRead(bool readOnly) override
    {
        calls << QStringLiteral("setSourceTextIsOnlyRead(%1)").arg(readOnly ? "true" : "false");
    }
    void setSourceText(QString text) override { calls << QStringLiteral("setSourceText(%1)").arg(text); }
    void setTargetText(QString text) override { calls << QStringLiteral("setTargetText(%1)").arg(text); }
    void setComboTextTranslateLanguage(int row) override
    {
        calls << QStringLiteral("setComboTextTranslateLanguage(%1)").arg(row);
    }
    int getComboTextTranslateLanguage() override { return 0; }
    void setShowHint(QString text) override { calls << QStringLiteral("setShowHint(%1)").arg(text); }
    void setTranslateStatus(int status) override
    {
        calls << QStringLiteral("setTranslateStatus(%1)").arg(status);
    }
    bool isHiddenView() override { return hidden; }
    void toShow() override { calls << QStringLiteral("toShow"); }
    void setCurrentIpId(int id) override { calls << QStringLiteral("setCurrentIpId(%1)").arg(id); }
};

// The translation service answers "t:" + each line of the text as one segment;
// a text starting with "error" gets the service's error answer, "nothing" an
// answer without segments.
class TranslationService
{
public:
    static constexpr const char *AppId = "text-window-app";
    static constexpr const char *Secret = "text-window-secret";
    static inline const QString TranslatePath = QStringLiteral("/api/trans/vip/translate");
    static inline const QString RecordPath = QStringLiteral("/DravikVelmoraV2Mac/textrecord/upload");

    TranslationService()
    {
        // Test mode is switched on before anything else runs, so standard-path locations used
        // during the tests are the test ones.
        QStandardPaths::setTestModeEnabled(true);
        server.listen();
        answerNormally();
        // Every upload to the record path gets this fixed success body, whatever it contains.
        server.setRoute(RecordPath, 200, "{\"code\":1,\"msg\":\"ok\",\"data\":{}}");
        ServiceConfig &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::ServerUrl, server.baseUrl());
        config.setValue(ServiceConfig::TranslateUrl, server.baseUrl());
        config.setValue(ServiceConfig::TranslateAppId, AppId);
        config.setValue(ServiceConfig::TranslateSecret, Secret);
    }

    // Installs a fresh translation route, replacing any earlier one at TranslatePath. The mode and
    // interval go to the server unchanged, and each call starts from translateRoute's defaults for
    // everything else.
    void answerNormally(FakeHttpServer::Mode mode = FakeHttpServer::Mode::Normal, int intervalMs = 20)
    {
        FakeHttpServer::Route route = FakeHttpServer::translateRoute(AppId, Secret, &answer);
        route.mode = mode;
        route.intervalMs = intervalMs;
        server.setRoute(TranslatePath, route);
    }

    // Static, so it can be passed to translateRoute as a plain function. Example: q "a\nb" yields
    // two segments, src "a" with dst "t:a" and src "b" with dst "t:b". Any q beginning with
    // "error", such as "error 2", gets the error body. A q of exactly "nothing" gets an empty
    // trans_result.
    static QByteArray answer(const FakeHttpServer::Request &request)
    {
        const QString q = request.queryValue("q");
        if (q.startsWith("error"))
            return "{\"error_code\":\"54003\",\"error_msg\":\"Invalid Access Limit\"}";
        QJsonArray segments;
        if (q != "nothing") {
            for (const QString &line : q.split('\n'))
                segments.append(QJsonObject{{"src", line}, {"dst", "t:" + line}});
        }
        // from is always "en", whatever the request named; to echoes the request's own to.
        return QJsonDocument(QJsonObject{{"from", "en"}, {"to", request.queryValue("to")},
                                         {"trans_result", segments}})
            .toJson();
    }

    // The texts asked for, in order.
    QStringList asked() const
    {
        QStringList texts;
        for (const FakeHttpServer::Request &request : server.requests(TranslatePath))
            texts << request.queryValue("q");
        return texts;
    }
    // The texts whose answer the server client has handled (it uploads each usable one).
    QStringList recorded() const
    {
        // Takes the src field of each upload's JSON body. A body that is not a JSON object, or has
        // no src, adds an empty string, so the list keeps one entry per upload.
        QStringList texts;
        for (const FakeHttpServer::Request &request : server.requests(RecordPath))
            texts << QJsonDocument::fromJson(request.body).object().value("src").toString();
        return texts;
    }

    static void setTextTranslateLanguage(int row)
    {
        // Reads the whole preference set, changes one field and writes it back, so every other
        // field keeps its stored value.
        PreferencesUtils *store = PreferencesUtils::getInstance();
        UserPreferences preferences = store->getUserPreferences();
        preferences.textTranslateLanguage = row;
        store->setUserPreferences(preferences);
    }

    // Constructed before the constructor body runs, as every member is, so the server exists when
    // listen() is called there.
    FakeHttpServer server;
};
