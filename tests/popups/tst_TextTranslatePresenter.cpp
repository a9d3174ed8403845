/*
 * Drives a TextTranslatePresenter over a view that records its calls as strings, against a
 * loopback translation service whose server outlives every test. Each test starts from stored
 * language row 2, a fixed answer table and intervals cut to 100 ms. It then checks which view
 * calls, server requests, upload records and log lines follow. Requests and uploads are counted
 * through the server, timers by their object names under the presenter.
 */
#include "VelmoraTest.h"

#include "LogCapture.h"
#include "PopupTestSupport.h"
#include "RecordingTextTranslateView.h"
#include "popups/TextTranslatePresenter.h"

#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for each QTRY wait; passing cases return as soon as the condition holds.
constexpr int kWait = 10000;
// The server client posts each usable answer here; recorded() reads the source texts back from
// these bodies.
const QString kRecordPath = QStringLiteral("/DravikVelmoraV2Mac/textrecord/upload");

// Writes the row into stored user preferences, which the presenter reads.
void setTextTranslateLanguage(int row)
{
    popup_test::changePreferences([row](UserPreferences &p) { p.textTranslateLanguage = row; });
}
} // namespace

// The text translation presenter over a recording view, against the loopback
// translation service.
class tst_TextTranslatePresenter : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and kept across tests, so init must reset its mode and clear its
    // requests.
    std::unique_ptr<popup_test::TranslationService> mService;
    std::unique_ptr<RecordingTextTranslateView> mView;
    std::unique_ptr<TextTranslatePresenter> mPresenter;
    // The view calls made while the presenter was being constructed, kept before init clears the
    // list.
    QStringList mConstructionCalls;

    // Finds the presenter's QTimer child by its object name.
    QTimer *timer(const char *name) const { return mPresenter->findChild<QTimer *>(name); }
    int count(const QString &call) const { return mView->calls.count(call); }
    // The texts whose answer the server client has handled (it uploads each usable one).
    QStringList recorded() const
    {
        QStringList texts;
        // Texts come back in the order the server lists the uploads, which
        // supersededAnswer_isDropped relies on.
        for (const FakeHttpServer::Request &request : mService->server.requests(kRecordPath))
            texts << QJsonDocument::fromJson(request.body).object().value("src").toString();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode sends QStandardPaths locations to test directories, so preferences
        // written here stay apart from a user's own.
        QStandardPaths::setTestModeEnabled(true);
        mService = std::make_unique<popup_test::TranslationService>();
        QVERIFY(mService->start());
        // cleanup restores this same value after failure_marksTheRequestFinished lowers it.
        HttpManager::getInstance()->setTimeout(5000);
    }

    void cleanupTestCase()
    {
        // The presenter goes before the service it sends to.
        mPresenter.reset();
        mService.reset();
    }

    void init()
    {
        // Stored before the presenter is built, so construction reports row 2 and uploads carry
        // "yue".
        setTextTranslateLanguage(2);
        // Texts missing from this table are answered as "T(text)"; "nothing" gets an answer
        // without segments.
        mService->answers = {{"a\nb\nc", "x\ny\nz"}, {"error please", "error"}, {"nothing", ""}};
        mService->serve(FakeHttpServer::Mode::Normal);
        // Requests left by the previous test would otherwise be counted.
        mService->server.clearRequests();
        mView = std::make_unique<RecordingTextTranslateView>();
        mPresenter = std::make_unique<TextTranslatePresenter>(mView.get());
        // The first interval is the delay before a request goes out;
        // twoTextsWithinTheDelay_sendOneRequest widens it to 300 ms.
        mPresenter->setIntervals({100, 100, 100});
        mConstructionCalls = mView->calls;
        // Cleared so each test sees only the calls it causes.
        mView->calls.clear();
    }

    void cleanup()
    {
        HttpManager::getInstance()->setTimeout(5000);
        mPresenter.reset();
        mView.reset();
    }

    void construction_setsTheCombo()
    {
        // The window is hidden while it is built: the stored language reaches the
        // combo and nothing is translated.
        QCOMPARE(mConstructionCalls, QStringList{"setComboTextTranslateLanguage(2)"});
    }

    void answer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("one segment, no line end after it") << "good night" << "setTargetText(T(good night))";
        QTest::newRow("three segments on three lines") << "a\nb\nc" << "setTargetText(x\ny\nz)";
        QTest::newRow("error answer") << "error please" << "setTranslateStatus(2)";
        // Both the error answer and the empty answer end in status 2 rather than any target text.
        QTest::newRow("answer without segments") << "nothing" << "setTranslateStatus(2)";
    }

    void answer()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        mPresenter->translate(text);
        // The first call is also the only one: with no showRecHint, no translating hint comes
        // before the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!mView->calls.isEmpty(), kWait);
        QCOMPARE(mView->calls, QStringList{shown});
        QVERIFY(mPresenter->isTranslateFinish());
        QCOMPARE(mService->requestedTexts(), QStringList{text});
    }

    void twoTextsWithinTheDelay_sendOneRequest()
    {
        // A 300 ms delay lets three calls land inside it; only the last non-empty text is sent.
        mPresenter->setIntervals({300, 100, 100});
        mPresenter->translate("first");
        mPresenter->translate("second");
        mPresenter->translate(QString()); // an empty text changes nothing
        QTRY_COMPARE_WITH_TIMEOUT(mView->calls, QStringList{"setTargetText(T(second))"}, kWait);
        QCOMPARE(mService->requestedTexts(), QStringList{"second"});
    }

    void supersededAnswer_isDropped()
    {
        // The first answer comes slowly; a newer text goes out meanwhile and is
        // answered first. The older answer, arriving later, shows nothing.
        mService->serve(FakeHttpServer::Mode::Slow, 600);
        mPresenter->translate("old text");
        // Waits until the slow request has reached the server, so switching back to Normal mode
        // cannot speed it up.
        QTRY_COMPARE_WITH_TIMEOUT(mService->requests().size(), 1, kWait);
        mService->serve(FakeHttpServer::Mode::Normal);
        mPresenter->translate("new text");
        // Uploads of earlier cases may still arrive: only these two count.
        const auto ours = [this] {
            return recorded().filter(QRegularExpression("^(new|old) text$"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(ours().size(), 2, kWait);
        // Both answers were handled and uploaded, new first, yet only the newer one reached the
        // view.
        QCOMPARE(ours(), (QStringList{"new text", "old text"}));
        QCOMPARE(mView->calls.filter("setTargetText"), QStringList{"setTargetText(T(new text))"});
        QCOMPARE(count("setTranslateStatus(2)"), 0);
    }

    void failure_marksTheRequestFinished_data()
    {
        QTest::addColumn<int>("modeNumber");
        // Silent never answers, so the 200 ms time-out fires and then the request is cancelled;
        // Close drops the connection with no time-out.
        QTest::newRow("time-out, then the cancellation error") << int(FakeHttpServer::Mode::Silent);
        QTest::newRow("connection closed") << int(FakeHttpServer::Mode::Close);
    }

    void failure_marksTheRequestFinished()
    {
        QFETCH(int, modeNumber);
        const auto mode = FakeHttpServer::Mode(modeNumber);
        LogCapture log;
        HttpManager::getInstance()->setTimeout(200);
        mService->serve(mode);
        mPresenter->translate("lost");
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("百度翻译请求错误:")), 1, kWait);
        // The time-out line appears only in the Silent row.
        QCOMPARE(log.count(QStringLiteral("百度翻译请求超时!")), mode == FakeHttpServer::Mode::Silent ? 1 : 0);
        QCOMPARE(mView->calls, QStringList{"setTranslateStatus(2)"});
        QVERIFY(mPresenter->isTranslateFinish());

        // An empty selection shown afterwards: the hint delay passes without the
        // translating hint, which would stay for good.
        mPresenter->translate(QString());
        mPresenter->showRecHint();
        // The hint timer runs out after the empty text, and the view must get no status 1.
        QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerRecHint")->isActive(), kWait);
        QCOMPARE(mView->calls, QStringList{"setTranslateStatus(2)"});
    }

    void recHint_showsWhileTheAnswerIsOutstanding()
    {
        // With no answer ever coming, the hint is the only call the view gets.
        mService->serve(FakeHttpServer::Mode::Silent);
        mPresenter->translate("waiting");
        mPresenter->showRecHint();
        QTRY_COMPARE_WITH_TIMEOUT(mView->calls, QStringList{"setTranslateStatus(1)"}, kWait);
        // On a loaded machine the hint can come before the server has read the
        // request; read later, it would be answered and counted in the next test.
        QTRY_COMPARE_WITH_TIMEOUT(mService->requestedTexts(), QStringList{"waiting"}, kWait);
    }

    void edits_translateTheViewsTextAfterTheLastOne()
    {
        mView->source = "edited";
        mPresenter->toTranslate();
        // The second call restarts the wait, so one request goes out.
        mPresenter->toTranslate();
        QTRY_COMPARE_WITH_TIMEOUT(mView->calls, QStringList{"setTargetText(T(edited))"}, kWait);
        QCOMPARE(mService->requestedTexts(), QStringList{"edited"});

        // An emptied source box asks for nothing and ends the translating hint.
        mView->source.clear();
        mView->calls.clear();
        mPresenter->toTranslate();
        QTRY_VERIFY_WITH_TIMEOUT(!timer("mTimerToTranslate")->isActive(), kWait);
        QVERIFY(!timer("mTimerTranslate")->isActive());
        // Status 0 clears the hint, and neither timer is left running.
        QCOMPARE(mView->calls, QStringList{"setTranslateStatus(0)"});
    }

    void languageChange_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("window hidden: the combo only")
            << true << "shown" << QStringList{"setComboTextTranslateLanguage(9)"};
        QTest::newRow("window shown: translated again into the new language")
            << false << "shown"
            << QStringList{"setComboTextTranslateLanguage(9)", "setTranslateStatus(1)", "setTargetText(T(shown))"};
        QTest::newRow("window shown with an emptied source: no request, no translating hint")
            << false << "" << QStringList{"setComboTextTranslateLanguage(9)"};
    }

    void languageChange()
    {
        QFETCH(bool, hidden);
        QFETCH(QString, source);
        QFETCH(QStringList, calls);
        mView->hidden = hidden;
        mView->source = source;
        // A request goes out only when the window is shown and the source box holds text.
        const bool requested = !hidden && !source.isEmpty();
        mPresenter->onTextTranslateLanguageChange(9);
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().textTranslateLanguage, 9);
        // Row 9 takes away follow-speak support at once.
        QVERIFY(!mPresenter->isSupportFollowSpeak());
        if (requested)
            QTRY_COMPARE_WITH_TIMEOUT(mView->calls.size(), calls.size(), kWait);
        else
            QVERIFY(!timer("mTimerTranslate")->isActive());
        QCOMPARE(mView->calls, calls);
        QCOMPARE(mService->requests().size(), requested ? 1 : 0);
        // The new row 9 is sent to the server as "spa".
        if (requested)
            QCOMPARE(mService->requests().first().queryValue("to"),
                     QString("spa"));
    }

    void followSpeak_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("supported");
        QTest::newRow("simplified Chinese") << 0 << true;
        QTest::newRow("classical Chinese") << 5 << true;
        // Support is read from the stored row on each call, with no need to rebuild the presenter.
        QTest::newRow("Japanese") << 6 << false;
    }

    void followSpeak()
    {
        QFETCH(int, row);
        QFETCH(bool, supported);
        setTextTranslateLanguage(row);
        QCOMPARE(mPresenter->isSupportFollowSpeak(), supported);
    }

    void ipId_goesWithTheRequestsRecord()
    {
        // The id set here travels in the upload body's "ip" field.
        mPresenter->setCurrentIpId(41);
        mPresenter->translate("hello");
        QTRY_VERIFY_WITH_TIMEOUT(recorded().contains("hello"), kWait);
        // recorded() and requests() list the same uploads in the same order, so the index of
        // "hello" picks its body.
        const QJsonObject record =
            QJsonDocument::fromJson(mService->server.requests(kRecordPath).at(recorded().indexOf("hello")).body)
                .object();
        QCOMPARE(record.value("ip").toInt(), 41);
        QCOMPARE(record.value("to").toString(), QString("yue"));
    }

    void logs_carryNoText()
    {
        LogCapture log;
        mPresenter->translate("private words");
        QTRY_VERIFY_WITH_TIMEOUT(!mView->calls.isEmpty(), kWait);
        QVERIFY(!log.lines().join('\n').contains("private words"));
        // "private words" is 7 + 1 + 5 = 13 characters; only this length reaches the log.
        QCOMPARE(log.count("======text length: 13"), 1);
    }
};

VELMORA_TEST(tst_TextTranslatePresenter)
#include "tst_TextTranslatePresenter.moc"
