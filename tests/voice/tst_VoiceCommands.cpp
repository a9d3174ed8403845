/*
 * Drives InputPresenter through a CommandSession with no semantic parser in the loop. The
 * handleCommand tests pass recognized text straight to the presenter and check four things:
 * whether it consumed the text, the bar calls the recording view saw, the keys that were
 * synthesized, and whether the fixture calculator was launched. The pipeline tests feed final and
 * partial results through speakCommand and check the opened addresses, the keys, the translation
 * requests and the hide. One VoiceRig lives across all functions, and its fake server answers the
 * translation route. init restores the search host before each function, because
 * webSearchUnconfigured clears it.
 */
#include "VelmoraTest.h"

#include "CommandTestKit.h"
#include "LogCapture.h"
#include "app/ServiceConfig.h"
#include "voice/VoiceRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>


namespace {
// Set as the search host before every test function; searchAddress builds expected addresses from
// it.
const QString kSearchHost = QStringLiteral("search.test");

// The bar calls for a command that is taken but fails: empty content, style 1 and face 1.
const QStringList kFailedLook{"setContent()", "setVoiceSearchViewStyle(1)", "showFace(1)"};

// Comparisons are plain string equality, so this must match the presenter's address exactly. The
// words are percent-encoded after "wd=", so "open mail" becomes "open%20mail".
QString searchAddress(const QString &words)
{
    return "https://" + kSearchHost + "/s?wd=" + QString::fromLatin1(QUrl::toPercentEncoding(words));
}

// Translation answers by the text asked for: two lines, or an error answer.
QByteArray translationAnswer(const FakeHttpServer::Request &request)
{
    // Only "龙门" gets a translation. Every other text gets the error body, which drives the row
    // where the search falls back to the words as spoken.
    const QString q = request.queryValue("q");
    QJsonArray pairs;
    if (q == QStringLiteral("龙门")) {
        pairs.append(QJsonObject{{"src", "龙"}, {"dst", "龍"}});
        // Two result pairs give two lines, and the expected search address "龍\n門" shows the
        // presenter joins them with a newline.
        pairs.append(QJsonObject{{"src", "门"}, {"dst", "門"}});
    } else {
        return QByteArray("{\"error_code\":\"54003\",\"error_msg\":\"Invalid Access Limit\"}");
    }
    return QJsonDocument(QJsonObject{{"from", "zh"}, {"to", "cht"}, {"trans_result", pairs}}).toJson();
}
} // namespace

// Built-in commands, the user's command words and the web search: everything
// a voice command does without the semantic parser.
class tst_VoiceCommands : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase, so the fake server's recorded translation requests pile up
    // across rows; pipeline therefore compares a difference, not a total.
    std::unique_ptr<VoiceRig> mRig;
    // Holds the file and folder that the file and folder command words point to; the directory
    // goes away with the test object.
    QTemporaryDir mFiles;


private slots:
    void initTestCase()
    {
        mRig = std::make_unique<VoiceRig>();
        // The route checks the app id and secret, then hands the request to translationAnswer,
        // which looks only at the "q" query value.
        mRig->server.setRoute(VoiceRig::TranslatePath,
                              FakeHttpServer::translateRoute(VoiceRig::TranslateAppId, VoiceRig::TranslateSecret,
                                                             translationAnswer));
        // This keyType holds for every function here; the later functions change only the language
        // fields.
        VoiceRig::setPreferences([](UserPreferences &p) { p.keyType = 1; });

        QVERIFY(mFiles.isValid());
        // The file only needs to exist and stays empty; the '#' and '?' in its name must come out
        // percent-encoded in the expected file URL.
        QFile report(mFiles.filePath("a#b?.txt"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        // The space and '#' in the folder name test the same encoding for folders.
        QVERIFY(QDir().mkpath(mFiles.filePath("dir #2")));
    }

    void cleanupTestCase() { mRig.reset(); }

    void init()
    {
        // webSearchUnconfigured empties the host, so this reset keeps the other functions
        // independent of run order.
        ServiceConfig::getInstance().setValue(ServiceConfig::SearchHost, kSearchHost);
    }

    void handleCommand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CommandWord>>("words");
        QTest::addColumn<bool>("installed"); // a calculator among the desktop entries
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("launched");

        // Keys read as "kinds | codes", as the expected values show: "keys,keys | 51d 51u" is two
        // key events, code 51 down then up, and "+cmd" marks the modifier.
        const QList<CommandWord> none;
        QTest::newRow("desktop") << "桌面" << none << false << true << QStringList{"setContent(正在返回桌面...)"}
                                 << "showDesktop | 103d 103u" << false;
        QTest::newRow("back to the desktop") << "返回桌面" << none << false << true
                                             << QStringList{"setContent(正在返回桌面...)"}
                                             << "showDesktop | 103d 103u" << false;
        // Select-all sends only a key-down of code 0 with the modifier and no matching key-up.
        QTest::newRow("select all, key-down only") << "选择所有文字" << none << false << true
                                                   << QStringList{"setContent(正在全选...)"} << "shortcut | 0d+cmd"
                                                   << false;
        QTest::newRow("delete one character") << "删除所选文字" << none << false << true
                                              << QStringList{"setContent(正在删除...)"} << "keys,keys | 51d 51u"
                                              << false;
        QTest::newRow("delete the file, key-down only") << "删除文件" << none << false << true
                                                        << QStringList{"setContent(正在删除文件...)"}
                                                        << "deleteFile | 51d+cmd" << false;
        // Settings and manual commands change the view only and send no keys.
        QTest::newRow("device settings page") << "设置鼠标分辨率" << none << false << true
                                              << QStringList{"showMainView(3)"} << "" << false;
        QTest::newRow("manual") << "鼠标说明书" << none << false << true << QStringList{"showExplain"} << ""
                                << false;
        QTest::newRow("calculator") << "打开计算器" << none << true << true
                                    << QStringList{"setContent(正在打开打开计算器)"} << "" << true;
        QTest::newRow("calculator not installed") << "打开计算器" << none << false << true << kFailedLook << ""
                                                  << false;
        // This text is consumed even with the calculator installed, yet it gets the failed look
        // because nothing on this desktop answers it.
        QTest::newRow("no counterpart on this desktop") << "仪表盘" << none << true << true << kFailedLook << ""
                                                        << false;
        // Matching is exact on whitespace: one space is taken and fails, while two spaces are not
        // taken at all.
        QTest::newRow("FaceTime, one space") << "FaceTime 通话" << none << true << true << kFailedLook << ""
                                             << false;
        QTest::newRow("FaceTime, two spaces") << "FaceTime  通话" << none << true << false << QStringList{}
                                              << "" << false;
        QTest::newRow("calendar in lower case, no word") << "calendar" << none << true << false << QStringList{}
                                                         << "" << false;
        // A user command word matches regardless of case. Type 3 sends its codes, here 96 down
        // then up, with no bar call.
        QTest::newRow("calendar in lower case, to the command words")
            << "calendar" << QList<CommandWord>{commandWord("CALENDAR", 3, "F5", "96")} << true << true
            << QStringList{} << "keys,keys | 96d 96u" << false;
        // A one-character text is consumed with the failed look, even though a command word equals
        // it.
        QTest::newRow("one character") << "好" << QList<CommandWord>{commandWord("好", 3, "F5", "96")} << true
                                       << true << kFailedLook << "" << false;
        QTest::newRow("nothing left") << "" << none << true << true << kFailedLook << "" << false;
    }

    void handleCommand()
    {
        QFETCH(QString, text);
        QFETCH(QList<CommandWord>, words);
        QFETCH(bool, installed);
        QFETCH(bool, consumed);
        QFETCH(QStringList, bar);
        QFETCH(QString, keys);
        QFETCH(bool, launched);

        // The launch is seen through the marker file that the fixture entry creates when it runs.
        DesktopFixture desktop;
        if (installed)
            desktop.installTouchEntry("org.gnome.Calculator.desktop", "calculator");
        RecordedKeys recorded;
        UrlCatcher urls;
        CommandSession session;
        session.presenter->onGetUserCommandWord(words);
        // Clearing after loading the words leaves only the calls made by handleCommand for the
        // comparison.
        session.view.clear();

        QCOMPARE(session.presenter->handleCommand(text), consumed);
        QCOMPARE(barCalls(session.view.actions()), bar);
        QCOMPARE(recorded.take(), keys);
        // handleCommand opens no address in any row; only the desktop entry launches.
        QVERIFY(urls.urls.isEmpty());
        // The launch happens asynchronously, so its marker is waited for for up to 10 s.
        if (launched)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(desktop.marker("calculator")), 10000);
        else
            QVERIFY(!QFileInfo::exists(desktop.marker("calculator")));
    }

    void pipeline_data()
    {
        QTest::addColumn<int>("language");       // recognitionLanguage
        QTest::addColumn<int>("target");         // voiceTranslateTargetLanguage
        QTest::addColumn<QList<CommandWord>>("words");
        QTest::addColumn<QStringList>("finals");
        QTest::addColumn<QStringList>("partials");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("hidesAtOnce");   // else the delayed hide follows

        const QList<CommandWord> none;
        const QStringList nothing;
        // The file and folder paths contain '#', '?' and a space, which tests how the presenter
        // encodes them in file URLs.
        const QString report = mFiles.filePath("a#b?.txt");
        const QString folder = mFiles.filePath("dir #2");
        const CommandWord mail = commandWord("Open Mail", 0, "https://mail.example.com/inbox?folder=1");

        // A single character with no mark is too short: the message quotes it, and the bar hides
        // at once with no delayed hide.
        QTest::newRow("too short") << 0 << 0 << none << QStringList{"好"} << nothing
                                   << QStringList{"setContent(\"好\" : 内容太短啦！)", "toHide"} << nothing << ""
                                   << true;
        // With partial results only, the quoted content is empty.
        QTest::newRow("partials only") << 0 << 0 << none << nothing << QStringList{"打开"}
                                       << QStringList{"setContent(\"\" : 内容太短啦！)", "toHide"} << nothing
                                       << "" << true;
        // Adding the mark makes the text long enough to pass the length check. It then fails the
        // way a one-character command does.
        QTest::newRow("one character and a mark") << 0 << 0 << none << QStringList{"好。"} << nothing
                                                  << kFailedLook << nothing << "" << false;
        QTest::newRow("marks only") << 0 << 0 << none << QStringList{"。", "。"} << nothing << kFailedLook
                                    << nothing << "" << false;
        // Finals are joined before matching, and the trailing "！" does not stop select-all from
        // matching.
        QTest::newRow("built-in after its marks") << 0 << 0 << none << QStringList{"全选", "！"} << nothing
                                                  << QStringList{"setContent(正在全选...)"} << nothing
                                                  << "shortcut | 0d+cmd" << false;
        // "open mail." matches "Open Mail" despite the case difference and the period, and type 0
        // opens its address.
        QTest::newRow("keyword in another case") << 0 << 0 << QList<CommandWord>{mail} << QStringList{"open mail."}
                                                 << nothing << QStringList{"setContent(正在打开网站)"}
                                                 << QStringList{"https://mail.example.com/inbox?folder=1"} << ""
                                                 << false;
        // The stored word's trailing space stops it from matching. The words therefore go to the
        // web search instead of the command word's address.
        QTest::newRow("keyword with a trailing space")
            << 3 << 0 << QList<CommandWord>{commandWord("open mail ", 0, "https://mail.example.com/")}
            << QStringList{"open mail"} << nothing << nothing << QStringList{searchAddress("open mail")} << ""
            << false;
        // The type 5 word is passed over, and the type 0 word with the same text opens its
        // address.
        QTest::newRow("type 5 passed over")
            << 0 << 0
            << QList<CommandWord>{commandWord("报告", 5, "https://five.example.com/"),
                                  commandWord("报告", 0, "https://zero.example.com/")}
            << QStringList{"报告"} << nothing << QStringList{"setContent(正在打开网站)"}
            << QStringList{"https://zero.example.com/"} << "" << false;
        // Codes split on "#,#": "55#,#56#,#8" presses 55, 56, 8 and releases 8, 56, 55.
        QTest::newRow("shortcut: downs, then ups reversed")
            << 0 << 0 << QList<CommandWord>{commandWord("复制一行", 3, "Cmd+Shift+C", "55#,#56#,#8")}
            << QStringList{"复制一行"} << nothing << nothing << nothing << "keys,keys,keys,keys,keys,keys | 55d 56d 8d 8u 56u 55u"
            << false;
        // Empty codes send nothing and make no bar call.
        QTest::newRow("shortcut without codes") << 0 << 0 << QList<CommandWord>{commandWord("空的", 3, "", "")}
                                                << QStringList{"空的"} << nothing << nothing << nothing << ""
                                                << false;
        // Splitting "55#,#x#,##,#8#,#" gives 55, x, an empty part, 8 and another empty part. Only
        // 55 and 8 are sent.
        QTest::newRow("shortcut with empty and non-numeric parts")
            << 0 << 0 << QList<CommandWord>{commandWord("跳过", 3, "x", "55#,#x#,##,#8#,#")}
            << QStringList{"跳过"} << nothing << nothing << nothing << "keys,keys,keys,keys | 55d 8d 8u 55u" << false;
        QTest::newRow("file with # and ? in its path")
            << 0 << 0 << QList<CommandWord>{commandWord("打开报告", 1, report)} << QStringList{"打开报告"} << nothing
            << QStringList{"setContent(正在打开文件...)"}
            << QStringList{QUrl::fromLocalFile(report).toString(QUrl::FullyEncoded)} << "" << false;
        QTest::newRow("folder") << 0 << 0 << QList<CommandWord>{commandWord("打开目录", 2, folder)}
                                << QStringList{"打开目录"} << nothing << QStringList{"setContent(正在打开文件夹...)"}
                                << QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)} << ""
                                << false;
        // A file that does not exist gets the failed look and opens nothing.
        QTest::newRow("missing file") << 0 << 0
                                      << QList<CommandWord>{commandWord("打开报告", 1, mFiles.filePath("gone.txt"))}
                                      << QStringList{"打开报告"} << nothing << kFailedLook << nothing << "" << false;
        QTest::newRow("empty address") << 0 << 0 << QList<CommandWord>{commandWord("打开网站", 0, "")}
                                       << QStringList{"打开网站"} << nothing << kFailedLook << nothing << "" << false;
        // The catcher takes no address with this scheme, so opening fails and the failed look
        // follows.
        QTest::newRow("address the desktop refuses")
            << 0 << 0 << QList<CommandWord>{commandWord("打开网站", 0, "velmora-none://x")} << QStringList{"打开网站"}
            << nothing << kFailedLook << nothing << "" << false;
        // The finals are joined as they are, marks included, into "Tom & Jerry #1, 100%+more.";
        // the whole string is then percent-encoded.
        QTest::newRow("English search keeps its marks")
            << 3 << 0 << none << QStringList{"Tom & Jerry #1,", " 100%+more."} << nothing << nothing
            << QStringList{searchAddress("Tom & Jerry #1, 100%+more.")} << "" << false;
        // Target 1 sends one translation request, and the two returned lines replace the spoken
        // words in the search.
        QTest::newRow("traditional target converts the search")
            << 1 << 1 << none << QStringList{"龙门"} << nothing << nothing << QStringList{searchAddress("龍\n門")}
            << "" << false;
        // Target 3 also asks for a translation; the error answer leaves the search on the original
        // words.
        QTest::newRow("failed conversion searches the words as spoken")
            << 1 << 3 << none << QStringList{"龙门客栈"} << nothing << nothing
            << QStringList{searchAddress("龙门客栈")} << "" << false;
        // Target 2 sends no translation request.
        QTest::newRow("no traditional target, no conversion")
            << 2 << 2 << none << QStringList{"龙门"} << nothing << nothing << QStringList{searchAddress("龙门")}
            << "" << false;
    }

    void pipeline()
    {
        QFETCH(int, language);
        QFETCH(int, target);
        QFETCH(QList<CommandWord>, words);
        QFETCH(QStringList, finals);
        QFETCH(QStringList, partials);
        QFETCH(QStringList, bar);
        QFETCH(QStringList, opened);
        QFETCH(QString, keys);
        QFETCH(bool, hidesAtOnce);

        // Recognition and translation source get the same value for each row.
        VoiceRig::setPreferences([&](UserPreferences &p) {
            p.recognitionLanguage = language;
            p.voiceTranslateSourceLanguage = language;
            p.voiceTranslateTargetLanguage = target;
        });
        DesktopFixture desktop;
        RecordedKeys recorded;
        UrlCatcher urls;
        CommandSession session;
        // The delayed hide waits for the test: a search into a traditional
        // target waits for the conversion's answer, and the bar is checked
        // after it but before the hide.
        InputPresenter::Intervals intervals;
        // One hour is long enough that the hide never fires by itself; the test fires the timer by
        // hand once the bar has been checked.
        intervals.delayHideCommand = 3600 * 1000;
        session.presenter->setIntervals(intervals);
        session.presenter->onGetUserCommandWord(words);
        // The rig is shared across rows, so this baseline lets the later check count only this
        // row's requests.
        const int translations = mRig->server.requests(VoiceRig::TranslatePath).size();

        speakCommand(*session.presenter, session.view, finals, partials);
        // Waits for the open, which may follow a translation round trip. The later repeats of this
        // comparison check that no second address is opened afterwards.
        QTRY_COMPARE(urls.addresses(), opened);
        QCOMPARE(barCalls(session.view.actions()), bar);
        QCOMPARE(urls.addresses(), opened);
        QCOMPARE(recorded.take(), keys);
        // Only a traditional target asks the translation service.
        QCOMPARE(mRig->server.requests(VoiceRig::TranslatePath).size() - translations, target == 1 || target == 3 ? 1 : 0);
        if (!hidesAtOnce) {
            // Fires the presenter's delayed-hide timer by its object name, after which exactly one
            // toHide must follow.
            QVERIFY(VoiceRig::fire(session.presenter.get(), "mTimerDelayHide"));
            QTRY_COMPARE(session.view.actions().filter("toHide").size(), 1);
        }
        QCOMPARE(urls.addresses(), opened);
    }

    // Nothing takes the search page: the failed look, and a log without the words.
    void failedWebSearchLogsNoWords()
    {
        // Given only "http", the catcher leaves the https search address untaken, which leads to
        // the failed look.
        VoiceRig::setPreferences([](UserPreferences &p) { p.recognitionLanguage = 3; p.voiceTranslateTargetLanguage = 0; });
        UrlCatcher urls({"http"});
        CommandSession session;
        LogCapture log;
        speakCommand(*session.presenter, session.view, {"secret plans today"});
        QCOMPARE(barCalls(session.view.actions()), kFailedLook);
        // The failure is logged exactly once, naming only the scheme and the host.
        QCOMPARE(log.count("could not open \"https://" + kSearchHost + "\""), 1);
        // Neither the spoken words nor the query parameter may appear anywhere in the log; the
        // whole log is printed if they do.
        QVERIFY2(!log.all().contains("secret") && !log.all().contains("wd="), qPrintable(log.all()));
        QTRY_COMPARE(session.view.actions().filter("toHide").size(), 1);
    }

    void webSearchUnconfigured()
    {
        // With an empty search host no search address is built. init puts the host back for the
        // functions that follow.
        ServiceConfig::getInstance().setValue(ServiceConfig::SearchHost, QString());
        VoiceRig::setPreferences([](UserPreferences &p) { p.recognitionLanguage = 3; p.voiceTranslateTargetLanguage = 0; });
        UrlCatcher urls;
        CommandSession session;
        speakCommand(*session.presenter, session.view, {"weather today"});
        QCOMPARE(barCalls(session.view.actions()), kFailedLook);
        QVERIFY(urls.urls.isEmpty());
        QTRY_COMPARE(session.view.actions().filter("toHide").size(), 1);
    }
};

VELMORA_TEST(tst_VoiceCommands)
#include "tst_VoiceCommands.moc"
