#include "VelmoraTest.h"

#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "MakerServer.h"
#include "PluggedMouse.h"
#include "PresenterFixture.h"
#include "http/RequestCounter.h"
#include "mouse/HotPlugWatch.h"

#include "app/TextUtils.h"
#include "mainwindow/ServerSequence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using PresenterFixture::Presenter;

// The server request sequence and its answers: version pages and notes, retries
// of failed steps (later and later while no server answers), no request without
// a configured server, the picture cache, and a sequence timer that stops when
// it has nothing to send.
class tst_PresenterServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        PresenterFixture::resetPreferences();
    }

    void cacheNames_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("file");
        QTest::newRow("last path component") << "pics/home.png" << "aG9tZS5wbmc=";
        QTest::newRow("a slash in the Base64 text") << "???" << "Pz8_";
        QTest::newRow("a plus stays") << "~~~" << "fn5+";
        QTest::newRow("Chinese and a blank") << QStringLiteral("图片/首页 图.png") << "6aaW6aG1IOWbvi5wbmc=";
        // No cache file: ""
        QTest::newRow("no file name") << "pics/" << "";
        QTest::newRow("parent folder") << "pics/.." << "";
        QTest::newRow("a control character") << "home\n.png" << "";
        QTest::newRow("longer than a file system takes") << QString(200, QLatin1Char('p')) << "";
    }

    void cacheNames()
    {
        QFETCH(QString, image);
        QFETCH(QString, file);
        QCOMPARE(MainWindowPresenter::imageCachePath(image),
                 file.isEmpty() ? QString()
                                : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" + file);
    }

    // check: "startup", "manual" or "periodic"
    void versionAnswers_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("hints");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QVariantList>("pages");

        const QVariantList none;
        const QVariantList newer{1};
        QTest::newRow("start-up: newer") << "startup" << "2.9.0.0" << true << true << newer;
        QTest::newRow("start-up: same") << "startup" << "2.8.1.0" << true << true << none;
        QTest::newRow("start-up: empty counts as newer") << "startup" << "" << true << true << newer;
        QTest::newRow("start-up: hints off") << "startup" << "2.9.0.0" << false << true << none;
        QTest::newRow("manual: newer") << "manual" << "2.9.0.0" << true << true << newer;
        QTest::newRow("manual: same shows page 0") << "manual" << "2.8.1.0" << true << true << QVariantList{0};
        QTest::newRow("manual: hints off") << "manual" << "2.9.0.0" << false << true << none;
        // A newer version reaches the update dialog's record too, so "update now" fetches it.
        QTest::newRow("periodic: newer") << "periodic" << "2.9.0.0" << true << true << newer;
        QTest::newRow("periodic: empty is ignored") << "periodic" << "" << true << false << none;
        QTest::newRow("periodic: same") << "periodic" << "2.8.1.0" << true << false << none;
    }

    void versionAnswers()
    {
        QFETCH(QString, check);
        QFETCH(QString, version);
        QFETCH(bool, hints);
        QFETCH(bool, emitted);
        QFETCH(QVariantList, pages);
        PresenterFixture::setPreferences([&](UserPreferences &p) { p.checkUpdate = hints ? 1 : 0; });
        MakerServer server;
        server.answerVersion(check == "startup" ? version : QStringLiteral("2.8.1.0"), "修复#新增");
        Presenter p;
        QSignalSpy versions(p.presenter.get(), &MainWindowPresenter::signalAppVersion);
        QTRY_COMPARE_WITH_TIMEOUT(server.count("version/appVersion"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 1, 10000);
        if (check != "startup") {
            server.answerVersion(version, "修复#新增");
            p.view.clear();
            versions.clear();
            if (check == "manual")
                p->checkNewestAppVersion();
            else
                p->onCheckVersion();
            QTRY_COMPARE_WITH_TIMEOUT(server.count("version/appVersion"), 2, 10000);
            // The periodic check's answer emits only for a newer version: wait for what it
            // shows, or for the manual check's signal, then for the event loop to pass once more.
            if (check == "manual")
                QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 1, 10000);
            else if (!pages.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(p.view.count("setUpdateView") > 0, 10000);
            else
                QTest::qWait(200);
        }
        QCOMPARE(versions.count(), emitted ? 1 : 0);
        QCOMPARE(p.view.values("setUpdateView"), pages);
        const QVariantList notes = p.view.values("setDiscoverNewestVersionInfo");
        QCOMPARE(notes.size(), pages == QVariantList{1} ? 1 : 0);
        if (!notes.isEmpty())
            QCOMPARE(notes.first().toString(), QStringLiteral("发现新版本:%1\r\n修复\r\n新增").arg(version));
    }

    void failedStepIsSentAgain()
    {
        MakerServer server;
        server.http.setRoute(MakerServer::path("deviceInfo/query"), 200, MakerServer::failed());
        Presenter p;
        QTRY_VERIFY_WITH_TIMEOUT(server.count("deviceInfo/query") >= 3, 10000);
        QCOMPARE(server.count("version/appVersion"), 1);
        server.answerDeviceList({MakerServer::model("248a", "8266", "0A1B2C")});
        QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
        QCOMPARE(p->getDeviceInfoList().first().customerCode, QStringLiteral("0A1B2C"));
    }

    void openDelayAnswerReplacesTheStoredOne()
    {
        PresenterFixture::setPreferences([](UserPreferences &p) { p.delayOpenDeviceTime = 250; });
        MakerServer server;
        server.http.setRoute(MakerServer::path("deviceOpenTime/query"), 200, MakerServer::failed());
        Presenter p;
        // Failed: the stored delay stands in; the sequence keeps asking.
        QTRY_COMPARE_WITH_TIMEOUT(p.timer("mDelayOpenDeviceTimer")->interval(), 250, 10000);
        server.answerOpenDelay(700);
        QTRY_COMPARE_WITH_TIMEOUT(p.timer("mDelayOpenDeviceTimer")->interval(), 700, 10000);
    }

    // A step that times out is sent again, each time twice as late as the
    // time before: the cancellation error that follows a time-out is no
    // failure of its own.
    void timedOutStartStepIsSentAgain()
    {
        MakerServer server;
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        server.http.setRoute(MakerServer::path("version/appVersion"), silent);
        auto iv = PresenterFixture::testIntervals();
        iv.serverTimeoutMs = 300;
        Presenter p(iv);
        // The sequence's wait before each version request the server sees.
        QList<int> waits;
        connect(&server.http, &FakeHttpServer::requestReceived, this, [&p, &waits](const FakeHttpServer::Request &r) {
            if (r.path == MakerServer::path("version/appVersion"))
                waits << p.timer("mHttpControllerTimer")->interval();
        });
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 4, 10000);
        disconnect(&server.http, &FakeHttpServer::requestReceived, this, nullptr);
        const int pace = iv.serverSequenceMs;
        QCOMPARE(waits.mid(0, 4), (QList<int>{pace, pace, 2 * pace, 4 * pace}));
        QCOMPARE(server.count("deviceInfo/query"), 0);
        server.answerVersion("2.8.1.0");
        QTRY_VERIFY_WITH_TIMEOUT(server.count("deviceInfo/query") >= 1, 10000);
    }

    // A server that is down is asked less and less often; once it is back, the
    // next request is answered and the sequence goes on at its own pace.
    void serverDownThenBack()
    {
        MakerServer server;
        const quint16 port = server.http.port();
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, RequestCounter::anyAddressUrl(port));
        server.http.close();
        RequestCounter counter;
        auto iv = PresenterFixture::testIntervals();
        iv.serverSequenceMs = MainWindowPresenter::Intervals().serverSequenceMs;
        QElapsedTimer down;
        down.start();
        Presenter p(iv);
        // Retries are counted at all (the counter sees them)...
        QTRY_VERIFY_WITH_TIMEOUT(counter.count(MakerServer::path(QString())) >= 3, 10000);
        // ...and stay few over the whole time the server is down.
        const qint64 window = 10000;
        if (down.elapsed() < window)
            QTest::qWait(int(window - down.elapsed()));
        QVERIFY2(counter.count(MakerServer::path(QString())) < 10, qPrintable(counter.paths().join(' ')));

        QVERIFY(server.http.listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(server.count("deviceInfo/query") >= 1, 20000);
        // The first request the server saw was answered: the sequence went on from it.
        QCOMPARE(server.calls().first(), QStringLiteral("version/appVersion"));
        QCOMPARE(server.count("version/appVersion"), 1);
        QCOMPARE(server.count("deviceInfo/query"), 1);
    }

    // A retry put off while the server was down is not waited for once the server
    // gives a good answer; an HTTP error puts it off further.
    void answerEndsTheLongerWait_data()
    {
        QTest::addColumn<bool>("httpError");
        QTest::newRow("version answered") << false;
        QTest::newRow("HTTP error") << true;
    }

    void answerEndsTheLongerWait()
    {
        QFETCH(bool, httpError);
        MakerServer server;
        const quint16 port = server.http.port();
        server.http.close();
        const auto iv = PresenterFixture::testIntervals();
        const int longWait = 32 * iv.serverSequenceMs;
        Presenter p(iv);
        QTimer *sequence = p.timer("mHttpControllerTimer");
        QTRY_VERIFY_WITH_TIMEOUT(sequence->isActive() && sequence->interval() >= longWait, 20000);

        QVERIFY(server.http.listen(port));
        if (httpError)
            server.http.setRoute(MakerServer::path("version/appVersion"), 500, QByteArray("down for maintenance"));
        QSignalSpy answered(p.presenter.get(), &MainWindowPresenter::signalAppVersion);
        QSignalSpy failed(p.presenter.get(), &MainWindowPresenter::signalAppVersionFailed);
        p->checkNewestAppVersion();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count() + failed.count(), 1, 10000);
        QCOMPARE(failed.count(), httpError ? 1 : 0);
        if (httpError) {
            QVERIFY2(sequence->isActive() && sequence->interval() > longWait,
                     qPrintable(QString::number(sequence->interval())));
            return;
        }
        // The sequence goes on at its usual pace (or has sent its next step already).
        QVERIFY2(!sequence->isActive() || sequence->interval() == iv.serverSequenceMs,
                 qPrintable(QString::number(sequence->interval())));
        QTRY_COMPARE_WITH_TIMEOUT(server.count("deviceInfo/query"), 1, 10000);
    }

    // A server in trouble answers at once, again and again: with garbage, a
    // refusal or an error status (a maintenance page, a proxy's error page).
    // Such a step is asked later and later, as when no server answers: fewer
    // than 10 requests in 10 s (in the shortened intervals, the same share of
    // time). A good answer brings the usual pace back.
    void unusableAnswersAreAskedLaterAndLater_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("good");
        QTest::addColumn<QString>("next"); // the call the sequence goes on with; empty: none

        QTest::newRow("device-open delay not JSON")
            << "deviceOpenTime/query" << 200 << QByteArray("{") << MakerServer::ok(QJsonObject{{"id", 2}, {"time", 0}})
            << "device/register";
        QTest::newRow("application list not JSON")
            << "directui/queryAll" << 200 << QByteArray("<html>maintenance</html>")
            << MakerServer::ok(QJsonArray{QJsonObject{{"id", 1}, {"softwareName", "Editor"}}}) << "";
        QTest::newRow("registration refused") << "device/register" << 200 << MakerServer::failed()
                                              << MakerServer::ok(QJsonObject{{"id", 77}}) << "directui/queryAll";
        QTest::newRow("version: 503") << "version/appVersion" << 503 << QByteArray("down for maintenance")
                                      << MakerServer::ok(QJsonObject{{"id", 3}, {"version", "2.8.1.0"}})
                                      << "deviceInfo/query";
    }

    void unusableAnswersAreAskedLaterAndLater()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, good);
        QFETCH(QString, next);
        MakerServer server;
        server.http.setRoute(MakerServer::path(call), status, body);
        const auto iv = PresenterFixture::testIntervals();
        // 10 s at the usual 100 ms pace.
        const int window = 10000 * iv.serverSequenceMs / MainWindowPresenter::Intervals().serverSequenceMs;
        Presenter p(iv);
        QSignalSpy applications(p.presenter.get(), &MainWindowPresenter::signalDirectUIsToInput);
        p->findChild<ServerSequence *>()->onDeviceReady();

        QTRY_VERIFY_WITH_TIMEOUT(server.count(call) >= 1, 10000);
        QTest::qWait(window);
        QVERIFY2(server.count(call) < 10, qPrintable(QString::number(server.count(call))));

        const int before = server.count(call);
        server.http.setRoute(MakerServer::path(call), 200, good);
        QTRY_VERIFY_WITH_TIMEOUT(server.count(call) > before, 20000);
        if (next.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(applications.count(), 1, 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(server.count(next), 1, 10000);
        QCOMPARE(server.count(call), before + 1);
        QCOMPARE(p.timer("mHttpControllerTimer")->interval(), iv.serverSequenceMs);
    }

    // Without an address of the maker's server nothing is sent, and that is said once.
    void unconfiguredServerIsNotAsked()
    {
        ServiceConfig::getInstance().reload();
        QVERIFY(!ServiceConfig::getInstance().isConfigured(ServiceConfig::ServerUrl));
        RequestCounter counter;
        LogCapture log;
        {
            Presenter p;
            QTest::qWait(1000);
            p->checkNewestAppVersion();
            p->onCheckVersion();
            QTest::qWait(200);
            QVERIFY(!p.timer("mHttpControllerTimer")->isActive());
        }
        QCOMPARE(counter.count(), 0);
        QCOMPARE(log.lines().filter("Server is not configured").size(), 1);
    }

    // Nothing to send, nothing ticking: waiting for an answer or for the device,
    // and without a server address.
    void sequenceTimerStopsWhenIdle_data()
    {
        QTest::addColumn<QString>("waitingFor");
        QTest::newRow("an answer") << "answer";
        QTest::newRow("the device") << "device";
    }

    void sequenceTimerStopsWhenIdle()
    {
        QFETCH(QString, waitingFor);
        MakerServer server;
        if (waitingFor == "answer") {
            FakeHttpServer::Route silent;
            silent.mode = FakeHttpServer::Mode::Silent;
            server.http.setRoute(MakerServer::path("deviceInfo/query"), silent);
        }
        Presenter p;
        if (waitingFor == "answer")
            QTRY_COMPARE_WITH_TIMEOUT(server.count("deviceInfo/query"), 1, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(server.count("deviceOpenTime/query") >= 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.timer("mHttpControllerTimer")->isActive(), 10000);
        QTest::qWait(300);
        QVERIFY(!p.timer("mHttpControllerTimer")->isActive());
        QCOMPARE(server.count("deviceInfo/query"), 1);
    }

    void pictures()
    {
        // The data folder is made when missing.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        PresenterFixture::resetPreferences();
        MakerServer server;
        QJsonObject model = MakerServer::model("248a", "8266", "0A1B2C");
        model["homeImage"] = "pics/home.png";
        model["navImage"] = "???";
        model["explainImage"] = "";
        server.answerDeviceList({model});
        server.http.setRoute(MakerServer::path("deviceInfo/download"), FakeHttpServer::Route{
            200, QByteArray(), "image/png", FakeHttpServer::Mode::Normal, 4, 20,
            [](const FakeHttpServer::Request &request) {
                FakeHttpServer::Route route;
                route.body = "picture of " + request.queryValue("image").toUtf8();
                route.contentType = "image/png";
                return route;
            }});
        {
            Presenter p;
            QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
            p->onDeviceModule(1, 1, 0, 0, "0A1B2C", 0);
            const QString home = MainWindowPresenter::imageCachePath("pics/home.png");
            const QString nav = MainWindowPresenter::imageCachePath("???");
            QTRY_COMPARE_WITH_TIMEOUT(p.view.values("setHomeImage"), QVariantList{home}, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(p.view.values("setNavImage"), QVariantList{nav}, 10000);
            QCOMPARE(p.view.count("setExplainImage"), 0);
            QFile file(nav);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("picture of ???"));
            QCOMPARE(server.count("deviceInfo/download"), 2);
        }
        {
            // Cached: no request, the file at once.
            Presenter p;
            QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
            p->onDeviceModule(1, 1, 0, 0, "0A1B2C", 0);
            QCOMPARE(p.view.values("setHomeImage"), QVariantList{MainWindowPresenter::imageCachePath("pics/home.png")});
            QCOMPARE(server.count("deviceInfo/download"), 2);
        }
        {
            // A model without a home picture shows the built-in one.
            model["homeImage"] = "";
            server.answerDeviceList({model});
            Presenter p;
            QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
            p->onDeviceModule(1, 1, 0, 0, "0A1B2C", 0);
            QCOMPARE(p.view.count("setDefaultHomeImage"), 1);
        }
    }

    // A home picture name that cannot name a file is refused with one short
    // line: nothing is fetched or stored, and the built-in picture shows.
    void pictureNameThatCannotBeAFile_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("100,000 characters") << QString(100000, QLatin1Char('p')) + ".png";
        QTest::newRow("a folder") << "pics/";
    }

    void pictureNameThatCannotBeAFile()
    {
        QFETCH(QString, image);
        MakerServer server;
        QJsonObject model = MakerServer::model("248a", "8266", "0A1B2C");
        model["homeImage"] = image;
        server.answerDeviceList({model});
        Presenter p;
        QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
        LogCapture log;
        p->onDeviceModule(1, 1, 0, 0, "0A1B2C", 0);
        QCOMPARE(p.view.count("setDefaultHomeImage"), 1);
        QCOMPARE(p.view.count("setHomeImage"), 0);
        QCOMPARE(log.lines(QtWarningMsg).size(), 1);
        QCOMPARE(log.count("picture name refused"), 1);
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
        QTest::qWait(200);
        QCOMPARE(server.count("deviceInfo/download"), 0);
    }

    // Texts of the server's answers, 100,000 characters long: the log holds an
    // excerpt of each with its length, never the whole text, and a line stays
    // short however many such texts it names and however they are escaped.
    void serverTextsAreLoggedAsExcerpts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QChar>("fill");
        for (const char *field : {"version", "vid and pid", "customer code", "home picture", "ip address", "ip upload",
                                  "flash ids"})
            QTest::newRow(field) << field << QChar('7');
        // Each written as six characters (\u0001).
        for (const char *field : {"version", "home picture", "flash ids"})
            QTest::newRow(qPrintable(QStringLiteral("%1, control characters").arg(field))) << field << QChar(1);
    }

    void serverTextsAreLoggedAsExcerpts()
    {
        QFETCH(QString, field);
        QFETCH(QChar, fill);
        const QString huge(100000, fill);
        const QString code = field == "customer code" ? huge : QStringLiteral("0A1B2C");
        QJsonObject model = field == "vid and pid" ? MakerServer::model(huge, huge, code)
                                                   : MakerServer::model("248A", "8266", code);
        if (field == "home picture")
            model["homeImage"] = huge;
        MakerServer server;
        server.answerDeviceList({model});
        server.http.setRoute(MakerServer::path("device/register"), 200,
                             MakerServer::ok(QJsonObject{{"id", 77}, {"dongleFlashID", huge}, {"remoteFlashID", huge}}));
        server.http.setRoute(MakerServer::path("server/ipAddress"), 200, huge.toUtf8());
        server.http.setRoute(MakerServer::path("ipinfo/upload"), 200, MakerServer::ok(QJsonObject{{"id", 5}, {"ip", huge}}));
        Presenter p;
        QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 1, 10000);
        // Checked whatever the logging rules say.
        DebugLinesOn debugOn;
        LogCapture log;

        if (field == "version") {
            server.answerVersion(huge);
            p->checkNewestAppVersion();
        } else if (field == "flash ids") {
            p->onDeviceRemoteFlashID(QStringLiteral("0102030405060708"));
            p->registerDevice();
        } else if (field == "ip address") {
            p->getIpAddress();
        } else if (field == "ip upload") {
            p->uploadIpInfo();
        } else {
            p->onDeviceModule(1, 1, 0, 0, code, 0);
            if (field == "vid and pid")
                p->deviceOut(0x248A, 0x8266);
        }
        const QString excerpt = QStringLiteral("(100000 bytes)");
        QTRY_VERIFY_WITH_TIMEOUT(log.count(excerpt) > 0, 10000);
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
    }

    void moduleAnswerMatchesAModel()
    {
        MakerServer server;
        QJsonObject model = MakerServer::model("248A", "8266", "0A1B2C");
        model["isIFlySpeech"] = 1;
        server.answerDeviceList({MakerServer::model("1234", "5678", "FFFFFF"), model});
        Presenter p;
        QTRY_COMPARE_WITH_TIMEOUT(p->getDeviceInfoList().size(), 2, 10000);
        QSignalSpy matched(p.presenter.get(), &MainWindowPresenter::signalGetDeviceInfo);
        QSignalSpy broadcast(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange);

        // No model of that customer code: only the key type is kept.
        p->onDeviceModule(1, 0, 1, 1, "000000", 0);
        QCOMPARE(matched.count(), 0);
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().keyType, 1);
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().savePid, 0);
        QCOMPARE(p.view.values("setSignalClickModeEnable"), QVariantList{false});
        // The same answer again (an unmatched mouse answers on every tick): nothing stored or broadcast.
        const int broadcasts = broadcast.count();
        p->onDeviceModule(1, 0, 1, 1, "000000", 0);
        QCOMPARE(broadcast.count(), broadcasts);

        p->onDeviceModule(1, 0, 1, 0, "0A1B2C", 0);
        QCOMPARE(matched.count(), 1);
        const UserPreferences stored = PreferencesUtils::getInstance()->getUserPreferences();
        QCOMPARE(stored.saveVid, 0x248A);
        QCOMPARE(stored.savePid, 0x8266);
        QCOMPARE(stored.saveCustomerCode, QStringLiteral("0A1B2C"));
        QCOMPARE(stored.saveCustomerName, QStringLiteral("Velmora V2"));
        QVERIFY(broadcast.last().first().value<UserPreferences>().useIFlySpeech);
        QCOMPARE(p.view.values("showLamplightModule").last(), QVariant(1));
        QCOMPARE(p.view.values("setCheckShakeOnOffEnabled").last(), QVariant(false));
        QCOMPARE(p.view.values("setCheckSoundEffectOnOffEnabled").last(), QVariant(true));
        QCOMPARE(p.view.values("setExplain").last(), QVariant(true));
    }

    // A registration that times out is sent again, once; then the sequence ends
    // with the application list and its timer stops.
    void registrationIsSentAgainAfterATimeOut()
    {
        std::unique_ptr<SimulatedMouse> mouse = PluggedMouse::plugIn();
        MakerServer server;
        server.answerDeviceList({MakerServer::model("248a", "8266", "0A1B2C")});
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        server.http.setRoute(MakerServer::path("device/register"), silent);
        // The first registration gets no answer; later ones are answered.
        connect(&server.http, &FakeHttpServer::requestReceived, this, [&server](const FakeHttpServer::Request &r) {
            if (r.path == MakerServer::path("device/register"))
                QTimer::singleShot(0, &server.http, [&server] {
                    server.http.setRoute(MakerServer::path("device/register"), 200,
                                         MakerServer::ok(QJsonObject{{"id", 77}}));
                });
        });
        auto iv = PresenterFixture::testIntervals();
        iv.serverTimeoutMs = 500;
        {
            Presenter p(iv);
            QSignalSpy applications(p.presenter.get(), &MainWindowPresenter::signalDirectUIsToInput);
            QTRY_COMPARE_WITH_TIMEOUT(applications.count(), 1, 20000);
            QCOMPARE(server.count("device/register"), 2);
            QTRY_VERIFY_WITH_TIMEOUT(!p.timer("mHttpControllerTimer")->isActive(), 10000);
            QTest::qWait(1000);
            QCOMPARE(server.count("device/register"), 2);
            QCOMPARE(server.count("directui/queryAll"), 1);
            QVERIFY(!p.timer("mHttpControllerTimer")->isActive());
        }
        DeviceManager::getInstance()->close();
        // The hot-plug watcher logs the unplug on its own thread: the case ends
        // once it has reported it, not while it may still be writing.
        QVERIFY(HotPlugWatch::unplug(*mouse));
    }
};

VELMORA_TEST(tst_PresenterServer)
#include "tst_PresenterServer.moc"
