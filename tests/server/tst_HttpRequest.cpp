/*
 * Checks the shared HttpRequest instance against a local FakeHttpServer: asynchronous get and post
 * with answer, time-out and error callbacks, blocking syncGet and syncPost, and downloadFile with
 * a byte cap, progress reports and a stall interval. Each test sets a route on the server, starts
 * a request, and records the callbacks in a Calls object. It then spins the event loop with the
 * QTRY macros until the expected events appear, and often waits a little longer to show that no
 * second callback follows. Because every test uses the same HttpRequest, init builds a fresh
 * server for each test function and data row, and cleanup puts back the stall interval that one
 * test shortens.
 */
#include "VelmoraTest.h"

#include "LogCapture.h"
#include "http/FakeHttpServer.h"
#include "server/HttpRequest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Everything that reached the callbacks of one request, in order.
struct Calls {
    // Ordered log of the answer, timeout, error and result callbacks; progress steps are kept
    // apart, so comparing events ignores how many progress steps arrived.
    QStringList events;
    // Body of the last answer; it stays empty unless the answer callback ran.
    QByteArray body;
    // Address handed to the timeout or error callback, compared against the full address the test
    // passed in, query included.
    QString url;
    // Stays NoError until the error callback runs, so a comparison against a real error code shows
    // that the callback fired.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Each pair is (total, received) in the order reported, as in the lambda below.
    QList<QPair<qint64, qint64>> progress;

    // Each factory returns a lambda that captures this, so a Calls object has to stay alive for as
    // long as its request can still call back; the tests keep it on the stack until the awaited
    // events have arrived.
    HttpRequest::HandleFunc answer()
    {
        return [this](const QByteArray &b) { events << "answer"; body = b; };
    }
    HttpRequest::TimeoutFunc timeout()
    {
        return [this](QString u) { events << "timeout"; url = u; };
    }
    HttpRequest::ErrorFunc failed()
    {
        return [this](QString u, QNetworkReply::NetworkError e) {
            events << "error";
            url = u;
            error = e;
        };
    }
    HttpRequest::DownloadProgressFunc progressed()
    {
        return [this](qint64 total, qint64 received) { progress << qMakePair(total, received); };
    }
    HttpRequest::DownloadResultFunc result()
    {
        // The bool goes through QString::arg as an int, so a successful download logs "result 1
        // /path/to/file", the string the download tests compare against.
        return [this](bool ok, QString path) { events << QString("result %1 %2").arg(ok).arg(path); };
    }
};

// Larger than any body of these tests but those about the cap.
constexpr qint64 kCap = 16 * 1024 * 1024;

// Fills size bytes with the repeating alphabet, so a dropped or shifted byte changes the content;
// for example, index 27 holds 'a' + 27 % 26 = 'b'.
QByteArray bigBody(int size)
{
    QByteArray data;
    // Reserving once avoids repeated reallocation while the loop appends one byte at a time.
    data.reserve(size);
    for (int i = 0; i < size; ++i)
        data.append(char('a' + i % 26));
    return data;
}
} // namespace

class tst_HttpRequest : public QObject
{
    Q_OBJECT

private:
    // Parented to the test object but deleted in cleanup, so each test starts with no routes and
    // an empty request log.
    FakeHttpServer *mServer = nullptr;
    // Not owned here: it is the process-wide instance from getInstance, and settings changed on it
    // carry over to later tests.
    HttpRequest *mHttp = nullptr;

    // Plain concatenation, so path must start with "/" and may carry a query string.
    QString url(const QString &path) const { return mServer->baseUrl() + path; }

private slots:
    // Qt runs this before every test function and every data row; a failed listen fails that test
    // before any request is made.
    void init()
    {
        mServer = new FakeHttpServer(this);
        QVERIFY(mServer->listen());
        mHttp = HttpRequest::getInstance();
    }

    // stalledDownloadFails lowers the stall interval to 300 ms on the shared instance; without
    // this reset, later slow downloads would be cut off as stalled.
    void cleanup()
    {
        mHttp->setDownloadStallInterval(HttpRequest::kDownloadStallMs);
        delete mServer;
        mServer = nullptr;
    }

    void singleInstance()
    {
        // Two calls must return the same pointer, which is what lets init and cleanup share
        // settings through mHttp.
        QCOMPARE(HttpRequest::getInstance(), HttpRequest::getInstance());
    }

    void answerReachesOnlyTheAnswerCallback_data()
    {
        QTest::addColumn<bool>("isPost");
        QTest::newRow("get") << false;
        QTest::newRow("post") << true;
    }

    void answerReachesOnlyTheAnswerCallback()
    {
        QFETCH(bool, isPost);
        // The message holds non-ASCII UTF-8, so the byte-for-byte comparison below shows that the
        // body is passed on without re-encoding.
        const QByteArray answer = "{\"code\":1,\"msg\":\"中文\"}";
        mServer->setRoute("/a/b", 200, answer);
        Calls calls;
        // A short time-out that must not fire once the answer is in.
        if (isPost)
            mHttp->post(url("/a/b?x=1"), "{\"k\":2}", calls.answer(), 300, calls.timeout(), calls.failed());
        else
            mHttp->get(url("/a/b?x=1"), calls.answer(), 300, calls.timeout(), calls.failed());
        // QTRY_COMPARE spins the event loop until the events match or its default time-out runs
        // out.
        QTRY_COMPARE(calls.events, QStringList{"answer"});
        QCOMPARE(calls.body, answer);

        // Exactly one request reached the server, so the answer did not come from a retry.
        QCOMPARE(mServer->requests().size(), 1);
        const FakeHttpServer::Request request = mServer->requests().first();
        QCOMPARE(request.method, QByteArray(isPost ? "POST" : "GET"));
        QCOMPARE(request.path, QString("/a/b"));
        // The server strips the query from the path, so the "x=1" is checked separately to show
        // that it was sent.
        QCOMPARE(request.queryValue("x"), QString("1"));
        // Every asynchronous request is labelled JSON, GETs included.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, isPost ? QByteArray("{\"k\":2}") : QByteArray());

        // Waiting 600 ms, twice the 300 ms time-out, gives any time-out timer still armed after
        // the answer time to fire and add "timeout".
        QTest::qWait(600);
        QCOMPARE(calls.events, QStringList{"answer"});
    }

    void timeoutThenCancellationErrorOnce_data()
    {
        QTest::addColumn<bool>("isPost");
        QTest::newRow("get") << false;
        QTest::newRow("post") << true;
    }

    void timeoutThenCancellationErrorOnce()
    {
        QFETCH(bool, isPost);
        // A Silent route takes the request but never answers, so only the 150 ms time-out can end
        // it.
        FakeHttpServer::Route silent;
        silent.mode = FakeHttpServer::Mode::Silent;
        mServer->setRoute("/silent", silent);
        Calls calls;
        const QString address = url("/silent?q=1");
        if (isPost)
            mHttp->post(address, "{}", calls.answer(), 150, calls.timeout(), calls.failed());
        else
            mHttp->get(address, calls.answer(), 150, calls.timeout(), calls.failed());
        // The time-out callback comes first and the error callback follows with
        // OperationCanceledError, the code Qt reports for an aborted reply.
        QTRY_COMPARE(calls.events, (QStringList{"timeout", "error"}));
        QCOMPARE(calls.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(calls.url, address);
        // The extra wait shows that neither callback is delivered a second time.
        QTest::qWait(300);
        QCOMPARE(calls.events, (QStringList{"timeout", "error"}));
    }

    void failureReachesOnlyTheErrorCallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        // The 404 carries a body, yet it must reach only the error callback and never the answer
        // callback.
        QTest::newRow("404 with a body") << 404 << int(FakeHttpServer::Mode::Normal)
                                         << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500") << 500 << int(FakeHttpServer::Mode::Normal)
                             << int(QNetworkReply::InternalServerError);
        // Close mode drops the connection with no status line, which Qt reports as
        // RemoteHostClosedError although the route says 200.
        QTest::newRow("closed without answer") << 200 << int(FakeHttpServer::Mode::Close)
                                               << int(QNetworkReply::RemoteHostClosedError);
    }

    void failureReachesOnlyTheErrorCallback()
    {
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(int, expected);
        FakeHttpServer::Route route;
        route.status = status;
        route.body = "{\"code\":1}";
        route.mode = FakeHttpServer::Mode(mode);
        mServer->setRoute("/fail", route);
        Calls calls;
        // The 5000 ms time-out is long enough that an error seen here comes from the server's
        // answer, not from the timer.
        mHttp->get(url("/fail"), calls.answer(), 5000, calls.timeout(), calls.failed());
        QTRY_COMPARE(calls.events, QStringList{"error"});
        QCOMPARE(int(calls.error), expected);
        // A short wait shows that no late answer or timeout follows the error.
        QTest::qWait(100);
        QCOMPARE(calls.events, QStringList{"error"});
    }

    void addressThatCannotBeSentFailsWithoutRequest_data()
    {
        QTest::addColumn<QString>("address");
        // None of these is an http or https address: an empty string, a path with no host, another
        // scheme and a local file.
        QTest::newRow("empty") << QString();
        QTest::newRow("bare path") << QString("/DravikVelmoraV2Mac/version/appVersion");
        QTest::newRow("other scheme") << QString("ftp://127.0.0.1/x");
        QTest::newRow("local file") << QString("file:///etc/passwd");
    }

    void addressThatCannotBeSentFailsWithoutRequest()
    {
        QFETCH(QString, address);
        Calls calls;
        mHttp->get(address, calls.answer(), 5000, calls.timeout(), calls.failed());
        // Never inside the caller's own call.
        QVERIFY(calls.events.isEmpty());
        // Every row fails with ProtocolUnknownError, whatever the reason the address is unusable.
        QTRY_COMPARE(calls.events, QStringList{"error"});
        QCOMPARE(calls.error, QNetworkReply::ProtocolUnknownError);

        // The "keep" sentinel shows that a refused syncGet neither clears nor writes the output
        // buffer.
        QByteArray out = "keep";
        QVERIFY(!mHttp->syncGet(address, &out));
        QCOMPARE(out, QByteArray("keep"));

        QTemporaryDir dir;
        Calls download;
        mHttp->downloadFile(address, dir.filePath("f"), kCap, download.progressed(), download.result(),
                            download.failed());
        QTRY_COMPARE(download.events, QStringList{"error"});
        // The refused download must not create its target file in the empty temporary folder.
        QVERIFY(QDir(dir.path()).isEmpty());
        // The check comes after all three calls, so none of the get, syncGet or downloadFile
        // attempts reached the server.
        QVERIFY(mServer->requests().isEmpty());
    }

    void syncGetAppendsAfterExistingData()
    {
        mServer->setRoute("/token", 200, "new");
        QByteArray out = "old-";
        QVERIFY(mHttp->syncGet(url("/token?secret=s"), &out));
        // syncGet appends instead of replacing: "old-" plus the answer "new" gives "old-new".
        QCOMPARE(out, QByteArray("old-new"));
        QCOMPARE(mServer->requests().size(), 1);
        // The blocking GET sets no content type.
        QVERIFY(mServer->requests().first().header("Content-Type").isEmpty());
        // The query value reaches the server unchanged, even though it is kept out of what is
        // logged.
        QCOMPARE(mServer->requests().first().queryValue("secret"), QString("s"));
    }

    void syncGetFromAWorkerThread()
    {
        // The text-to-speech worker fetches its token and clip this way.
        mServer->setRoute("/clip", 200, "mp3");
        QByteArray out;
        bool ok = false;
        // QThread::create runs the lambda on a new thread; it captures out and ok by reference, so
        // both are read only after the thread has finished.
        QScopedPointer<QThread> worker(QThread::create([&]() { ok = mHttp->syncGet(url("/clip"), &out); }));
        worker->start();
        // QTRY_VERIFY keeps the main event loop running while the worker's blocking call is in
        // progress.
        QTRY_VERIFY(worker->isFinished());
        QVERIFY(ok);
        QCOMPARE(out, QByteArray("mp3"));
    }

    void syncPostSendsAForm()
    {
        mServer->setRoute("/form", 200, "done");
        QByteArray out;
        QVERIFY(mHttp->syncPost(url("/form"), "a=1&b=2", &out));
        QCOMPARE(out, QByteArray("done"));
        const FakeHttpServer::Request request = mServer->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // Unlike the asynchronous calls, which send JSON, the blocking POST labels its body as a
        // form.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, QByteArray("a=1&b=2"));
    }

    void syncFailuresLeaveOutputUntouched_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::newRow("404") << 404 << int(FakeHttpServer::Mode::Normal);
        QTest::newRow("closed") << 200 << int(FakeHttpServer::Mode::Close);
        // Silent mode never answers, so syncGet must give up on its own wait and report failure.
        QTest::newRow("no answer within the wait") << 200 << int(FakeHttpServer::Mode::Silent);
    }

    void syncFailuresLeaveOutputUntouched()
    {
        QFETCH(int, status);
        QFETCH(int, mode);
        FakeHttpServer::Route route;
        route.status = status;
        route.body = "body";
        route.mode = FakeHttpServer::Mode(mode);
        mServer->setRoute("/sync", route);
        QByteArray out = "before";
        QVERIFY(!mHttp->syncGet(url("/sync"), &out));
        // Every failure, whether status, closed connection or no answer, leaves the caller's bytes
        // as they were.
        QCOMPARE(out, QByteArray("before"));
        // Unlike refused addresses, these requests were sent, so the failure happened after
        // sending.
        QVERIFY(!mServer->requests().isEmpty());
    }

    void downloadWritesTheWholeBody_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("lengthKnown");
        // lengthKnown says whether the server announces a length: Normal and Slow do, while
        // Chunked and NoLength (the body ends when the connection closes) do not.
        QTest::newRow("at once") << int(FakeHttpServer::Mode::Normal) << true;
        QTest::newRow("slowly") << int(FakeHttpServer::Mode::Slow) << true;
        QTest::newRow("chunked") << int(FakeHttpServer::Mode::Chunked) << false;
        QTest::newRow("until close") << int(FakeHttpServer::Mode::NoLength) << false;
    }

    void downloadWritesTheWholeBody()
    {
        QFETCH(int, mode);
        QFETCH(bool, lengthKnown);
        // 200000 bytes is large enough for several progress steps when the body is sent in pieces.
        const QByteArray body = bigBody(200000);
        FakeHttpServer::Route route;
        route.body = body;
        route.contentType = "application/octet-stream";
        route.mode = FakeHttpServer::Mode(mode);
        // Qt reports progress at most every 100 ms; leave room for several steps.
        route.intervalMs = 150;
        mServer->setRoute("/file", route);

        QTemporaryDir dir;
        const QString path = dir.filePath("installer.dmg");
        Calls calls;
        mHttp->downloadFile(url("/file?version=1"), path, kCap, calls.progressed(), calls.result(), calls.failed());
        // The result callback receives the exact target path given to downloadFile.
        QTRY_COMPARE(calls.events, QStringList{QString("result 1 %1").arg(path)});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        // Only the target remains in the folder, so no partial or helper file is left behind after
        // success.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"installer.dmg"});
        // Downloads also carry the JSON content type that asynchronous requests send.
        QCOMPARE(mServer->requests().first().header("Content-Type"), QByteArray("application/json"));

        // Normal needs at least one progress step; the paced modes spread the body over time and
        // must produce at least two.
        QVERIFY(calls.progress.size() > (mode == int(FakeHttpServer::Mode::Normal) ? 0 : 1));
        // The last step reports every byte received: 200000.
        QCOMPARE(calls.progress.last().second, body.size());
        // While the body arrives the total is the announced length, or -1 when
        // none was announced (Qt reports the final size with the last step).
        for (int i = 0; i + 1 < calls.progress.size(); ++i)
            QCOMPARE(calls.progress.at(i).first, lengthKnown ? body.size() : -1);
    }

    void failedDownloadLeavesNoFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        // Truncated breaks the connection partway through the 100000-byte body.
        QTest::newRow("connection broken") << 200 << int(FakeHttpServer::Mode::Truncated)
                                           << int(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("404") << 404 << int(FakeHttpServer::Mode::Normal)
                             << int(QNetworkReply::ContentNotFoundError);
    }

    void failedDownloadLeavesNoFile()
    {
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(int, expected);
        FakeHttpServer::Route route;
        route.status = status;
        route.body = bigBody(100000);
        route.mode = FakeHttpServer::Mode(mode);
        mServer->setRoute("/file", route);

        QTemporaryDir dir;
        const QString path = dir.filePath("picture.png");
        Calls calls;
        mHttp->downloadFile(url("/file"), path, kCap, calls.progressed(), calls.result(), calls.failed());
        QTRY_COMPARE(calls.events, QStringList{"error"});
        QCOMPARE(int(calls.error), expected);
        // On failure, the message lists whatever names were left in the folder.
        QVERIFY2(QDir(dir.path()).isEmpty(), qPrintable(QDir(dir.path()).entryList().join(',')));

        // A good file already under that name survives a failed replacement.
        QFile old(path);
        // A second run over an existing file checks that the failed download does not overwrite or
        // remove it.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("good");
        old.close();
        Calls again;
        mHttp->downloadFile(url("/file"), path, kCap, again.progressed(), again.result(), again.failed());
        QTRY_COMPARE(again.events, QStringList{"error"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("good"));
        // No temporary copy from the failed attempt remains next to the kept file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.png"});
    }

    // A download is aborted through its own reply; another one runs on.
    void abortEndsOnlyThatDownload()
    {
        // 20 pieces at 50 ms intervals spread 100000 bytes over about one second, leaving time to
        // abort the first download midway.
        FakeHttpServer::Route slow;
        slow.body = bigBody(100000);
        slow.mode = FakeHttpServer::Mode::Slow;
        slow.pieces = 20;
        slow.intervalMs = 50;
        mServer->setRoute("/slow", slow);

        QTemporaryDir dir;
        Calls first;
        Calls second;
        // downloadFile returns the reply, so the caller can abort one download without touching
        // the other.
        QNetworkReply *one = mHttp->downloadFile(url("/slow"), dir.filePath("one"), kCap, first.progressed(),
                                                 first.result(), first.failed());
        mHttp->downloadFile(url("/slow"), dir.filePath("two"), kCap, second.progressed(), second.result(),
                            second.failed());
        QVERIFY(one);
        // Waiting until some bytes have arrived makes the abort interrupt a body in progress, not
        // a request still waiting for an answer.
        QTRY_VERIFY(!first.progress.isEmpty() && first.progress.last().second > 0);
        one->abort();
        QTRY_COMPARE(first.events, QStringList{"error"});
        QCOMPARE(first.error, QNetworkReply::OperationCanceledError);
        // The longer time-out leaves room for the second download to receive all its paced pieces
        // after the first one is aborted.
        QTRY_COMPARE_WITH_TIMEOUT(second.events, QStringList{QString("result 1 %1").arg(dir.filePath("two"))}, 20000);
        // The aborted download left no file; only the completed "two" remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"two"});
    }

    // A body announced or found longer than the cap is refused and leaves no
    // file; what fits is kept, also a compressed body that unpacks to more than
    // its announced (compressed) length. Bytes past an announced length are
    // not part of the body.
    void downloadLimits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("announced"); // instead of the body's length; -1: none or the body's
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<int>("kept"); // the size of the file kept, -1 for none
        const int normal = int(FakeHttpServer::Mode::Normal);
        const int endless = int(FakeHttpServer::Mode::Endless);
        // With the cap at 4096 in the test below, a 4096-byte body fits exactly, while 4097
        // announced through the length is refused.
        QTest::newRow("at the cap") << normal << 4096 << qint64(-1) << false << 4096;
        QTest::newRow("announced above the cap") << normal << 4097 << qint64(-1) << false << -1;
        QTest::newRow("no length, above the cap") << int(FakeHttpServer::Mode::NoLength) << 5000 << qint64(-1)
                                                  << false << -1;
        QTest::newRow("chunked, above the cap") << int(FakeHttpServer::Mode::Chunked) << 5000 << qint64(-1) << false
                                                << -1;
        // An Endless route with no announced length never ends, so it passes the cap and is
        // refused.
        QTest::newRow("endless") << endless << 1000 << qint64(-1) << false << -1;
        // With 1500 announced, the file holds exactly 1500 bytes even though the server keeps
        // sending.
        QTest::newRow("more sent than announced") << endless << 1000 << qint64(1500) << false << 1500;
        // Refused on the announcement, before a byte is taken: not as a body cut short.
        QTest::newRow("50 GiB announced, 1000 bytes sent") << normal << 1000 << qint64(50) * 1024 * 1024 * 1024
                                                           << false << -1;
        // 4000 unpacked bytes fit under the 4096 cap, though the compressed stream announces a
        // smaller length.
        QTest::newRow("compressed, unpacks past its length") << normal << 4000 << qint64(-1) << true << 4000;
    }

    void downloadLimits()
    {
        QFETCH(int, mode);
        QFETCH(int, size);
        QFETCH(qint64, announced);
        QFETCH(bool, compressed);
        QFETCH(int, kept);
        // An all-'v' body lets the check below build the expected file as QByteArray(kept, 'v')
        // for any kept size.
        QByteArray body(size, 'v');
        FakeHttpServer::Route route;
        route.mode = FakeHttpServer::Mode(mode);
        route.announcedLength = announced;
        route.contentType = "application/octet-stream";
        route.body = body;
        if (compressed) {
            // qCompress puts a 4-byte length before the zlib data; dropping it leaves the bare
            // stream that deflate encoding expects.
            route.body = qCompress(body).mid(4); // a zlib stream
            // The CRLF inside the value gives the answer a separate Content-Encoding header line.
            route.contentType += "\r\nContent-Encoding: deflate";
        }
        mServer->setRoute("/file", route);

        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        Calls calls;
        // Here the cap is 4096, not kCap, so the rows above can cross it with small bodies.
        mHttp->downloadFile(url("/file"), path, 4096, calls.progressed(), calls.result(), calls.failed());
        QTRY_VERIFY_WITH_TIMEOUT(!calls.events.isEmpty(), 20000);
        if (kept >= 0) {
            QCOMPARE(calls.events, QStringList{QString("result 1 %1").arg(path)});
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray(kept, 'v'));
        } else {
            QCOMPARE(calls.events, QStringList{"error"});
            // Every refusal over the cap, whether announced, found while reading or endless,
            // reports UnknownContentError.
            QCOMPARE(calls.error, QNetworkReply::UnknownContentError);
            QVERIFY2(QDir(dir.path()).isEmpty(), qPrintable(QDir(dir.path()).entryList().join(',')));
            // Nothing above the cap is reported as progress.
            for (const auto &step : qAsConst(calls.progress))
                QVERIFY(step.first <= 4096 && step.second <= 4096);
        }
        // The connection to the server is closed either way.
        QTRY_COMPARE_WITH_TIMEOUT(mServer->openConnections(), 0, 20000);
    }

    void downloadIntoMissingFolderFailsWithoutRequest()
    {
        mServer->setRoute("/file", 200, "data");
        QTemporaryDir dir;
        Calls calls;
        mHttp->downloadFile(url("/file"), dir.filePath("missing/file"), kCap, calls.progressed(), calls.result(),
                            calls.failed());
        QTRY_COMPARE(calls.events, QStringList{"error"});
        // The short wait gives a late request time to arrive before the log is checked for one.
        QTest::qWait(50);
        QVERIFY(mServer->requests().isEmpty());
    }

    // A file name built from a peer's text that cannot be stored: the one line
    // that says so holds an excerpt of the path, escaped.
    void unstorableDownloadGivesOneShortLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderInTheWay"); // a folder takes the name during the download
        QTest::addColumn<QString>("line");
        const QString huge(100000, QLatin1Char('p'));
        // The path is 100000 characters long, far more than the 1200-character limit on the line
        // checked below.
        QTest::newRow("name of 100,000 characters") << huge << false << "downloadFile: cannot store";
        QTest::newRow("in a missing folder of 100,000 characters") << huge + "/picture" << false
                                                                   << "downloadFile: cannot write";
        // The name holds an escape character, and the folder created mid-download blocks storing
        // the finished file.
        QTest::newRow("a folder in the way, an escape in its name") << "pic\x1b[2Jture" << true
                                                                    << "downloadFile: cannot store";
    }

    void unstorableDownloadGivesOneShortLine()
    {
        QFETCH(QString, name);
        QFETCH(bool, folderInTheWay);
        QFETCH(QString, line);
        mServer->setRoute("/file", 200, "data");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The folder is created only once the request has reached the server, so the download
        // starts normally and fails when the file is stored.
        if (folderInTheWay)
            connect(mServer, &FakeHttpServer::requestReceived, this, [path] { QDir().mkdir(path); });
        LogCapture log;
        Calls calls;
        mHttp->downloadFile(url("/file"), path, kCap, calls.progressed(), calls.result(), calls.failed());
        QTRY_COMPARE(calls.events, QStringList{"error"});
        // Drops the mkdir connection once the error has arrived, so it cannot act on any later
        // request in this test.
        disconnect(mServer, &FakeHttpServer::requestReceived, this, nullptr);
        // A single warning line is expected, not one per failed step.
        QCOMPARE(log.lines(QtWarningMsg).size(), 1);
        QCOMPARE(log.count(line), 1);
        // Whatever the path length, the line must stay under 1200 characters; the message gives
        // its actual length.
        QVERIFY2(log.longestLine() < 1200, qPrintable(QString::number(log.longestLine())));
        // The raw escape character must not appear in the log; it has to be written in escaped
        // form.
        QVERIFY(!log.all().contains(QChar(0x1b)));
    }

    void answersAreReadUpToTheLimit_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        // kMaxAnswerBytes is the answer limit shared by get, post and syncGet.
        const int limit = int(HttpRequest::kMaxAnswerBytes);
        const int normal = int(FakeHttpServer::Mode::Normal);
        // Each call kind gets two rows, for example "get, at the limit" with exactly the limit,
        // which passes, and "get, one byte over", which fails.
        for (const QString call : {"get", "post", "sync"}) {
            const QByteArray c = call.toLatin1();
            QTest::newRow(c + ", at the limit") << call << normal << limit << true;
            QTest::newRow(c + ", one byte over") << call << normal << limit + 1 << false;
        }
        QTest::newRow("get, over without a length") << "get" << int(FakeHttpServer::Mode::NoLength) << limit + 1
                                                    << false;
        // A chunked body three times the limit shows that syncGet stops even when no length is
        // announced.
        QTest::newRow("sync, chunked over") << "sync" << int(FakeHttpServer::Mode::Chunked) << 3 * limit << false;
    }

    void answersAreReadUpToTheLimit()
    {
        QFETCH(QString, call);
        QFETCH(int, mode);
        QFETCH(int, size);
        QFETCH(bool, ok);
        FakeHttpServer::Route route;
        route.body = bigBody(size);
        route.mode = FakeHttpServer::Mode(mode);
        // A 1 ms pace keeps the modes that send in pieces from taking long on bodies near the
        // limit.
        route.intervalMs = 1;
        mServer->setRoute("/big", route);
        if (call == "sync") {
            QByteArray out;
            QCOMPARE(mHttp->syncGet(url("/big"), &out), ok);
            // out starts empty, so a refused answer leaves it at size 0 instead of holding a
            // partial body.
            QCOMPARE(out.size(), ok ? size : 0);
            return;
        }
        Calls calls;
        if (call == "post")
            mHttp->post(url("/big"), "{}", calls.answer(), 20000, calls.timeout(), calls.failed());
        else
            mHttp->get(url("/big"), calls.answer(), 20000, calls.timeout(), calls.failed());
        QTRY_VERIFY_WITH_TIMEOUT(!calls.events.isEmpty(), 20000);
        QCOMPARE(calls.events, QStringList{ok ? "answer" : "error"});
        if (ok)
            QCOMPARE(calls.body.size(), size);
        else
            QCOMPARE(calls.error, QNetworkReply::UnknownContentError);
    }

    void stalledDownloadFails_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<bool>("ok");
        QTest::newRow("no answer at all") << int(FakeHttpServer::Mode::Silent) << 1 << 0 << false;
        // Two pieces 60 s apart leave a silence far longer than the 300 ms stall interval set
        // below.
        QTest::newRow("stops after the headers") << int(FakeHttpServer::Mode::Slow) << 2 << 60000 << false;
        // Longer than the stall interval in all, but never silent that long.
        QTest::newRow("slow but steady") << int(FakeHttpServer::Mode::Slow) << 12 << 50 << true;
    }

    void stalledDownloadFails()
    {
        QFETCH(int, mode);
        QFETCH(int, pieces);
        QFETCH(int, intervalMs);
        QFETCH(bool, ok);
        FakeHttpServer::Route route;
        route.body = bigBody(50000);
        route.mode = FakeHttpServer::Mode(mode);
        route.pieces = pieces;
        route.intervalMs = intervalMs;
        mServer->setRoute("/file", route);
        // Applies to the shared instance until cleanup restores kDownloadStallMs.
        mHttp->setDownloadStallInterval(300);

        QTemporaryDir dir;
        const QString path = dir.filePath("installer.dmg");
        Calls calls;
        mHttp->downloadFile(url("/file"), path, kCap, calls.progressed(), calls.result(), calls.failed());
        QTRY_VERIFY_WITH_TIMEOUT(!calls.events.isEmpty(), 20000);
        if (ok) {
            QCOMPARE(calls.events, QStringList{QString("result 1 %1").arg(path)});
            QCOMPARE(QFileInfo(path).size(), qint64(50000));
        } else {
            QCOMPARE(calls.events, QStringList{"error"});
            // A stall is reported as TimeoutError, unlike the OperationCanceledError of a request
            // time-out.
            QCOMPARE(calls.error, QNetworkReply::TimeoutError);
            // A stalled download leaves no partial file.
            QVERIFY(QDir(dir.path()).isEmpty());
        }
    }

    void loggableAddressHasNoQuery()
    {
        // loggable drops the user name, password and query but keeps the scheme, host, port and
        // path.
        QCOMPARE(HttpRequest::loggable(QString("http://u:p@127.0.0.1:1/api?q=secret&sign=abc")),
                 QString("http://127.0.0.1:1/api"));
        // The path of a call to a server without an address does not read as a file address.
        QCOMPARE(HttpRequest::loggable(QString("/DravikVelmoraV2Mac/version/appDownload?version=2.9")),
                 QString("/DravikVelmoraV2Mac/version/appDownload"));
    }
};

VELMORA_TEST(tst_HttpRequest)
#include "tst_HttpRequest.moc"
