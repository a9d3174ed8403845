/*
 * Drives both popup presenters, the caret-following one and the fixed one, against recording views
 * that log each call made to them as a string. A fake translation service, started once for the
 * whole run, answers their requests. Twin builds one presenter over its view, chosen by a row's
 * twin column, and addTwins turns one data row into a "caret" row and a "fixed" row, so most cases
 * run on both. init shortens the translation delay, resets the preferences and clears the recorded
 * requests and typed text. Each check reads the view's calls, the service's requests, the typed
 * output, or timers found by object name.
 */
#include "VelmoraTest.h"

#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "PopupTestSupport.h"
#include "RecordingPopupView.h"
#include "popups/FocusFollowPresenter.h"
#include "popups/NoFocusFollowPresenter.h"

#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace popup_test;

namespace {

// One presenter of either twin over its recording view.
struct Twin
{
    // The constructor sets exactly one of the two views. calls, setHidden, hidden and state choose
    // between them by testing caretView.
    std::unique_ptr<RecordingPopupView<FocusFollowView>> caretView;
    std::unique_ptr<RecordingPopupView<NoFocusFollowView>> fixedView;
    // Declared after the views, so it is destroyed before them, since members go in reverse order.
    // The presenter therefore never outlives the view it was given.
    std::unique_ptr<PopupPresenter> presenter;
    // Non-owning alias to the presenter, used for the caret-only calls. It stays null for the
    // fixed twin.
    FocusFollowPresenter *caret = nullptr;

    // Any name other than "caret" builds the fixed twin.
    explicit Twin(const QString &which)
    {
        if (which == "caret") {
            caretView.reset(new RecordingPopupView<FocusFollowView>);
            caret = new FocusFollowPresenter(caretView.get());
            presenter.reset(caret);
        } else {
            fixedView.reset(new RecordingPopupView<NoFocusFollowView>);
            presenter.reset(new NoFocusFollowPresenter(fixedView.get()));
        }
    }
    QStringList &calls() { return caretView ? caretView->calls : fixedView->calls; }
    // Returns the calls logged since the last take and empties the log, so each check sees only
    // what followed the previous one.
    QStringList take()
    {
        const QStringList taken = calls();
        calls().clear();
        return taken;
    }
    // What the presenter did to its view, without the meter ticks.
    QStringList viewCalls()
    {
        QStringList kept;
        for (const QString &call : take()) {
            // The number of these entries depends on timing: the level timer fires every 40 ms
            // while the view shows.
            if (call != "onUpdateVolume")
                kept << call;
        }
        return kept;
    }
    void setHidden(bool hidden)
    {
        if (caretView)
            caretView->hidden = hidden;
        else
            fixedView->hidden = hidden;
    }
    bool hidden() const { return caretView ? caretView->hidden : fixedView->hidden; }
    // The popup's state as the hide rule reads it.
    PopupHideState &state() { return caretView ? caretView->state : fixedView->state; }
    // As the popups do: their toHide and toWaitingHide are their presenter's hideView and waitingHide.
    void forwardToPresenter()
    {
        // The lambdas hold a raw pointer, which stays valid only while this Twin owns the
        // presenter.
        PopupPresenter *p = presenter.get();
        (caretView ? caretView->hide : fixedView->hide) = [p] { p->hideView(); };
        (caretView ? caretView->waitingHide : fixedView->waitingHide) = [p] { p->waitingHide(); };
    }
    // Fires every waiting hide now (each is a second) and lets them run.
    bool runWaitingHides()
    {
        for (QTimer *timer : presenter->findChildren<QTimer *>("mTimerWaitingHide"))
            timer->start(0);
        // Succeeds once no timer of that name is left under the presenter. qWaitFor gives up after
        // its default five seconds, and the false result fails the caller's QVERIFY.
        return QTest::qWaitFor([this] { return presenter->findChildren<QTimer *>("mTimerWaitingHide").isEmpty(); });
    }
};

void addTwins(const char *name, const std::function<void(QTestData &)> &rest)
{
    for (const char *twin : {"caret", "fixed"}) {
        // Each row is named "<twin>, <name>" and starts with the twin as its first column. rest
        // then appends the remaining columns in the order the _data function declared them.
        QTestData &row = QTest::addRow("%s, %s", twin, name) << QString(twin);
        rest(row);
    }
}

} // namespace

// Both popup presenters over recording views: preference pushes, the
// translation after a quiet second, the result and its marks, failures and
// the differences between the twins.
class tst_PopupPresenter : public QObject
{
    Q_OBJECT

private:
    // Fake translation service. Its answers map says what each text translates to, and its server
    // records every request.
    TranslationService mService;
    // Set once in initTestCase. typedText reads through it what the presenters typed, and init
    // clears it.
    RecordingInputBackend *mTyped = nullptr;


private slots:
    void initTestCase()
    {
        // Every test needs the service, so a failed start stops the run here.
        QVERIFY(mService.start());
        mTyped = installRecorder();
    }

    void init()
    {
        // 20 ms keeps the quiet time short. quietSecondBeforeTheRequest sets its own 1000 ms.
        PopupPresenter::setTranslateDelayForTest(20);
        // failures lowers the timeout to 200 ms, so each test puts back 8000 ms.
        HttpManager::getInstance()->setTimeout(8000);
        startFromDefaults(&mService);
        mService.server.clearRequests();
        mTyped->clear();
    }

    void constructionAsksTheMeterIntervalAfterThePreferences()
    {
        Twin fixed("fixed");
        const QStringList calls = fixed.viewCalls();
        // The meter interval is asked for once, as the last call of construction, after the
        // preference pushes.
        QCOMPARE(calls.count("getVolumeSample"), 1);
        QCOMPARE(calls.last(), QString("getVolumeSample"));
    }

    void levelTimerRunsWhileThePopupShows_data()
    {
        QTest::addColumn<QString>("twin");
        addTwins("level timer", [](QTestData &) {});
    }

    void levelTimerRunsWhileThePopupShows()
    {
        QFETCH(QString, twin);
        Twin presenter(twin);
        auto *timer = presenter.presenter->findChild<QTimer *>("mTimerVolume");
        QVERIFY(timer);
        QVERIFY(!timer->isActive()); // built hidden: idle
        presenter.presenter->setViewShown(true);
        QVERIFY(timer->isActive());
        // 40 ms is the level tick, and the view is asked for a level on each tick.
        QCOMPARE(timer->interval(), 40);
        QTRY_VERIFY(presenter.calls().count("onUpdateVolume") >= 2);
        presenter.presenter->setViewShown(false);
        QVERIFY(!timer->isActive());
        presenter.take();
        // 100 ms is two and a half ticks, so a timer still running would have logged.
        QTest::qWait(100);
        QCOMPARE(presenter.calls().count("onUpdateVolume"), 0);
    }

    void preferencePushes_data()
    {
        QTest::addColumn<QString>("twin");
        QTest::addColumn<int>("spoken");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("calls");
        // These are the menu states after setting isSpaceSend to 0 while Enter and auto-send keep
        // their default of 1.
        const QStringList menus{"changeMenuEnterStatus(1)", "changeMenuSpaceStatus(0)", "changeMenuAutoSendStatus(1)"};
        addTwins("dictation 中(简)", [&](QTestData &row) {
            row << 0 << 0 << QStringList{"setDictationTextLanguageName(普通话简体)"} + menus;
        });
        addTwins("dictation 中(繁)", [&](QTestData &row) {
            row << 0 << 1 << QStringList{"setDictationTextLanguageName(普通话繁体)"} + menus;
        });
        addTwins("translation 中-英", [&](QTestData &row) {
            row << 0 << 4
                << QStringList{"setTranslateTextSourceLanguageName(中)", "setTranslateTextTargetLanguageName(英)",
                               "setInitTranslateSrcLanguage(中)", "setInitTranslateDstLanguage(英)"} + menus;
        });
        addTwins("四川话 whatever the target", [&](QTestData &row) {
            row << 2 << 1 << QStringList{"setDictationTextLanguageName(四川话)"} + menus;
        });
        // Numbers past the tables fall back to the 普通话简体 dictation name.
        addTwins("row outside the tables", [&](QTestData &row) {
            row << 9 << 99 << QStringList{"setDictationTextLanguageName(普通话简体)"} + menus;
        });
    }

    void preferencePushes()
    {
        QFETCH(QString, twin);
        QFETCH(int, spoken);
        QFETCH(int, target);
        QFETCH(QStringList, calls);
        Twin presenter(twin);
        // Drops the construction calls, so only the pushes caused by the change are compared.
        presenter.take();
        changePreferences([&](UserPreferences &p) {
            p.recognitionLanguage = p.voiceTranslateSourceLanguage = spoken;
            p.voiceTranslateTargetLanguage = target;
            p.isSpaceSend = 0;
        });
        // The language calls come first and the three menu states last.
        QCOMPARE(presenter.viewCalls(), calls);
    }

    void quietSecondBeforeTheRequest()
    {
        PopupPresenter::setTranslateDelayForTest(1000);
        Twin fixed("fixed");
        auto *quiet = fixed.presenter->findChild<QTimer *>("mTimerTranslate");
        QVERIFY(quiet);
        fixed.take();
        // translate logs status 1 and arms the quiet timer instead of asking the service at once.
        fixed.presenter->translate("A");
        QVERIFY(!fixed.presenter->isTranslateFinish());
        QVERIFY(quiet->isActive());
        QCOMPARE(quiet->interval(), 1000);
        // The first text's wait stretched, so that the second text's fresh one shows.
        quiet->start(60000);
        fixed.presenter->translate("AB");
        QVERIFY(quiet->isActive());
        // After the 60000 ms stretch far more than 2000 ms would be left, so a value under 2000
        // proves that the second translate restarted the timer with its 1000 ms.
        QVERIFY(quiet->remainingTime() < 2000); // a fresh quiet second (coarse: up to 5 % later)
        QCOMPARE(mService.requests().size(), 0); // still in the second text's quiet second
        quiet->start(0); // the quiet second is over
        QTRY_COMPARE_WITH_TIMEOUT(mService.requests().size(), 1, 3000);
        QTRY_VERIFY(fixed.presenter->isTranslateFinish());
        // Only the latest text goes out, and "A" is never requested.
        QCOMPARE(mService.requestedTexts(), QStringList{"AB"});
        // Each translate call logs one status 1, then the answer gives status 0 and the text. The
        // fake service answers "AB" as "T(AB)".
        QCOMPARE(fixed.viewCalls(), (QStringList{"setTranslateStatus(1)", "setTranslateStatus(1)",
                                                 "setTranslateStatus(0)", "setVoiceTranslateTargetText(T(AB))"}));
        fixed.presenter->translate(QString()); // an empty text changes nothing
        QVERIFY(fixed.presenter->isTranslateFinish());
        QCOMPARE(fixed.viewCalls(), QStringList());
    }

    void results_data()
    {
        QTest::addColumn<QString>("twin");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("delSign");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("secondPass");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("requests");

        addTwins("lines joined", [](QTestData &row) {
            row << 4 << false << false << "a\nb\nc" << "" << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(a\nb\nc)"}
                << "a\nb\nc" << 1;
        });
        // With delSign on, "你好，世界。Hello, world!" loses ，。, and ! and becomes "你好世界Hello world".
        addTwins("eight marks removed", [](QTestData &row) {
            row << 4 << true << false << "你好，世界。Hello, world!" << ""
                << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(你好世界Hello world)"}
                << "你好世界Hello world" << 1;
        });
        addTwins("error answer", [](QTestData &row) {
            // An answer of "error" shows as status 2, and nothing is typed.
            row << 4 << false << false << "error" << "" << QStringList{"setTranslateStatus(2)"} << "" << 1;
        });
        addTwins("hidden view", [](QTestData &row) {
            // A hidden view gets no calls, yet output still types the result.
            row << 4 << false << true << "你好，世界。" << "" << QStringList{} << "你好，世界。" << 1;
        });
        addTwins("粤语繁体: second pass", [](QTestData &row) {
            // For target 3 the first answer is sent back as a second request, so the service sees
            // 2 requests, and "繁" is shown and typed.
            row << 3 << false << false << "粤" << "繁" << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(繁)"}
                << "繁" << 2;
        });
        addTwins("粤语繁体: failed second pass keeps the first", [](QTestData &row) {
            // When the second pass answers "error", the first answer "粤" stands.
            row << 3 << false << false << "粤" << "error" << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(粤)"}
                << "粤" << 2;
        });
        // For target 1 only the fixed twin runs the second pass.
        QTest::newRow("caret, 普通话繁体: no second pass")
            << "caret" << 1 << false << false << "中" << "繁" << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(中)"}
            << "中" << 1;
        QTest::newRow("fixed, 普通话繁体: second pass")
            << "fixed" << 1 << false << false << "中" << "繁" << QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(繁)"}
            << "繁" << 2;
    }

    void results()
    {
        QFETCH(QString, twin);
        QFETCH(int, target);
        QFETCH(bool, delSign);
        QFETCH(bool, hidden);
        QFETCH(QString, answer);
        QFETCH(QString, secondPass);
        QFETCH(QStringList, calls);
        QFETCH(QString, typed);
        QFETCH(int, requests);
        changePreferences([&](UserPreferences &p) {
            p.voiceTranslateTargetLanguage = target;
            p.isDelAllSign = delSign;
        });
        mService.answers.insert("src", answer);
        // Maps the first answer to the second pass's answer, so a second request receives
        // secondPass.
        mService.answers.insert(answer, secondPass);
        Twin presenter(twin);
        // Set before translate so that the hidden state is in force when the answer arrives.
        presenter.setHidden(hidden);
        presenter.presenter->translate("src");
        // Discards translate's own status 1 call, so calls holds only what the answer caused.
        presenter.take();
        QTRY_VERIFY(presenter.presenter->isTranslateFinish());
        QCOMPARE(presenter.viewCalls(), calls);
        QCOMPARE(mService.requests().size(), requests);

        presenter.presenter->outputResult();
        QCOMPARE(typedText(mTyped), typed);
        // After typing, output clears the view's text.
        QCOMPARE(presenter.viewCalls(), QStringList{"clearText"});
        presenter.presenter->outputResult(); // the result is typed once
        QCOMPARE(typedText(mTyped), typed);
    }

    // The second pass into traditional script is waited for on the event
    // loop: the translation stands unfinished until it answers.
    void traditionalPassRunsNoNestedLoop_data()
    {
        QTest::addColumn<QString>("twin");
        addTwins("traditional pass", [](QTestData &) {});
    }

    void traditionalPassRunsNoNestedLoop()
    {
        QFETCH(QString, twin);
        changePreferences([](UserPreferences &p) { p.voiceTranslateTargetLanguage = 3; });
        mService.answers.insert("src", "粤");
        mService.answers.insert("粤", "繁");
        // Each answer takes 400 ms, which leaves time to observe the state between the two
        // requests.
        mService.serve(FakeHttpServer::Mode::Slow, 400);
        // qScopeGuard restores normal serving when the test returns, including on a failed check.
        const auto restore = qScopeGuard([this] { mService.serve(FakeHttpServer::Mode::Normal); });
        // The service counts answers handled inside a nested event loop, and the count must not
        // grow here.
        const int nested = mService.answersInANestedLoop();
        Twin presenter(twin);
        presenter.presenter->translate("src");
        presenter.take();
        QTRY_COMPARE_WITH_TIMEOUT(mService.requests().size(), 2, 5000); // the second pass is asked for
        // The second request is out but its answer has not yet been handled, so the translation is
        // still unfinished.
        QVERIFY(!presenter.presenter->isTranslateFinish());
        QTRY_VERIFY_WITH_TIMEOUT(presenter.presenter->isTranslateFinish(), 5000);
        QCOMPARE(presenter.viewCalls(), (QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(繁)"}));
        QCOMPARE(mService.answersInANestedLoop(), nested);
    }

    void outputKeepsTheFullStop()
    {
        Twin caret("caret");
        mService.answers.insert("src", "Hi. 你好，世界。Ok?");
        caret.presenter->translate("src");
        QTRY_VERIFY(caret.presenter->isTranslateFinish());
        // Turned on only now, so the marks come out at output: "Hi. 你好，世界。Ok?" is typed as "Hi.
        // 你好世界Ok", with ，。? removed and the "." after Hi kept.
        caret.presenter->setDelSign(1); // switched on after the result arrived
        caret.presenter->outputResult();
        QCOMPARE(typedText(mTyped), QString("Hi. 你好世界Ok"));
    }

    // The service refuses with a code 100,000 characters long: the lines that
    // report it hold an excerpt of it.
    void longRefusalGivesShortLines_data()
    {
        QTest::addColumn<QString>("twin");
        addTwins("long refusal", [](QTestData &) {});
    }

    void longRefusalGivesShortLines()
    {
        QFETCH(QString, twin);
        const QByteArray code(100000, '5');
        // Replaces the translate route, so every request gets back an error code made of 100000
        // copies of '5'.
        mService.server.setRoute(QStringLiteral("/api/trans/vip/translate"),
                                 FakeHttpServer::translateRoute(TranslationService::AppId, TranslationService::Secret,
                                                                [code](const FakeHttpServer::Request &) {
                                                                    return "{\"error_code\":\"" + code + "\"}";
                                                                }));
        const auto restore = qScopeGuard([this] { mService.serve(FakeHttpServer::Mode::Normal); });
        Twin presenter(twin);
        // Debug lines are turned on and captured, so the lines that report the refusal can be
        // inspected.
        DebugLinesOn debugOn;
        LogCapture log;
        presenter.presenter->translate("src");
        presenter.take();
        QTRY_VERIFY(presenter.presenter->isTranslateFinish());
        QCOMPARE(presenter.viewCalls(), QStringList{"setTranslateStatus(2)"});
        // The log gives the code's size as "(100000 bytes)". On failure the first 300 characters
        // of the log are shown.
        QVERIFY2(log.count("(100000 bytes)") > 0, qPrintable(log.all().left(300)));
        // No line reaches 1200 characters, far below the code's 100000.
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("twin");
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("status");
        addTwins("time-out, shown", [](QTestData &row) { row << true << false << QStringList{"setTranslateStatus(2)"}; });
        addTwins("network error, shown", [](QTestData &row) { row << false << false << QStringList{"setTranslateStatus(2)"}; });
        // While hidden, the caret twin still sets status 0 after a failure, and the fixed twin
        // calls nothing.
        QTest::newRow("caret, time-out, hidden") << "caret" << true << true << QStringList{"setTranslateStatus(0)"};
        QTest::newRow("fixed, time-out, hidden") << "fixed" << true << true << QStringList{};
        QTest::newRow("caret, network error, hidden") << "caret" << false << true << QStringList{"setTranslateStatus(0)"};
        QTest::newRow("fixed, network error, hidden") << "fixed" << false << true << QStringList{};
    }

    void failures()
    {
        QFETCH(QString, twin);
        QFETCH(bool, timeOut);
        QFETCH(bool, hidden);
        QFETCH(QStringList, status);
        // 200 ms makes a silent server time out quickly.
        HttpManager::getInstance()->setTimeout(200);
        // Silent never answers, which gives a time-out. Close drops the connection, which gives a
        // network error.
        mService.serve(timeOut ? FakeHttpServer::Mode::Silent : FakeHttpServer::Mode::Close);
        mService.answers.insert("src", "late");
        Twin presenter(twin);
        presenter.setHidden(hidden);
        presenter.presenter->translate("src");
        // Marks the popup as waiting to hide, and the failure turns that into a toWaitingHide
        // call.
        presenter.presenter->setWaitingToHideStatus(true);
        presenter.take();
        QTRY_VERIFY(presenter.presenter->isTranslateFinish());
        // After a time-out the aborted request still reports its cancellation: not again.
        QTest::qWait(300);
        QCOMPARE(presenter.viewCalls(), status + QStringList{"toWaitingHide"});
        presenter.presenter->outputResult();
        // A failure leaves nothing to type.
        QCOMPARE(typedText(mTyped), QString());
    }

    void clearedSessionDropsTheLateAnswer()
    {
        // Slow serving keeps the answer out while the session is cleared.
        mService.serve(FakeHttpServer::Mode::Slow, 400);
        Twin fixed("fixed");
        fixed.presenter->translate("old");
        QTRY_COMPARE(mService.requests().size(), 1);
        fixed.presenter->clearTranslateResult();
        fixed.presenter->setWaitingToHideStatus(true);
        fixed.take();
        // The server client records a translation once its handler has run.
        const auto recorded = [this] {
            int count = 0;
            for (const auto &upload : mService.server.requests(QStringLiteral("/DravikVelmoraV2Mac/textrecord/upload")))
                count += upload.body.contains("T(old)") ? 1 : 0;
            return count;
        };
        // Only once the upload holding T(old) appears has the late answer been handled, so only
        // then does an empty call list show that it was dropped.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), 1, 5000); // the answer has come
        QCOMPARE(fixed.viewCalls(), QStringList());
        fixed.presenter->outputResult();
        QCOMPARE(typedText(mTyped), QString());
    }

    void newTextDropsTheAnswerForTheOldOne()
    {
        mService.serve(FakeHttpServer::Mode::Slow, 400);
        Twin caret("caret");
        caret.presenter->translate("old");
        QTRY_COMPARE(mService.requests().size(), 1);
        // "new" arrives while "old" is still out.
        caret.presenter->translate("new");
        caret.take();
        QTRY_COMPARE_WITH_TIMEOUT(mService.requests().size(), 2, 3000);
        QVERIFY(!caret.presenter->isTranslateFinish()); // the old answer has come and gone
        QTRY_VERIFY(caret.presenter->isTranslateFinish());
        QCOMPARE(caret.viewCalls(), (QStringList{"setTranslateStatus(0)", "setVoiceTranslateTargetText(T(new))"}));
    }

    // The rule of hiding and typing, without a window: the state a popup
    // reports, what the presenter has done to it right after the hide, and
    // once a translation still out has come, a reading has ended and the
    // waiting hide's second has passed.
    void hideRule_data()
    {
        QTest::addColumn<QString>("twin");
        // page=N, then what holds: auto (auto-send), click (click mode), send (asked),
        // edit (editing), over (pointer over the popup), dismiss (a press elsewhere),
        // reading (aloud), pending (the translation is still out), silent (nothing
        // was said: no translation; otherwise "src" was translated as "T(src)")
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("after"); // "shown" or "hidden", and "typed" when the translation was
        QTest::addColumn<QString>("later");
        const auto both = [](const char *name, const char *popup, const char *after, const char *later) {
            addTwins(name, [=](QTestData &row) { row << popup << after << later; });
        };
        // Worked row: "page=1 auto pending" is hidden within the quiet time and stays shown. Once
        // the answer arrives and the waiting hide runs, it hides and types T(src).
        both("dictation page", "page=0 auto silent", "hidden", "hidden");
        both("start page, nothing said", "page=2 auto silent", "hidden", "hidden");
        // The voice stayed too soft to turn to the result page: the translation is typed all the same.
        both("start page holding a translation, auto-send", "page=2 auto", "hidden typed", "hidden typed");
        both("start page holding a translation", "page=2", "hidden", "hidden");
        both("microphone page holding a translation, send", "page=3 send", "hidden typed", "hidden typed");
        both("result, auto-send", "page=1 auto", "hidden typed", "hidden typed");
        both("result, no auto-send", "page=1", "hidden", "hidden");
        both("result, send", "page=1 send", "hidden typed", "hidden typed");
        both("result, edited, auto-send", "page=1 auto edit", "hidden", "hidden");
        both("result, edited, send", "page=1 auto edit send", "hidden typed", "hidden typed");
        // Reading aloud holds the popup. When the reading ends, auto-send hides it and types.
        both("reading aloud, auto-send", "page=1 auto reading", "shown", "hidden typed");
        both("reading aloud, no auto-send", "page=1 reading", "shown", "shown");
        both("reading aloud, auto-send, pointer over", "page=1 auto reading over", "shown", "shown");
        both("pending, auto-send", "page=1 auto pending", "shown", "hidden typed");
        both("pending, no auto-send", "page=1 pending", "shown", "shown");
        both("pending, auto-send, pointer over", "page=1 auto pending over", "shown", "shown");
        // A send hides the popup at once, but typing waits for the pending answer.
        both("pending, send", "page=1 pending send", "hidden", "hidden typed");
        both("pending, send, edited", "page=1 pending send edit", "hidden", "hidden typed");
        both("pending on the start page", "page=2 auto pending", "hidden", "hidden");
        // A press elsewhere without auto-send types nothing: the answer is not waited for.
        both("pending, dismissed", "page=1 pending dismiss", "hidden", "hidden");
        both("pending, click mode, dismissed", "page=1 pending click dismiss", "hidden", "hidden");
        // With auto-send, a press elsewhere still waits for the answer and then types it.
        both("pending, dismissed, auto-send", "page=1 pending dismiss auto", "shown", "hidden typed");
        both("click mode, send", "page=1 click send", "hidden typed", "hidden typed");
        both("click mode, dismissed, auto-send", "page=1 click dismiss auto", "hidden typed", "hidden typed");
        both("click mode, dismissed", "page=1 click dismiss", "hidden", "hidden");
        both("click mode, dictation page", "page=0 click silent", "hidden", "hidden");
        // The hold is for the result page's send button.
        both("click mode, start page holding a translation, auto-send", "page=2 click auto", "hidden typed", "hidden typed");
        // The fixed popup keeps the translation up for its send button; the caret popup does not.
        QTest::newRow("caret, click mode") << "caret" << "page=1 click" << "hidden" << "hidden";
        QTest::newRow("fixed, click mode") << "fixed" << "page=1 click" << "shown" << "shown";
        QTest::newRow("caret, click mode, auto-send") << "caret" << "page=1 click auto" << "hidden typed" << "hidden typed";
        QTest::newRow("fixed, click mode, auto-send") << "fixed" << "page=1 click auto" << "shown" << "hidden typed";
        QTest::newRow("fixed, click mode, auto-send, pointer over") << "fixed" << "page=1 click auto over" << "shown" << "shown";
    }

    void hideRule()
    {
        QFETCH(QString, twin);
        QFETCH(QString, popup);
        QFETCH(QString, after);
        QFETCH(QString, later);
        // Flags are space-separated, and the page must be the first token.
        const QStringList flags = popup.split(' ');
        changePreferences([&](UserPreferences &p) {
            p.isAutoSendMode = flags.contains("auto");
            p.isClickMode = flags.contains("click");
        });
        // Hidden within the translation's quiet time: the translation is still out.
        const bool pending = flags.contains("pending");
        Twin presenter(twin);
        presenter.forwardToPresenter();
        PopupHideState &state = presenter.state();
        // mid(5) skips "page=", so "page=1" gives 1.
        state.page = flags.first().mid(5).toInt();
        state.playing = flags.contains("reading");
        state.sendPressed = flags.contains("send");
        state.editing = flags.contains("edit");
        state.pointerOver = flags.contains("over");
        // Silent rows request nothing, so they count as finished at once.
        if (!flags.contains("silent"))
            presenter.presenter->translate("src");
        // Pending rows go on within the 20 ms quiet time, while the request is still out.
        if (!pending)
            QTRY_VERIFY(presenter.presenter->isTranslateFinish());
        QCOMPARE(presenter.presenter->isTranslateFinish(), !pending);

        // dismissView stands for a press elsewhere, and hideView for an ordinary hide.
        if (flags.contains("dismiss"))
            presenter.presenter->dismissView();
        else
            presenter.presenter->hideView();
        QCOMPARE(presenter.hidden(), after.contains("hidden"));
        QCOMPARE(typedText(mTyped), after.contains("typed") ? QString("T(src)") : QString());

        if (state.playing) { // the reading ends
            state.playing = false;
            presenter.presenter->waitingHide();
        }
        // Lets a pending answer arrive, then fires the waiting hides at once instead of after
        // their second.
        QTRY_VERIFY_WITH_TIMEOUT(presenter.presenter->isTranslateFinish(), 5000);
        QVERIFY(presenter.runWaitingHides());
        QCOMPARE(presenter.hidden(), later.contains("hidden"));
        // Comparing with a single T(src) shows the text was typed no more than once across both
        // checks.
        QCOMPARE(typedText(mTyped), later.contains("typed") ? QString("T(src)") : QString()); // typed once
    }

    void waitingHideOfAnEarlierSessionDoesNothing()
    {
        for (const char *which : {"caret", "fixed"}) {
            // init runs once per test, so the typed text is cleared here for each twin.
            mTyped->clear();
            Twin presenter(which);
            presenter.state().page = 1;
            presenter.presenter->translate("src");
            QTRY_VERIFY(presenter.presenter->isTranslateFinish());
            presenter.presenter->waitingHide();
            // Begins a new session, so the waiting hide scheduled before it must do nothing.
            presenter.presenter->startSession(); // the popup shows again
            QVERIFY(presenter.runWaitingHides());
            QVERIFY(!presenter.hidden());
            QCOMPARE(typedText(mTyped), QString());
            // In the session it was scheduled in, the same check hides and types.
            presenter.presenter->waitingHide();
            QVERIFY(presenter.runWaitingHides());
            QVERIFY(presenter.hidden());
            QCOMPARE(typedText(mTyped), QString("T(src)"));
        }
    }

    void pointerAway_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("autoSend");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("counts");
        QTest::newRow("dictation page") << 0 << false << false << true;
        QTest::newRow("start page, editing") << 2 << false << true << true;
        QTest::newRow("result, auto-send") << 1 << true << false << true;
        // A result without auto-send stays up for a send, and editing keeps it up too.
        QTest::newRow("result, no auto-send: kept for a send") << 1 << false << false << false;
        QTest::newRow("result, auto-send, editing: kept") << 1 << true << true << false;
    }

    void pointerAway()
    {
        QFETCH(int, page);
        QFETCH(bool, autoSend);
        QFETCH(bool, editing);
        QFETCH(bool, counts);
        changePreferences([&](UserPreferences &p) { p.isAutoSendMode = autoSend; });
        for (const char *which : {"caret", "fixed"}) {
            Twin presenter(which);
            // Both twins must give the same answer for each row.
            QCOMPARE(presenter.presenter->pointerAwayCounts(page, editing), counts);
        }
    }

    void levelIsCappedAt12_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("stored");
        QTest::newRow("15") << 15 << 12;
        QTest::newRow("12") << 12 << 12;
        QTest::newRow("7") << 7 << 7;
    }

    void levelIsCappedAt12()
    {
        QFETCH(int, reported);
        QFETCH(int, stored);
        Twin fixed("fixed");
        // Levels above 12 are stored as 12, so 15 gives 12 while 12 and 7 are kept.
        fixed.presenter->onRecVolume(reported);
        QCOMPARE(fixed.presenter->getVolume(), stored);
    }

    void settersStoreOneField_data()
    {
        QTest::addColumn<QString>("twin");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("menus");
        const auto menus = [](int enter, int space, int autoSend) {
            return QStringList{QString("changeMenuEnterStatus(%1)").arg(enter), QString("changeMenuSpaceStatus(%1)").arg(space),
                               QString("changeMenuAutoSendStatus(%1)").arg(autoSend)};
        };
        addTwins("Enter", [&](QTestData &row) { row << "setEnterMode" << "isEnterSend" << menus(0, 1, 1); });
        addTwins("Space", [&](QTestData &row) { row << "setSpaceMode" << "isSpaceSend" << menus(1, 0, 1); });
        addTwins("automatic", [&](QTestData &row) { row << "setAutoSendMode" << "isAutoSendMode" << menus(1, 1, 0); });
        addTwins("punctuation", [&](QTestData &row) { row << "setDelSign" << "isDelAllSign" << menus(1, 1, 1); });
        addTwins("click mode", [&](QTestData &row) { row << "setSupSingleClick" << "isClickMode" << menus(1, 1, 1); });
    }

    void settersStoreOneField()
    {
        QFETCH(QString, twin);
        QFETCH(QString, setter);
        QFETCH(QString, key);
        QFETCH(QStringList, menus);
        // Maps each setter's name to its member pointer, so a row can name the setter to call.
        const QMap<QString, void (PopupPresenter::*)(int)> setters{
            {"setEnterMode", &PopupPresenter::setEnterMode},     {"setSpaceMode", &PopupPresenter::setSpaceMode},
            {"setAutoSendMode", &PopupPresenter::setAutoSendMode}, {"setDelSign", &PopupPresenter::setDelSign},
            {"setSupSingleClick", &PopupPresenter::setSupSingleClick}};
        Twin presenter(twin);
        // The send modes start on, punctuation and click mode off: each setter turns its field over.
        const bool wasOn = setter == "setEnterMode" || setter == "setSpaceMode" || setter == "setAutoSendMode";
        // A field that starts at 1 is set to 0, and one that starts at 0 is set to 1.
        const int value = wasOn ? 0 : 1;
        presenter.take();
        (presenter.presenter.get()->*setters.value(setter))(value);

        QSettings file(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
        // The value reaches the preferences file under the config group, keyed by the field's
        // name.
        QCOMPARE(file.value("config/" + key).toInt(), value);
        const UserPreferences stored = PreferencesUtils::getInstance()->getUserPreferences();
        // Flipping one field moves the sum of 3 by one: down to 2 when a send mode goes off, up to
        // 4 when punctuation or click mode goes on.
        QCOMPARE(stored.isEnterSend + stored.isSpaceSend + stored.isAutoSendMode + stored.isDelAllSign + stored.isClickMode,
                 wasOn ? 2 : 4); // one field changed, the others as they were
        // The change comes back through the preferences' signal and is pushed to the view.
        const QStringList pushed = presenter.viewCalls();
        // Only the last three pushed calls are compared. setEnterMode(0) gives 0, 1, 1, while
        // punctuation and click mode leave all three at 1.
        QCOMPARE(pushed.mid(pushed.size() - 3), menus);
    }

    void twinQueries_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("keyType");
        QTest::addColumn<bool>("followSpeak");
        QTest::addColumn<bool>("singleKey");
        QTest::addColumn<bool>("voiceTranslate");
        QTest::newRow("中(简), two keys") << 0 << 0 << true << false << false;
        QTest::newRow("英语, single key") << 4 << 1 << true << true << true;
        QTest::newRow("文言文") << 5 << 0 << false << false << true;
        QTest::newRow("日语") << 6 << 0 << false << false << true;
    }

    void twinQueries()
    {
        QFETCH(int, target);
        QFETCH(int, keyType);
        QFETCH(bool, followSpeak);
        QFETCH(bool, singleKey);
        QFETCH(bool, voiceTranslate);
        changePreferences([&](UserPreferences &p) {
            p.voiceTranslateTargetLanguage = target;
            p.keyType = keyType;
        });
        // The queries are expected to follow the preferences alone, so both twins must agree.
        for (const char *which : {"caret", "fixed"}) {
            Twin presenter(which);
            QCOMPARE(presenter.presenter->isSupportFollowSpeak(), followSpeak);
            QCOMPARE(presenter.presenter->isSingleKeyMouse(), singleKey);
            QCOMPARE(presenter.presenter->isVoiceTranslateMode(), voiceTranslate);
        }
    }

    void caretFollowsOnlyWhileShown()
    {
        Twin caret("caret");
        // Once started, the presenter keeps calling moveWindow while the view shows.
        caret.caret->startMoveWindow();
        QTRY_VERIFY(caret.calls().count("moveWindow") >= 2);
        caret.setHidden(true);
        caret.take();
        // While hidden there are no moves in 250 ms.
        QTest::qWait(250);
        QCOMPARE(caret.calls().count("moveWindow"), 0);
        caret.setHidden(false);
        QTRY_VERIFY(caret.calls().count("moveWindow") >= 1);
        caret.caret->stopMoveWindow();
        caret.take();
        // After stopMoveWindow there are no moves even while shown.
        QTest::qWait(250);
        QCOMPARE(caret.calls().count("moveWindow"), 0);
    }
};

// The moc include below is needed because this Q_OBJECT class is declared in a .cpp.
VELMORA_TEST(tst_PopupPresenter)
#include "tst_PopupPresenter.moc"
