/*
 * Drives the feedback dialog through its widgets against a local fake HTTP server. It checks the
 * layout, field validation, what a submit sends, and the countdown box that follows a confirmed
 * answer. init points the service configuration at the server, installs the success route and
 * builds a fresh dialog whose countdown advances only when a test calls onFeekbackResult by hand.
 * cleanup destroys the dialog and reloads the configuration, so every test starts from the same
 * state. submitAndWait clicks submit and runs the event loop until the presenter stops sending, so
 * each check sees the settled result of the answer. Widgets are found by object name, so renaming
 * one in the dialog breaks these tests.
 */
#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "DebugLinesOn.h"
#include "Screenshots.h"
#include "app/ServiceConfig.h"
#include "dialogs/FeedbackDialog.h"
#include "dialogs/FeedbackPresenter.h"
#include "dialogs/MessageDialog.h"
#include "http/FakeHttpServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// Route the fake server answers for uploads; every request count and query check filters on it.
const QString kPath = QStringLiteral("/DravikVelmoraV2Mac/feedback/upload");
// Placeholder the dialog puts into a field it refuses as empty; comparing against it shows which
// field was marked.
const QString kEmpty = QStringLiteral("不能为空!");
// A 200 answer carrying this message counts as confirmed. The "refused" row shows that the same
// status with another msg is a failure. The message text is also expected in the log after
// success.
const QByteArray kReceived = QStringLiteral("{\"msg\":\"反馈成功\"}").toUtf8();

// Expected box text for the given seconds left; a fresh confirmed answer shows thanks(3).
QString thanks(int seconds)
{
    return QStringLiteral("感谢您的建议, 我们将尽快处理, 此界面%1秒后退出").arg(seconds);
}
} // namespace

// The feedback dialog against the fake server: what a submit sends and shows,
// the thank-you countdown after a confirmed answer only, and the group page.
class tst_FeedbackDialog : public QObject
{
    Q_OBJECT

private:
    // Listens for the whole test case; routes and recorded requests are reset in init.
    FakeHttpServer mServer;
    // Rebuilt in every init so no countdown or field text carries over from one test to the next.
    std::unique_ptr<FeedbackDialog> mDialog;

    FeedbackPresenter *presenter() { return mDialog->presenter(); }
    MessageDialog *box() { return mDialog->messageDialog(); }
    QLineEdit *title() { return mDialog->findChild<QLineEdit *>("mFeedbackEditTitle"); }
    QTextEdit *content() { return mDialog->findChild<QTextEdit *>("mFeedbackEditContent"); }
    // findChild returns null for an unknown name, and the click would then dereference it.
    QPushButton *button(const char *name) { return mDialog->findChild<QPushButton *>(name); }

    void fill(const QString &titleText, const QString &contentText)
    {
        title()->setText(titleText);
        content()->setPlainText(contentText);
    }
    void submit() { QTest::mouseClick(button("mFeedbackButtonSubmit"), Qt::LeftButton); }
    bool submitAndWait()
    {
        submit();
        // Returns false only if sending still runs after 20 s. A submit refused by validation
        // never starts sending, so it returns true at once.
        return QTest::qWaitFor([this] { return !presenter()->isSending(); }, 20000);
    }

private slots:
    void initTestCase()
    {
        // Every submit needs the server, so a failed bind stops the whole case.
        QVERIFY(mServer.listen());
    }

    void init()
    {
        // Set before the dialog is built; the "unconfigured" failure row blanks it afterwards.
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, mServer.baseUrl());
        mServer.clearRequests();
        mServer.setRoute(kPath, 200, kReceived);
        mDialog = std::make_unique<FeedbackDialog>();
        // The countdown is ticked by hand unless a test says otherwise.
        presenter()->setIntervals({3600 * 1000, 20000});
        mDialog->show();
    }

    void cleanup()
    {
        mDialog.reset();
        // Undoes ServerUrl and group values a test changed, so they do not reach the next test.
        ServiceConfig::getInstance().reload();
    }

    void layout()
    {
        // Fixed pixel sizes and positions; any change to the dialog's form must be mirrored here.
        QCOMPARE(mDialog->size(), QSize(504, 360));
        QCOMPARE(mDialog->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(mDialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(mDialog->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(button("mButtonJoin")->geometry(), QRect(460, 10, 36, 36));
        QCOMPARE(button("mButtonJoin")->toolTip(), QStringLiteral("点击联系我们！"));
        QCOMPARE(button("mFeedbackButtonSubmit")->geometry(), QRect(90, 310, 84, 34));
        QCOMPARE(button("mFeedbackCancel")->geometry(), QRect(340, 310, 84, 34));
        QCOMPARE(title()->geometry(), QRect(60, 94, 385, 30));
        QCOMPARE(content()->geometry(), QRect(60, 165, 385, 122));
        QVERIFY(title()->text().isEmpty());
        QVERIFY(content()->toPlainText().isEmpty());
        // The background picture is drawn: the title field's frame is not transparent.
        QVERIFY(velmora_test::saveScreenshot(mDialog.get(), "feedback-empty"));
        const QImage empty = mDialog->grab().toImage();
        // Pixel (250, 300) lies below the content field, which ends at y 165 + 122 = 287, above
        // the buttons at y 310 and between them in x. Only the background can make it opaque.
        QVERIFY(qAlpha(empty.pixel(250, 300)) > 0);

        fill(QStringLiteral("鼠标滚轮"), QStringLiteral("滚轮有时会跳，希望能调一下灵敏度。"));
        QVERIFY(velmora_test::saveScreenshot(mDialog.get(), "feedback-filled"));

        // The default success route makes this open the countdown box, whose layout is checked
        // next.
        QVERIFY(submitAndWait());
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->size(), QSize(260, 165));
        QCOMPARE(box()->windowTitle(), QStringLiteral("Velmora"));
        auto *text = box()->findChild<QLabel *>("mMessageTextTitle");
        QCOMPARE(text->geometry(), QRect(15, 0, 230, 80));
        QCOMPARE(box()->findChild<QWidget *>("BgFrame")->geometry(), QRect(0, 30, 260, 135));
        // Neither box button is shown during the countdown, so only the countdown closes it.
        QVERIFY(box()->findChild<QPushButton *>("mMessageButtonSubmit")->isHidden());
        QVERIFY(box()->findChild<QPushButton *>("mMessageButtonCancel")->isHidden());
        QVERIFY(velmora_test::saveScreenshot(box(), "message-countdown"));

        // Dragged by any point.
        const QPoint before = mDialog->pos();
        // dragWindowBy presses on the window and drags it; the position must shift by exactly the
        // offset.
        dragWindowBy(mDialog.get(), QPoint(40, 30));
        QCOMPARE(mDialog->pos(), before + QPoint(40, 30));
    }

    void submitChecksBothFields_data()
    {
        QTest::addColumn<QString>("titleText");
        QTest::addColumn<QString>("contentText");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("titlePlaceholder");
        QTest::addColumn<QString>("contentPlaceholder");
        // Empty fields are refused before any request: sent is false and only the refused field
        // gets kEmpty.
        QTest::newRow("empty title") << "" << "text" << false << kEmpty << "";
        QTest::newRow("empty text") << "title" << "" << false << "" << kEmpty;
        // The title is checked first: only it is marked.
        QTest::newRow("both empty") << "" << "" << false << kEmpty << "";
        // Whitespace counts as text: nothing is trimmed before the emptiness check, and the spaces
        // go out as typed.
        QTest::newRow("spaces only") << "   " << "  " << true << "" << "";
    }

    void submitChecksBothFields()
    {
        QFETCH(QString, titleText);
        QFETCH(QString, contentText);
        QFETCH(bool, sent);
        QFETCH(QString, titlePlaceholder);
        QFETCH(QString, contentPlaceholder);
        fill(titleText, contentText);
        submit();
        // Read right after the click, with no event loop in between, so it tells whether
        // validation let the request start.
        QCOMPARE(presenter()->isSending(), sent);
        QCOMPARE(title()->placeholderText(), titlePlaceholder);
        QCOMPARE(content()->placeholderText(), contentPlaceholder);
        if (!sent)
            return;
        // The request reaches the fake server only once the event loop runs, so this polls for it.
        QTRY_COMPARE_WITH_TIMEOUT(mServer.requests(kPath).size(), 1, 20000);
        // Sent unchanged, spaces and all.
        QCOMPARE(mServer.requests(kPath).first().queryValue("title"), titleText);
        QCOMPARE(mServer.requests(kPath).first().queryValue("content"), contentText);
    }

    // A rejected title, then a rejected text, then a complete submit clears both marks.
    void placeholdersFollowEachAttempt()
    {
        fill("", "");
        submit();
        fill(QStringLiteral("标题"), "");
        submit();
        // The title's mark from the first attempt survives the second attempt, which marks only
        // the text.
        QCOMPARE(title()->placeholderText(), kEmpty);
        QCOMPARE(content()->placeholderText(), kEmpty);
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        // A submit that passes validation and succeeds clears both marks.
        QCOMPARE(title()->placeholderText(), QString());
        QCOMPARE(content()->placeholderText(), QString());
    }

    void specialCharactersArriveIntact()
    {
        // Separators of a query, a fragment marker and QString::arg escapes. The values come back
        // unchanged only if each field is encoded as one query value.
        const QString titleText = QStringLiteral("a&b=c #1 %1 100%");
        const QString contentText = QStringLiteral("line one\nx=1&content=evil#frag %2 中文");
        fill(titleText, contentText);
        QVERIFY(submitAndWait());
        const QList<FakeHttpServer::Request> requests = mServer.requests(kPath);
        QCOMPARE(requests.size(), 1);
        // Feedback goes out as a GET with both fields in the query string.
        QCOMPARE(requests.first().method, QByteArray("GET"));
        // Exactly two items: the "&content=" inside the text must not create a third item or
        // replace the real content.
        QCOMPARE(requests.first().query.queryItems().size(), 2);
        QCOMPARE(requests.first().queryValue("title"), titleText);
        QCOMPARE(requests.first().queryValue("content"), contentText);
    }

    // 3, 2, 1, then both windows close and the fields are empty.
    void confirmedAnswerCountsDownAndCloses()
    {
        // Debug lines are switched on so the privacy check below also covers debug output.
        DebugLinesOn debugOn;
        LogCapture log;
        fill(QStringLiteral("my secret title"), QStringLiteral("my private words"));
        QVERIFY(submitAndWait());
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->title(), thanks(3));
        // Each manual tick lowers the seconds by one, 3 to 2 and then 2 to 1, with both windows
        // still shown.
        for (int seconds : {2, 1}) {
            presenter()->onFeekbackResult();
            QCOMPARE(box()->title(), thanks(seconds));
            QVERIFY(box()->isVisible());
            QVERIFY(mDialog->isVisible());
        }
        // The third tick reaches 0: the box and the dialog close and both fields are emptied.
        presenter()->onFeekbackResult();
        QVERIFY(!box()->isVisible());
        QVERIFY(!mDialog->isVisible());
        QVERIFY(title()->text().isEmpty());
        QVERIFY(content()->toPlainText().isEmpty());
        // At least one line, so logging the answer more than once is allowed.
        QVERIFY(log.count(QStringLiteral("反馈成功")) >= 1);
        // The user's words reach the server, not the log.
        QVERIFY2(!log.all().contains("secret") && !log.all().contains("private"), qPrintable(log.all()));

        // Shown again, the dialog is empty and ready.
        mDialog->show();
        // Showing again does not bring the cleared text back.
        QVERIFY(title()->text().isEmpty());
    }

    void countdownRunsOnItsTimer()
    {
        // A 50 ms tick lets the real timer finish the three steps in about 150 ms.
        presenter()->setIntervals({50, 20000});
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        QVERIFY(box()->isVisible());
        // QTRY runs the event loop while polling, which lets the timer fire.
        QTRY_VERIFY_WITH_TIMEOUT(!mDialog->isVisible(), 20000);
        QVERIFY(!box()->isVisible());
        // The counter ends at 0 once the box has closed.
        QCOMPARE(presenter()->countdown(), 0);
        QVERIFY(title()->text().isEmpty());
    }

    void failureKeepsTheText_data()
    {
        QTest::addColumn<QString>("kind");
        // Four kinds of failure. In each, the box must stay closed and both texts must stay as
        // typed.
        QTest::newRow("answer without the marker") << "refused";
        QTest::newRow("server error 500") << "500";
        QTest::newRow("silent past the time-out") << "silent";
        QTest::newRow("server not configured") << "unconfigured";
    }

    void failureKeepsTheText()
    {
        QFETCH(QString, kind);
        // Same status 200 as a success, but with a message other than the confirmed one.
        if (kind == "refused")
            mServer.setRoute(kPath, 200, "{\"msg\":\"error\"}");
        else if (kind == "500")
            mServer.setRoute(kPath, 500, kReceived);
        else if (kind == "silent") {
            FakeHttpServer::Route silent;
            silent.mode = FakeHttpServer::Mode::Silent;
            mServer.setRoute(kPath, silent);
            // Lowers the second interval to 300 ms. With a server that never answers, the submit
            // must still fail within submitAndWait's 20 s limit.
            presenter()->setIntervals({3600 * 1000, 300});
        } else
            ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, QString());

        // Captures from here, so the checks cover the failed submit only.
        LogCapture log;
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        // Even the unconfigured case must end the sending state, or submitAndWait returns false.
        QVERIFY(submitAndWait());
        QVERIFY(!box()->isVisible());
        QVERIFY(mDialog->isVisible());
        QCOMPARE(title()->text(), QStringLiteral("标题"));
        QCOMPARE(content()->toPlainText(), QStringLiteral("内容"));
        // The typed words stay out of the log on failure too.
        QVERIFY(!log.all().contains(QStringLiteral("标题")));
        QVERIFY(!log.all().contains(QStringLiteral("内容")));

        // Ready to send again.
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, mServer.baseUrl());
        // With config and route restored, the same texts are sent again, and success shows a fresh
        // countdown from 3.
        mServer.setRoute(kPath, 200, kReceived);
        QVERIFY(submitAndWait());
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->title(), thanks(3));
    }

    void secondSubmitRestartsTheCountdown()
    {
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        // One tick: the first countdown now shows 2.
        presenter()->onFeekbackResult();
        QCOMPARE(box()->title(), thanks(2));
        // A second confirmed answer restarts the countdown at 3 instead of continuing from 2.
        QVERIFY(submitAndWait());
        QCOMPARE(mServer.requests(kPath).size(), 2);
        QCOMPARE(box()->title(), thanks(3));
        // Two ticks reach 1 and the dialog is still shown; only the third closes it, which proves
        // the count restarted.
        presenter()->onFeekbackResult();
        presenter()->onFeekbackResult();
        QVERIFY(mDialog->isVisible());
        presenter()->onFeekbackResult();
        QVERIFY(!mDialog->isVisible());
        QVERIFY(!box()->isVisible());
    }

    // A failed submit during an earlier countdown: that countdown must not clear
    // the words that did not arrive.
    void failureDuringACountdownStopsIt()
    {
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        presenter()->onFeekbackResult();
        // An empty 500 answer makes the second submit fail while the first countdown stands at 2.
        mServer.setRoute(kPath, 500, "");
        content()->setPlainText(QStringLiteral("改过的内容"));
        QVERIFY(submitAndWait());
        // The failure closes the running box, so no later tick of that countdown can empty the
        // changed text.
        QVERIFY(!box()->isVisible());
        QVERIFY(mDialog->isVisible());
        QCOMPARE(content()->toPlainText(), QStringLiteral("改过的内容"));
    }

    // An earlier countdown that runs out while a newer submit still waits for
    // its answer closes only its box: the newer answer decides about the words.
    void countdownEndingBeforeANewerAnswer_data()
    {
        QTest::addColumn<bool>("newerArrives");
        QTest::newRow("newer answer confirms") << true;
        QTest::newRow("newer answer fails") << false;
    }

    void countdownEndingBeforeANewerAnswer()
    {
        QFETCH(bool, newerArrives);
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        // One tick leaves 2 seconds on the first countdown.
        presenter()->onFeekbackResult();
        if (!newerArrives)
            mServer.setRoute(kPath, 500, "");
        content()->setPlainText(QStringLiteral("改过的内容"));
        // Plain submit without waiting, so the newer request is still pending.
        submit();
        QVERIFY(presenter()->isSending());
        // No event loop runs here, so the newer answer cannot come in between.
        presenter()->onFeekbackResult();
        // Two ticks bring the older countdown to 0. Its box closes, but with a request pending the
        // dialog stays and the text is kept.
        presenter()->onFeekbackResult();
        QVERIFY(!box()->isVisible());
        QVERIFY(mDialog->isVisible());
        QCOMPARE(content()->toPlainText(), QStringLiteral("改过的内容"));

        // Only now does the event loop run, letting the newer answer or its failure arrive.
        QVERIFY(QTest::qWaitFor([this] { return !presenter()->isSending(); }, 20000));
        // The box shows only if the newer answer confirmed; either way the changed text survives
        // until a new countdown ends.
        QCOMPARE(box()->isVisible(), newerArrives);
        QVERIFY(mDialog->isVisible());
        QCOMPARE(content()->toPlainText(), QStringLiteral("改过的内容"));
        if (!newerArrives)
            return;
        QCOMPARE(box()->title(), thanks(3));
        // The new countdown runs from 3 to 0 and then empties the fields.
        for (int i = 0; i < 3; ++i)
            presenter()->onFeekbackResult();
        QVERIFY(!mDialog->isVisible());
        QVERIFY(content()->toPlainText().isEmpty());
    }

    // Cancel closes the dialog only; the countdown still ends and clears it.
    void cancelLeavesTheCountdownRunning()
    {
        fill(QStringLiteral("标题"), QStringLiteral("内容"));
        QVERIFY(submitAndWait());
        // Cancel hides only the dialog; the countdown box stays up.
        QTest::mouseClick(button("mFeedbackCancel"), Qt::LeftButton);
        QVERIFY(!mDialog->isVisible());
        QVERIFY(box()->isVisible());
        // Three ticks end the countdown, which still clears the hidden dialog's fields.
        for (int i = 0; i < 3; ++i)
            presenter()->onFeekbackResult();
        QVERIFY(!box()->isVisible());
        QVERIFY(title()->text().isEmpty());
    }

    void groupPage_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // empty: nothing opens
        // A 64-character key that must appear unchanged after idkey=.
        const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
        QTest::newRow("configured") << "qm.example.com" << key
                                    << "https://qm.example.com/wpa/qunwpa?idkey=" + key;
        // Reserved characters in the key are percent-encoded: & as %26, = as %3D, # as %23 and a
        // space as %20.
        QTest::newRow("key encoded") << "qm.example.com" << "a&b=c#d e"
                                     << "https://qm.example.com/wpa/qunwpa?idkey=a%26b%3Dc%23d%20e";
        // A port in the host is kept in the address.
        QTest::newRow("host with port") << "qm.example.com:8443" << "k"
                                        << "https://qm.example.com:8443/wpa/qunwpa?idkey=k";
        // A host carrying a path or query is refused, and nothing opens.
        QTest::newRow("host with a path") << "evil.example.com/x?" << "k" << "";
        QTest::newRow("no host") << "" << "k" << "";
        QTest::newRow("no key") << "qm.example.com" << "" << "";
    }

    void groupPage()
    {
        QFETCH(QString, host);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ServiceConfig::getInstance().setValue(ServiceConfig::GroupHost, host);
        ServiceConfig::getInstance().setValue(ServiceConfig::GroupKey, key);
        // Collects the addresses the dialog asks to open with these schemes.
        UrlCatcher catcher({"https", "http"});
        LogCapture log;
        // Clicked twice: a valid setting opens the page on each click, so two addresses are
        // expected.
        QTest::mouseClick(button("mButtonJoin"), Qt::LeftButton);
        QTest::mouseClick(button("mButtonJoin"), Qt::LeftButton);
        QVERIFY(mDialog->isVisible());
        if (expected.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
            // The not-configured message is checked only for a missing host or key, and must
            // appear once despite two clicks.
            if (host.isEmpty() || key.isEmpty())
                QCOMPARE(log.count(QStringLiteral("is not configured")), 1);
            return;
        }
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls.first().toString(QUrl::FullyEncoded), expected);
        // Decoding the query gives back the key exactly.
        QCOMPARE(QUrlQuery(catcher.urls.first()).queryItemValue("idkey", QUrl::FullyDecoded), key);
        // The address carries the key, so it must not be written to the log.
        QVERIFY(!log.all().contains("idkey"));
    }
};

VELMORA_TEST(tst_FeedbackDialog)
#include "tst_FeedbackDialog.moc"
