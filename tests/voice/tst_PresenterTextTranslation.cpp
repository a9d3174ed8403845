#include "VelmoraTest.h"

#include "CommandTestKit.h"
#include "LogCapture.h"
#include "ProcessMemory.h"
#include "app/Constants.h"
#include "app/PreferencesUtils.h"
#include "server/HttpManager.h"
#include "voice/VoiceRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QtTest>

namespace {

QByteArray pairs(const QStringList &targets)
{
    QJsonArray list;
    for (const QString &target : targets)
        list.append(QJsonObject{{"src", "x"}, {"dst", target}});
    return QJsonDocument(QJsonObject{{"from", "en"}, {"to", "yue"}, {"trans_result", list}}).toJson();
}

// Answers by the text asked for; the conversion into traditional script asks with "cht".
QByteArray translationAnswer(const FakeHttpServer::Request &request)
{
    const QString q = request.queryValue("q");
    const bool toTraditional = request.queryValue("to") == "cht";
    if (q == "hello world" && request.queryValue("to") == "en")
        return pairs({"hello", "world"});
    if (q == "hello world" && !toTraditional)
        return pairs({"你好", "世界"});
    if (q == QStringLiteral("你好\n世界\n") && toTraditional)
        return pairs({"妳好", "世界"});
    if (q == "good night" && !toTraditional)
        return pairs({"晚安"});
    if (q == "long refusal") {
        const QString huge(100000, QLatin1Char('e'));
        return QJsonDocument(QJsonObject{{"error_code", huge}, {"error_msg", huge}}).toJson();
    }
    return QByteArray("{\"error_code\":\"54003\",\"error_msg\":\"Invalid Access Limit\"}");
}
} // namespace

// The presenter's own text translation and record upload, through its slots.
class tst_PresenterTextTranslation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiceRig> mRig;

    QList<QJsonObject> uploads(int type) const
    {
        QList<QJsonObject> out;
        for (const FakeHttpServer::Request &request : mRig->server.requests(VoiceRig::TextRecordPath)) {
            const QJsonObject record = QJsonDocument::fromJson(request.body).object();
            if (record.value("type").toInt() == type)
                out << record;
        }
        return out;
    }

    // The presenter made next translates into that row, with that time-out
    // until the returned guard goes.
    [[nodiscard]] static auto translateInto(int language, int timeoutMs)
    {
        HttpManager::getInstance()->setTimeout(timeoutMs);
        VoiceRig::setPreferences([language](UserPreferences &p) {
            p.textTranslateLanguage = language;
            p.voiceTranslateSourceLanguage = 0;
        });
        return qScopeGuard([] { HttpManager::getInstance()->setTimeout(5000); });
    }

private slots:
    void initTestCase()
    {
        mRig = std::make_unique<VoiceRig>();
    }

    void cleanupTestCase() { mRig.reset(); }

    void init() { mRig->server.clearRequests(); }

    void translate_data()
    {
        QTest::addColumn<int>("language"); // textTranslateLanguage
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode"); // FakeHttpServer::Mode of the translation's answer
        QTest::addColumn<QString>("target"); // null: nothing shown, nothing uploaded

        const int normal = int(FakeHttpServer::Mode::Normal);
        QTest::newRow("each segment followed by a line end") << 2 << "hello world" << normal
                                                             << QStringLiteral("你好\n世界\n");
        QTest::newRow("traditional Cantonese: converted, lines joined") << 3 << "hello world" << normal
                                                                        << QStringLiteral("妳好\n世界");
        QTest::newRow("failed conversion keeps the translation") << 3 << "good night" << normal
                                                                 << QStringLiteral("晚安\n");
        QTest::newRow("error answer") << 2 << "unknown" << normal << QString();
        QTest::newRow("error answer, code and message of 100,000 characters") << 2 << "long refusal" << normal
                                                                             << QString();
        // A failed request shows the source with an empty translation.
        QTest::newRow("network error") << 2 << "hello world" << int(FakeHttpServer::Mode::Close) << QString("");
        // The answer repeated for ever, as fast as it goes: cut at the size cap.
        QTest::newRow("endless answer") << 2 << "hello world" << int(FakeHttpServer::Mode::Endless) << QString("");
        // A few bytes now and then, never the end: cut at the time-out.
        QTest::newRow("answer that never ends") << 2 << "hello world" << int(FakeHttpServer::Mode::Slow)
                                                << QString("");
    }

    void translate()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, target);

        FakeHttpServer::Route route = FakeHttpServer::translateRoute(VoiceRig::TranslateAppId, VoiceRig::TranslateSecret, translationAnswer);
        route.mode = FakeHttpServer::Mode(mode);
        const bool trickle = route.mode == FakeHttpServer::Mode::Slow;
        if (trickle) {
            route.pieces = 1000;
            route.intervalMs = 200;
        }
        mRig->server.setRoute(VoiceRig::TranslatePath, route);
        const auto restoreTimeout = translateInto(language, trickle ? 1000 : 5000);
        RecordingInputView view;
        InputPresenter presenter(&view);
        presenter.onLocalIpId(7);
        view.clear();

        LogCapture log;
        const ProcessMemory memory;
        presenter.onToTextTranslate(text);
        if (target.isNull()) {
            QTRY_VERIFY(log.count("翻译错误") > 0);
            // The service's texts as excerpts: one line's room for both.
            QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
            QCOMPARE(barCalls(view.actions()), QStringList{});
            QVERIFY(mRig->server.requests(VoiceRig::TextRecordPath).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(uploads(2).size(), 1, 20000);
#ifndef __SANITIZE_ADDRESS__
        // The answer is held up to the HTTP layer's cap, not without end.
        const qint64 grown = memory.grownKiB();
        QVERIFY2(grown < 4 * HttpRequest::kMaxAnswerBytes / 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
#endif
        // The requests go through the HTTP layer, not managers of the presenter's own.
        QVERIFY(presenter.findChildren<QNetworkAccessManager *>().isEmpty());
        // The text translated beside its translation (none is selected here).
        QCOMPARE(barCalls(view.actions()), (QStringList{"setTextTranslateSourceText(" + text + ")",
                                                        "setTextTranslateTargetText(" + target + ")"}));
        const QString code = "yue"; // rows 2 and 3 alike
        QCOMPARE(uploads(2).first(), (QJsonObject{{"ip", 7}, {"from", "auto"}, {"to", code}, {"src", text},
                                                  {"dst", target}, {"type", 2}}));
        const FakeHttpServer::Request first = mRig->server.requests(VoiceRig::TranslatePath).first();
        QCOMPARE(first.queryValue("from"), QString("auto"));
        QCOMPARE(first.queryValue("to"), code);
    }

    // A second request (the target language changed in the window) before
    // the first has its outcome: the first's late answer, its failure at the
    // time-out, or its late conversion into traditional script is dropped;
    // the second stays shown with its own text, and only its record goes up.
    void onlyTheNewestRequestActs_data()
    {
        QTest::addColumn<int>("first");  // textTranslateLanguage of each request
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("late"); // the "to" whose request the server answers late
        QTest::addColumn<int>("mode");     // how: FakeHttpServer::Mode
        QTest::addColumn<QString>("target");

        const int slow = int(FakeHttpServer::Mode::Slow);
        QTest::newRow("the first answers late") << 4 << 2 << "en" << slow << QStringLiteral("你好\n世界\n");
        QTest::newRow("the first fails at the time-out") << 4 << 2 << "en" << int(FakeHttpServer::Mode::Silent)
                                                         << QStringLiteral("你好\n世界\n");
        QTest::newRow("the first answers late, for traditional script") << 3 << 4 << "yue" << slow
                                                                        << QStringLiteral("hello\nworld\n");
        QTest::newRow("the first's conversion into traditional script answers late")
            << 3 << 4 << "cht" << slow << QStringLiteral("hello\nworld\n");
    }

    void onlyTheNewestRequestActs()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, late);
        QFETCH(int, mode);
        QFETCH(QString, target);

        FakeHttpServer::Route answered = FakeHttpServer::translateRoute(VoiceRig::TranslateAppId,
                                                                        VoiceRig::TranslateSecret, translationAnswer);
        FakeHttpServer::Route route;
        route.handler = [answered, late, mode](const FakeHttpServer::Request &request) {
            FakeHttpServer::Route answer = answered.handler(request);
            if (request.queryValue("to") == late) {
                answer.mode = FakeHttpServer::Mode(mode);
                answer.pieces = 4;
                answer.intervalMs = 500;
            }
            return answer;
        };
        mRig->server.setRoute(VoiceRig::TranslatePath, route);
        const auto restoreTimeout = translateInto(first, 4000);
        RecordingInputView view;
        InputPresenter presenter(&view);
        presenter.onLocalIpId(7);
        view.clear();
        LogCapture log;

        presenter.onToTextTranslate("hello world");
        const auto askedLate = [this, &late] {
            for (const FakeHttpServer::Request &request : mRig->server.requests(VoiceRig::TranslatePath)) {
                if (request.queryValue("to") == late)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(askedLate());
        UserPreferences changed = PreferencesUtils::getInstance()->getUserPreferences();
        changed.textTranslateLanguage = second;
        presenter.onPreferencesChange(changed);
        presenter.onToTextTranslate("hello world");

        // Until the first request's outcome has come, whatever is done with it.
        const QString dropped = QStringLiteral("of an earlier request dropped");
        QTRY_VERIFY_WITH_TIMEOUT(log.count(dropped) > 0 || uploads(2).size() > 1, 20000);
        QCOMPARE(barCalls(view.actions()), (QStringList{"setTextTranslateSourceText(hello world)",
                                                        "setTextTranslateTargetText(" + target + ")"}));
        QCOMPARE(uploads(2), (QList<QJsonObject>{QJsonObject{{"ip", 7}, {"from", "auto"},
                                                             {"to", translateLanguageAt(second, 0).code},
                                                             {"src", "hello world"}, {"dst", target}, {"type", 2}}}));
        QCOMPARE(log.count(dropped), 1);
    }

    void uploadBody()
    {
        RecordingInputView view;
        InputPresenter presenter(&view);
        TextRecord record;
        record.ip = 3;
        record.from = "auto";
        record.to = "en";
        record.src = "你好 & \"引号\"";
        record.dst = "hello";
        record.type = 2;
        presenter.uploadTextRecord(record);
        // This record only: an upload of an earlier case may still arrive.
        const auto uploaded = [this, &record] {
            QList<FakeHttpServer::Request> found;
            for (const FakeHttpServer::Request &request : mRig->server.requests(VoiceRig::TextRecordPath)) {
                if (QJsonDocument::fromJson(request.body).object().value("src").toString() == record.src)
                    found << request;
            }
            return found;
        };
        QTRY_COMPARE(uploaded().size(), 1);
        const FakeHttpServer::Request request = uploaded().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"ip", 3}, {"from", "auto"}, {"to", "en"}, {"src", record.src}, {"dst", "hello"},
                              {"type", 2}}));
        QVERIFY(request.body.contains("\n    \"")); // written indented
    }

    void reviseSignViewNeedsSelectedText()
    {
        RecordingInputView view;
        InputPresenter presenter(&view);
        view.clear();
        presenter.onToShowReviseSignView(10, 20);
        presenter.baiduVoiceTranslate("x");
        QCOMPARE(view.actions(), QStringList{});
    }
};

VELMORA_TEST(tst_PresenterTextTranslation)
#include "tst_PresenterTextTranslation.moc"
