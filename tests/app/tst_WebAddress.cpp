#include "VelmoraTest.h"

#include "LogCapture.h"
#include "app/WebAddress.h"
#include "desktop/UrlCatcher.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// Takes https addresses and opens another address from within.
class InnerOpener : public QObject
{
    Q_OBJECT
public:
    explicit InnerOpener(const QUrl &url)
        : mUrl(url)
    {
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    ~InnerOpener() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<bool> opened;

public slots:
    void open(const QUrl &) { opened << openAddress(mUrl); }

private:
    QUrl mUrl;
};

namespace {
// The log line of an address that did not open, by its scheme and host.
QString notOpened(const QString &schemeAndHost)
{
    return QStringLiteral("could not open \"%1\" (%2 bytes)").arg(schemeAndHost).arg(schemeAndHost.toUtf8().size());
}
} // namespace

// Opening addresses: what the log may show of an address the desktop does not
// open. Under offscreen nothing opens an address unless a catcher takes it,
// and Qt warns about it in its own words.
class tst_WebAddress : public QObject
{
    Q_OBJECT

private slots:
    void failedOpenLogsSchemeAndHost_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("logged");  // the line that names the address
        QTest::addColumn<QStringList>("never"); // nothing of these reaches the log

        QUrl search("https://search.test/s");
        search.setQuery("wd=" + QUrl::toPercentEncoding("secret words & more"));
        QTest::newRow("search words") << search << notOpened("https://search.test")
                                      << QStringList{"secret", "wd=", "more"};
        QTest::newRow("user info and fragment") << QUrl("http://anna:pw123@example.com:8080/a/b?key=k1#frag")
                                                << notOpened("http://example.com")
                                                << QStringList{"anna", "pw123", "/a/b", "key=", "k1", "frag"};
        QTest::newRow("unicode query") << QUrl("https://search.test/s?wd=红烧肉") << notOpened("https://search.test")
                                       << QStringList{"红烧肉", "%E7%BA%A2", "wd="};
        // A search pattern that takes the words into the path.
        QTest::newRow("words in the path")
            << QUrl("https://search.test/search/" + QUrl::toPercentEncoding("天气预报 secret"))
            << notOpened("https://search.test") << QStringList{"天气预报", "%E5%A4%A9", "secret", "search/"};
        QTest::newRow("local file") << QUrl::fromLocalFile("/home/anna/diary 2024.txt")
                                    << "could not open a local path of 25 characters" << QStringList{"anna", "diary"};
    }

    void failedOpenLogsSchemeAndHost()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, logged);
        QFETCH(QStringList, never);

        LogCapture log;
        QVERIFY(!openAddress(url));
        QCOMPARE(log.count(logged), 1);
        // Qt's own warning is there, without the whole address.
        QVERIFY2(log.lines(QtWarningMsg).size() >= 2, qPrintable(log.all()));
        for (const QString &word : never)
            QVERIFY2(!log.all().contains(word), qPrintable(word + " in: " + log.all()));
    }

    void openedAddressIsNotLogged()
    {
        UrlCatcher catcher({"https"});
        LogCapture log;
        const QUrl url("https://search.test/s?wd=words");
        QVERIFY(openAddress(url));
        QCOMPARE(catcher.urls, QList<QUrl>{url});
        QCOMPARE(log.lines(), QStringList());
    }

    // A URL handler that opens another address while the first is being
    // opened: both addresses stay out of the log, and afterwards messages
    // reach the handler that was in place before, once each.
    void openWithinAnOpen()
    {
        InnerOpener inner(QUrl("nope://inner.test/x?inner=secret2"));
        LogCapture log;
        QVERIFY(openAddress(QUrl("https://outer.test/s?wd=secret1")));
        QCOMPARE(inner.opened, QList<bool>{false});
        QCOMPARE(log.count(notOpened("nope://inner.test")), 1);
        QVERIFY2(log.lines(QtWarningMsg).size() >= 2, qPrintable(log.all()));
        QVERIFY2(!log.all().contains("secret"), qPrintable(log.all()));

        log.clear();
        qWarning("after the open");
        QCOMPARE(log.lines(), QStringList{"after the open"});
    }

    // The handler is swapped for the whole process while an address opens:
    // another thread's messages meanwhile pass through it unchanged, once each,
    // also when they name the same address.
    void otherThreadsLogThroughAnOpen()
    {
        // Thousands of lines: kept from the test's output.
        const QtMessageHandler testOutput =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        const auto restore = qScopeGuard([testOutput] { qInstallMessageHandler(testOutput); });
        LogCapture log;
        std::atomic<bool> stop{false};
        std::atomic<int> logged{0};
        std::unique_ptr<QThread> logger(QThread::create([&stop, &logged] {
            while (!stop.load()) {
                qWarning("thread line %d nope://words.test/s?q=mine", logged.load());
                ++logged;
            }
        }));
        logger->start();
        int opens = 0;
        // Opens go on while the thread logs thousands of lines.
        for (; opens < 2000 || logged.load() < 5000; ++opens)
            QVERIFY(!openAddress(QUrl("nope://words.test/s?q=mine")));
        stop = true;
        QVERIFY(logger->wait(60000));

        const QStringList threadLines = log.lines().filter("thread line");
        QCOMPARE(threadLines.size(), logged.load());
        for (int i = 0; i < threadLines.size(); ++i)
            QCOMPARE(threadLines.at(i), QStringLiteral("thread line %1 nope://words.test/s?q=mine").arg(i));
        QCOMPARE(log.count(notOpened("nope://words.test")), opens);
    }
};

VELMORA_TEST(tst_WebAddress)
#include "tst_WebAddress.moc"
