/*
 * Tests how InputPresenter acts on semantic-parser answers, using the fake server at
 * kSemanticPath. intent() and answer() build the reply, speakAndWait speaks kUtterance, and each
 * case checks the bar calls, the opened addresses, the request body and any stored habits. One
 * VoiceRig and one LogCapture last across the whole test case. init deletes the user habit file
 * and clears recorded requests, so each function starts with no habits and lastRequest sees only
 * its own traffic. Functions that change shared settings, the server URL or the HTTP timeout, put
 * them back before their first comparison so a failed check cannot leave them changed.
 */
#include "VelmoraTest.h"

#include "CommandTestKit.h"
#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "app/Constants.h"
#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "server/HttpManager.h"
#include "voice/VoiceRig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
const QString kSemanticPath = QStringLiteral("/DravikVelmoraV2Mac/semanticParsing/semanticParsing");
// Spoken with a trailing "。", and expected without it as the request's "content".
const QString kUtterance = QStringLiteral("我要看新闻");
// The category under which habits are stored before speaking, used by most general cases.
const int kHabitCategory = 30;
const QStringList kFailedLook{"setContent()", "setVoiceSearchViewStyle(1)", "showFace(1)"};

// Builds expected addresses: "A&B" becomes "A%26B", and Chinese text becomes UTF-8 percent
// escapes.
QString encoded(const QString &words)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(words));
}

// Wraps the intent in the reply envelope. The default code is 1; the failures test uses code 0 for
// a failed answer.
QByteArray answer(const QJsonObject &data, int code = 1)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "ok"}, {"data", data}}).toJson();
}

// Every intent carries the same structure, saveService 0 and hint text; habitStored sets
// saveService afterwards.
QJsonObject intent(int category, int model, int isSearch, const QString &website, const QString &searchUrl,
                   const QString &searchWord, int enableUrl = 0)
{
    return QJsonObject{{"structure", "s"},       {"serviceCategory", category}, {"serviceModel", model},
                       {"saveService", 0},       {"isSearch", isSearch},        {"enableUrl", enableUrl},
                       {"website", website},     {"searchUrl", searchUrl},      {"searchWord", searchWord},
                       {"hintContent", "hint"}};
}

} // namespace

// The semantic parser's answers for Mandarin voice commands, against the fake server.
class tst_VoiceIntents : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiceRig> mRig;
    std::unique_ptr<LogCapture> mLog;
    QTemporaryDir mFiles;


    // Replaces the semantic route with a plain 200 reply, so only the latest call counts.
    void answerWith(const QByteArray &body) { mRig->server.setRoute(kSemanticPath, 200, body); }

    // Parses the body of the newest request. It returns an empty object when nothing was sent, so
    // field reads give empty values rather than failing.
    QJsonObject lastRequest() const
    {
        const QList<FakeHttpServer::Request> requests = mRig->server.requests(kSemanticPath);
        return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
    }

    // Speaks the utterance and waits until the session has ended with its delayed hide.
    static void speakAndWait(CommandSession &session, const QString &text = kUtterance)
    {
        // Waits for exactly one toHide, so callers that reuse a session clear the view before each
        // call.
        speakCommand(*session.presenter, session.view, {text + "。"});
        QTRY_COMPARE_WITH_TIMEOUT(session.view.actions().filter("toHide").size(), 1, 10000);
    }

private slots:
    void initTestCase()
    {
        mRig = std::make_unique<VoiceRig>();
        VoiceRig::setPreferences([](UserPreferences &p) { p.keyType = 1; });
        QVERIFY(mFiles.isValid());
        // The '#' in the file name checks the encoding of the file URL opened for category 19.
        QFile file(mFiles.filePath("notes #1.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(mFiles.filePath("music")));
        // Created after the rig and reset before it. answerOfAnEarlierSessionDropped counts lines
        // in it against a baseline, because it spans every function.
        mLog = std::make_unique<LogCapture>();
    }

    void cleanupTestCase()
    {
        mLog.reset();
        mRig.reset();
    }

    void init()
    {
        // Each function starts with no stored habits.
        QFile::remove(PreferencesUtils::userHabitFilePath());
        mRig->server.clearRequests();
    }

    void intents_data()
    {
        QTest::addColumn<QJsonObject>("data");
        // When the list is non-empty, its website and search address are stored under
        // kHabitCategory before speaking.
        QTest::addColumn<QStringList>("habit"); // website and searchUrl of the habit; empty: none
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<QStringList>("opened");

        const QString file = mFiles.filePath("notes #1.txt");
        const QString folder = mFiles.filePath("music");
        const QStringList none;
        const QStringList habit{"https://habit.example.com/", "https://habit.example.com/find?q=*"};
        const QString answerSearch = "https://answer.example.com/s?k=*";
        const QString answerSite = "https://answer.example.com/";
        const QString words = "红烧肉 & 米饭";
        const QStringList searching{"setContent(正在搜索:" + words + ")"};
        const QStringList opening{"setContent(正在打开网站...)"};
        // The '*' in a search address is replaced by the encoded words, as habitFound and
        // answerFound show.
        const QString habitFound = "https://habit.example.com/find?q=" + encoded(words);
        const QString answerFound = "https://answer.example.com/s?k=" + encoded(words);

        // The fake server is reached over plain http.
        QTest::newRow("19: a file over http") << intent(19, 0, 0, file, "", "") << none << kFailedLook << none;
        // Like the file above, a folder from a server reached over plain http is refused.
        QTest::newRow("20: a folder over http") << intent(20, 0, 0, folder, "", "") << none << kFailedLook << none;
        // Category 21 shows its text and opens nothing.
        QTest::newRow("21: hint only") << intent(21, 1, 1, answerSite, answerSearch, words) << none
                                       << QStringList{"setContent(正在打开...)"} << none;
        // The search words split on "#,#" into from, to and date, which replace "*from*", "*to*"
        // and "*date*". Each part is percent-encoded.
        QTest::newRow("23: three parts")
            << intent(23, 1, 1, "", "https://trains.example.com/q?from=*from*&to=*to*&date=*date*",
                      "北京#,#上海#,#2024-05-01")
            << none << QStringList{"setContent(正在查询：从北京到上海的票)"}
            << QStringList{"https://trains.example.com/q?from=" + encoded("北京") + "&to=" + encoded("上海")
                           + "&date=2024-05-01"};
        // Only "#,#" splits, so "C#D" stays whole, and "&", "#" and "%" become %26, %23 and %25.
        QTest::newRow("23: words stay words")
            << intent(23, 1, 1, "", "https://trains.example.com/q?from=*from*&to=*to*&date=*date*",
                      "A&B#,#C#D#,#1%")
            << none << QStringList{"setContent(正在查询：从A&B到C#D的票)"}
            << QStringList{"https://trains.example.com/q?from=A%26B&to=C%23D&date=1%25"};
        // With fewer than three parts the bar still shows the text, with missing parts left empty,
        // but nothing opens.
        QTest::newRow("23: two parts") << intent(23, 1, 1, "", "https://trains.example.com/q?f=*from*", "北京#,#上海")
                                       << none << QStringList{"setContent(正在查询：从北京到上海的票)"} << none;
        QTest::newRow("23: one part") << intent(23, 1, 1, "", "https://trains.example.com/q?f=*from*", "北京")
                                      << none << QStringList{"setContent(正在查询：从北京到的票)"} << none;
        // Category 0 gets showFace(0), where the other failures get face 1.
        QTest::newRow("0: not understood") << intent(0, 1, 1, answerSite, answerSearch, words) << none
                                           << QStringList{"setContent()", "setVoiceSearchViewStyle(1)", "showFace(0)"}
                                           << none;

        // With model 1 and isSearch 1, the habit's search address is used when there is one, and
        // the answer's otherwise.
        QTest::newRow("general search, habit") << intent(kHabitCategory, 1, 1, answerSite, answerSearch, words)
                                               << habit << searching << QStringList{habitFound};
        QTest::newRow("general search, no habit") << intent(kHabitCategory, 1, 1, answerSite, answerSearch, words)
                                                  << none << searching << QStringList{answerFound};
        // With isSearch 0, the site opens, and the habit's website is used when there is one.
        QTest::newRow("general site, habit") << intent(kHabitCategory, 1, 0, answerSite, answerSearch, words)
                                             << habit << opening << QStringList{"https://habit.example.com/"};
        QTest::newRow("general site, no habit") << intent(kHabitCategory, 1, 0, answerSite, answerSearch, words)
                                                << none << opening << QStringList{answerSite};
        // A habit with an empty website gives the failed look; the answer's site is not used in
        // its place.
        QTest::newRow("general site, habit without site")
            << intent(kHabitCategory, 1, 0, answerSite, answerSearch, words) << QStringList{"", habit.at(1)}
            << kFailedLook << none;
        // With model 3 and no words, the answer's website opens, not the habit's.
        QTest::newRow("keep search, no words") << intent(kHabitCategory, 3, 1, answerSite, answerSearch, "") << habit
                                               << QStringList{"setContent(正在搜索:)"} << QStringList{answerSite};
        QTest::newRow("keep search, habit") << intent(kHabitCategory, 3, 1, answerSite, answerSearch, words) << habit
                                            << searching << QStringList{habitFound};
        // With model 3, a habit without a search address falls back to the answer's.
        QTest::newRow("keep search, habit without search")
            << intent(kHabitCategory, 3, 1, answerSite, answerSearch, words) << QStringList{habit.at(0), ""}
            << searching << QStringList{answerFound};
        QTest::newRow("keep site, habit") << intent(kHabitCategory, 3, 0, answerSite, answerSearch, words) << habit
                                          << opening << QStringList{"https://habit.example.com/"};
        // With model 2 and enableUrl 1, the answer's address is used in spite of the habit; with
        // enableUrl 0, the habit's is used.
        QTest::newRow("switch search, enableUrl") << intent(kHabitCategory, 2, 1, answerSite, answerSearch, words, 1)
                                                  << habit << searching << QStringList{answerFound};
        QTest::newRow("switch search, habit") << intent(kHabitCategory, 2, 1, answerSite, answerSearch, words, 0)
                                              << habit << searching << QStringList{habitFound};
        QTest::newRow("switch site, enableUrl") << intent(kHabitCategory, 2, 0, answerSite, answerSearch, words, 1)
                                                << habit << opening << QStringList{answerSite};
        QTest::newRow("switch site, habit without site")
            << intent(kHabitCategory, 2, 0, answerSite, answerSearch, words, 0) << QStringList{"", habit.at(1)}
            << kFailedLook << none;
        // Plain http sites are accepted; the file, custom and javascript schemes below are all
        // refused.
        QTest::newRow("plain http") << intent(kHabitCategory, 1, 0, "http://plain.example.com/a", "", "") << none
                                    << opening << QStringList{"http://plain.example.com/a"};
        QTest::newRow("file scheme refused") << intent(kHabitCategory, 1, 0, "file:///etc/passwd", "", "") << none
                                             << kFailedLook << none;
        QTest::newRow("custom scheme refused") << intent(kHabitCategory, 1, 0, "myapp://open/x", "", "") << none
                                               << kFailedLook << none;
        QTest::newRow("habit with a custom scheme refused")
            << intent(kHabitCategory, 1, 1, answerSite, answerSearch, words)
            << QStringList{"", "javascript:alert(*)"} << kFailedLook << none;
        // Model 7 makes no bar call besides the hide and opens nothing.
        QTest::newRow("other model") << intent(kHabitCategory, 7, 1, answerSite, answerSearch, words) << habit
                                     << QStringList{} << none;
    }

    void intents()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QStringList, habit);
        QFETCH(QStringList, bar);
        QFETCH(QStringList, opened);

        if (!habit.isEmpty())
            PreferencesUtils::getInstance()->updateUserHabit(kHabitCategory, habit.at(0), habit.at(1));
        answerWith(answer(data));
        // The catcher accepts every listed scheme, so any refusal in these rows comes from the
        // presenter.
        UrlCatcher urls({"http", "https", "file", "myapp", "javascript"});
        CommandSession session;
        // The request's "ip" field carries this value.
        session.presenter->onLocalIpId(42);
        speakAndWait(session);

        QCOMPARE(barCalls(session.view.actions()), bar + QStringList{"toHide"});
        QCOMPARE(urls.addresses(), opened);
        const QJsonObject request = lastRequest();
        QCOMPARE(request.value("content").toString(), kUtterance);
        // Each row uses a new session with no earlier switch theme, so the request's category is
        // 18.
        QCOMPARE(request.value("serviceCategory").toInt(), 18);
        QCOMPARE(request.value("ip").toInt(), 42);
        QCOMPARE(request.value("version").toString(), APP_VERSION);
    }

    // A file or folder the answer names is opened only when the server is reached
    // over https. The decision, with the server's address set and the answer
    // handed to the presenter directly.
    void localPathsOnlyOverHttps_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opened");
        const QString file = mFiles.filePath("notes #1.txt");
        const QString folder = mFiles.filePath("music");
        QTest::newRow("19 over https") << "https://127.0.0.1:9" << 19 << file << true;
        QTest::newRow("20 over https") << "https://127.0.0.1:9/" << 20 << folder << true;
        QTest::newRow("upper-case scheme") << "HTTPS://127.0.0.1:9" << 19 << file << true;
        QTest::newRow("19 over http") << "http://127.0.0.1:9" << 19 << file << false;
        QTest::newRow("20 over http") << "http://127.0.0.1:9" << 20 << folder << false;
        QTest::newRow("no scheme is http") << "127.0.0.1:9" << 19 << file << false;
        QTest::newRow("missing folder over https") << "https://127.0.0.1:9" << 20 << mFiles.filePath("gone") << false;
    }

    void localPathsOnlyOverHttps()
    {
        QFETCH(QString, server);
        QFETCH(int, category);
        QFETCH(QString, path);
        QFETCH(bool, opened);
        ServiceConfig &config = ServiceConfig::getInstance();
        // Kept so it can be restored before the first comparison, since a failed QCOMPARE returns
        // early.
        const QString fakeServer = config.value(ServiceConfig::ServerUrl);
        config.setValue(ServiceConfig::ServerUrl, server);
        UrlCatcher urls;
        CommandSession session;
        SemanticParsingResult result;
        result.serviceCategory = category;
        result.website = path;
        // The answer is handed to the presenter directly, without going through the network.
        session.presenter->handleIntent(result);
        config.setValue(ServiceConfig::ServerUrl, fakeServer);

        QCOMPARE(barCalls(session.view.actions()), opened ? QStringList{"setContent(正在打开...)"} : kFailedLook);
        QCOMPARE(urls.addresses(),
                 opened ? QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} : QStringList());
    }

    void habitStored()
    {
        // saveService 1 stores this answer's website and search address as the habit for category
        // 33.
        QJsonObject save = intent(33, 1, 1, "https://saved.example.com/", "https://saved.example.com/s?w=*", "鱼");
        save["saveService"] = 1;
        answerWith(answer(save));
        UrlCatcher urls;
        CommandSession session;
        speakAndWait(session);
        QCOMPARE(urls.addresses(), QStringList{"https://saved.example.com/s?w=" + encoded("鱼")});
        const UserHabit stored = PreferencesUtils::getInstance()->getUserHabitList().value(33);
        QCOMPARE(stored.website, QString("https://saved.example.com/"));
        QCOMPARE(stored.searchUrl, QString("https://saved.example.com/s?w=*"));

        // The next answer of that category finds the habit.
        answerWith(answer(intent(33, 1, 1, "", "https://other.example.com/?q=*", "虾")));
        session.view.clear();
        speakAndWait(session);
        QCOMPARE(urls.addresses().last(), "https://saved.example.com/s?w=" + encoded("虾"));
    }

    void switchThemeChangesTheNextCategory()
    {
        UrlCatcher urls;
        CommandSession session;
        // Only model 2 changes the category sent in later requests, and it sends the answer's
        // category, 42.
        const QList<QPair<QJsonObject, int>> steps{
            {intent(40, 1, 1, "", "https://a.example.com/?q=*", "x"), 18}, // general search keeps 18
            {intent(41, 3, 1, "", "https://a.example.com/?q=*", "x"), 18}, // so does keep theme
            {intent(42, 2, 1, "", "https://a.example.com/?q=*", "x"), 18}, // switch theme: from now on 42
            {intent(43, 1, 1, "", "https://a.example.com/?q=*", "x"), 42},
        };
        for (const auto &step : steps) {
            answerWith(answer(step.first));
            session.view.clear();
            speakAndWait(session);
            QCOMPARE(lastRequest().value("serviceCategory").toInt(), step.second);
        }
        session.view.clear();
        speakAndWait(session);
        // An answer with model 1 and category 43 leaves the sent category at 42.
        QCOMPARE(lastRequest().value("serviceCategory").toInt(), 42);
    }

    void failures_data()
    {
        QTest::addColumn<int>("mode"); // FakeHttpServer::Mode
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("bar");

        // A code 0 or an unreadable body gets the message quoting the utterance; a time-out or
        // closed connection gets the failed look.
        QTest::newRow("failed answer") << int(FakeHttpServer::Mode::Normal)
                                       << QByteArray("{\"code\":0,\"msg\":\"no\"}")
                                       << QStringList{"setContent(\"" + kUtterance + "\" : 没听懂您说的。)"};
        QTest::newRow("unreadable answer") << int(FakeHttpServer::Mode::Normal) << QByteArray("<html>")
                                           << QStringList{"setContent(\"" + kUtterance + "\" : 没听懂您说的。)"};
        QTest::newRow("time-out") << int(FakeHttpServer::Mode::Silent) << QByteArray() << kFailedLook;
        QTest::newRow("network error") << int(FakeHttpServer::Mode::Close) << QByteArray() << kFailedLook;
    }

    void failures()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, bar);

        FakeHttpServer::Route route;
        route.mode = FakeHttpServer::Mode(mode);
        route.body = body;
        mRig->server.setRoute(kSemanticPath, route);
        // The short timeout lets Silent mode time out quickly. It is restored before any
        // comparison.
        HttpManager::getInstance()->setTimeout(300);
        UrlCatcher urls;
        CommandSession session;
        speakAndWait(session);
        HttpManager::getInstance()->setTimeout(5000);

        // Ended once: the cancelled request after a time-out adds nothing.
        QCOMPARE(barCalls(session.view.actions()), bar + QStringList{"toHide"});
        // No failure opens anything.
        QVERIFY(urls.urls.isEmpty());
    }

    // Addresses of the answer that nothing takes: the failed look, and a log
    // of the scheme and host without the search words.
    void failedOpenLogsNoSearchWords_data()
    {
        QTest::addColumn<QJsonObject>("data");
        // The secret words appear in the query, in the path, and in the ticket parts.
        QTest::newRow("search") << intent(kHabitCategory, 1, 1, "", "https://answer.example.com/s?k=*", "secret words");
        QTest::newRow("words in the path")
            << intent(kHabitCategory, 1, 1, "", "https://answer.example.com/search/*", "secret words");
        QTest::newRow("tickets") << intent(23, 1, 1, "", "https://trains.example.com/q?from=*from*&to=*to*&date=*date*",
                                           "secret#,#words#,#today");
    }

    void failedOpenLogsNoSearchWords()
    {
        QFETCH(QJsonObject, data);
        answerWith(answer(data));
        UrlCatcher urls({"http"});
        CommandSession session;
        LogCapture log;
        speakAndWait(session);
        QCOMPARE(barCalls(session.view.actions()), kFailedLook + QStringList{"toHide"});
        const QUrl address(data.value("searchUrl").toString());
        // The log names only the excerpt of the scheme and host, exactly once.
        QCOMPARE(log.count("could not open " + TextUtils::logExcerpt(address.scheme() + "://" + address.host()).text), 1);
        QVERIFY2(!log.all().contains("secret") && !log.all().contains("words"), qPrintable(log.all()));
    }

    // The answer's addresses, 100,000 characters long: each line that names
    // them holds excerpts, however many it names.
    void longAddressesGiveBoundedLines_data()
    {
        QTest::addColumn<QJsonObject>("data");
        // The address is the host followed by 100,000 'p' characters.
        const QString path = "https://answer.example.com/" + QString(100000, QLatin1Char('p'));
        QTest::newRow("web site") << intent(kHabitCategory, 1, 0, path, path + "*", "words");
        QTest::newRow("search address") << intent(kHabitCategory, 1, 1, path, path + "*", "words");
    }

    void longAddressesGiveBoundedLines()
    {
        QFETCH(QJsonObject, data);
        answerWith(answer(data));
        UrlCatcher urls;
        CommandSession session;
        // With debug lines on, the lines that name the addresses are logged too.
        DebugLinesOn debugOn;
        LogCapture log;
        speakAndWait(session);
        // The long address still opens exactly once.
        QCOMPARE(urls.urls.size(), 1);
        // Lines that name the address give its length as "(N bytes)" in place of the full text.
        QVERIFY(log.count(QStringLiteral("(%1 bytes)").arg(data.value("website").toString().size())) > 0);
        // Every line stays below 1200 characters; the longest length is printed on failure.
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
    }

    void answerOfAnEarlierSessionDropped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("success") << answer(intent(kHabitCategory, 1, 0, "https://late.example.com/", "", ""));
        QTest::newRow("failure") << QByteArray("{\"code\":0,\"msg\":\"no\"}");
    }

    void answerOfAnEarlierSessionDropped()
    {
        QFETCH(QByteArray, body);
        FakeHttpServer::Route route;
        // Delivers the body in three pieces 150 ms apart, which leaves time to start the next
        // session before the answer completes.
        route.mode = FakeHttpServer::Mode::Slow;
        route.body = body;
        route.pieces = 3;
        route.intervalMs = 150;
        mRig->server.setRoute(kSemanticPath, route);
        UrlCatcher urls;
        CommandSession session;
        // A baseline from the shared log, which holds lines from earlier functions too.
        const int dropped = mLog->count("semantic answer of an earlier session dropped");

        speakCommand(*session.presenter, session.view, {kUtterance});
        // The new session starts only after the request has reached the server.
        QTRY_COMPARE(mRig->server.requests(kSemanticPath).size(), 1);
        // The next voice command starts before the answer is in.
        session.presenter->clearStatus();
        session.presenter->startVoiceCommand();
        session.view.clear();
        QTRY_COMPARE_WITH_TIMEOUT(mLog->count("semantic answer of an earlier session dropped"), dropped + 1, 10000);
        // The late answer, success or failure, makes no bar call and opens nothing.
        QCOMPARE(barCalls(session.view.actions()), QStringList{});
        QVERIFY(urls.urls.isEmpty());
    }
};

VELMORA_TEST(tst_VoiceIntents)
#include "tst_VoiceIntents.moc"
