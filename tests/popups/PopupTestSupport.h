#pragma once
// What the popup tests share: a translation service on loopback, the typed
// text, preference changes and access to a window's named widgets.

#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "http/FakeHttpServer.h"
#include "platform/InputBackend.h"
#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"
#include "server/HttpManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace popup_test {

template <typename T>
T *child(QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

inline void changePreferences(const std::function<void(UserPreferences &)> &change)
{
    UserPreferences p = PreferencesUtils::getInstance()->getUserPreferences();
    change(p);
    PreferencesUtils::getInstance()->setUserPreferences(p);
}

// Everything the recording backend was asked to type, in order.
inline QString typedText(const RecordingInputBackend *recorder)
{
    QString text;
    for (const InputKeyEvent &event : recorder->events()) {
        if (event.keyDown)
            text += event.text;
    }
    return text;
}

// The screens as the desktop reports them from now on (each one's available
// area, the primary's first), or the desktop's own when empty.
inline void reportScreens(const QList<QRect> &areas)
{
    WinUtils::getInstance()->setScreensForTest(areas.isEmpty() ? std::function<QList<QRect>()>()
                                                               : [areas] { return areas; });
}

// The one of `areas` that holds all of `window`, or an invalid rectangle.
inline QRect screenHolding(const QList<QRect> &areas, const QRect &window)
{
    for (const QRect &area : areas) {
        if (area.contains(window))
            return area;
    }
    return QRect();
}

inline RecordingInputBackend *installRecorder()
{
    auto recorder = std::make_unique<RecordingInputBackend>();
    RecordingInputBackend *raw = recorder.get();
    WinUtils::getInstance()->setInputBackend(std::move(recorder));
    return raw;
}

// The translation service and the maker's server (for the text records) on
// loopback. Each text q is translated as "T(q)" unless `answers` says else;
// an answer "error" is the service's error answer.
class TranslationService
{
public:
    static constexpr const char *AppId = "20260101000000001";
    static constexpr const char *Secret = "TestSecretKey0123456";

    QHash<QString, QString> answers;
    FakeHttpServer server;

    bool start()
    {
        if (!server.listen())
            return false;
        auto &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::TranslateUrl, server.baseUrl());
        config.setValue(ServiceConfig::TranslateAppId, AppId);
        config.setValue(ServiceConfig::TranslateSecret, Secret);
        config.setValue(ServiceConfig::ServerUrl, server.baseUrl() + "/");
        server.setRoute(QStringLiteral("/DravikVelmoraV2Mac/textrecord/upload"), 200, R"({"code":1,"msg":"ok"})");
        serve(FakeHttpServer::Mode::Normal);
        return true;
    }

    // Slow spreads each answer over about `ms`; Silent never answers.
    void serve(FakeHttpServer::Mode mode, int ms = 400)
    {
        FakeHttpServer::Route route = FakeHttpServer::translateRoute(
            AppId, Secret, [this](const FakeHttpServer::Request &request) { return answerFor(request); });
        route.mode = mode;
        route.pieces = 4;
        route.intervalMs = ms / 4;
        server.setRoute(QStringLiteral("/api/trans/vip/translate"), route);
    }

    QList<FakeHttpServer::Request> requests() const
    {
        return server.requests(QStringLiteral("/api/trans/vip/translate"));
    }

    // Answers given while the requesting thread waited in an event loop of
    // its own (a test function runs in none): a popup must never wait so.
    int answersInANestedLoop() const { return mAnswersInANestedLoop; }

    QStringList requestedTexts() const
    {
        QStringList texts;
        for (const auto &request : requests())
            texts << request.queryValue(QStringLiteral("q"));
        return texts;
    }

private:
    QByteArray answerFor(const FakeHttpServer::Request &request) const
    {
        if (QThread::currentThread()->loopLevel() > 0)
            ++mAnswersInANestedLoop;
        const QString q = request.queryValue(QStringLiteral("q"));
        const QString answer = answers.value(q, QStringLiteral("T(%1)").arg(q));
        if (answer == QLatin1String("error"))
            return R"({"error_code":"54003","error_msg":"Invalid Access Limit"})";
        QJsonArray results;
        for (const QString &line : answer.split(QLatin1Char('\n')))
            results.append(QJsonObject{{"src", q}, {"dst", line}});
        const QJsonObject body{{"from", request.queryValue("from")},
                               {"to", request.queryValue("to")},
                               {"trans_result", results}};
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    mutable int mAnswersInANestedLoop = 0;
};

// Mandarin translated into English, every send mode on, punctuation kept, two
// voice keys; the service translating each text as "T(text)" at once.
inline void startFromDefaults(TranslationService *service)
{
    changePreferences([](UserPreferences &p) {
        p.recognitionLanguage = p.voiceTranslateSourceLanguage = 0;
        p.voiceTranslateTargetLanguage = 4;
        p.isAutoSendMode = p.isEnterSend = p.isSpaceSend = 1;
        p.isClickMode = p.isDelAllSign = p.keyType = 0;
    });
    service->answers.clear();
    service->serve(FakeHttpServer::Mode::Normal);
}

} // namespace popup_test
