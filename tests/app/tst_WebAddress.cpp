#include "VelmoraTest.h"

#include "LogCapture.h"
#include "app/WebAddress.h"
#include "desktop/UrlCatcher.h"

#include <QtTest>

// Opening addresses: what the log may show of an address the desktop does not
// open. Under offscreen nothing opens an address unless a catcher takes it,
// and Qt warns about it in its own words.
class tst_WebAddress : public QObject
{
    Q_OBJECT

private slots:
    void failedOpenLogsNoQuery_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("logged");  // the address as the log names it
        QTest::addColumn<QStringList>("never"); // nothing of these reaches the log

        QUrl search("https://search.test/s");
        search.setQuery("wd=" + QUrl::toPercentEncoding("secret words & more"));
        QTest::newRow("search words") << search << "https://search.test/s"
                                      << QStringList{"secret", "wd=", "more"};
        QTest::newRow("user info and fragment") << QUrl("http://anna:pw123@example.com:8080/a/b?key=k1#frag")
                                                << "http://example.com:8080/a/b"
                                                << QStringList{"anna", "pw123", "key=", "k1", "frag"};
        QTest::newRow("unicode query") << QUrl("https://search.test/s?wd=红烧肉") << "https://search.test/s"
                                       << QStringList{"红烧肉", "%E7%BA%A2", "wd="};
        QTest::newRow("local file") << QUrl::fromLocalFile("/home/anna/diary 2024.txt")
                                    << "a local path of 25 characters" << QStringList{"anna", "diary"};
    }

    void failedOpenLogsNoQuery()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, logged);
        QFETCH(QStringList, never);

        LogCapture log;
        QVERIFY(!openAddress(url));
        QCOMPARE(log.count("could not open " + logged), 1);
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
};

VELMORA_TEST(tst_WebAddress)
#include "tst_WebAddress.moc"
