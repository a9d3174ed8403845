#include "VelmoraTest.h"

#include "app/ServiceConfig.h"
#include "speech/BaiduTranslate.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

#include <cstdlib>

namespace {
const QString kAppId = "20260101000000001";
const QString kSecret = "TestSecretKey0123456";

// The raw (still encoded) value of a key in the address's query.
QString rawValue(const QString &url, const QString &key)
{
    const QString query = url.mid(url.indexOf('?') + 1);
    for (const QString &pair : query.split('&')) {
        if (pair.startsWith(key + "="))
            return pair.mid(key.size() + 1);
    }
    return QStringLiteral("<absent>");
}

QString md5(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}
} // namespace

class tst_BaiduTranslate : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        auto &config = ServiceConfig::getInstance();
        config.setValue(ServiceConfig::TranslateUrl, "http://127.0.0.1:9/");
        config.setValue(ServiceConfig::TranslateAppId, kAppId);
        config.setValue(ServiceConfig::TranslateSecret, kSecret);
    }

    void cleanupTestCase()
    {
        ServiceConfig::getInstance().reload();
    }

    void encoders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << QString() << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("unreserved stay") << "aZ09-._~" << "aZ09-._~" << md5("aZ09-._~");
        QTest::newRow("reserved and space") << "a b&c=d+e/f?g#h%"
                                            << "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25" << md5("a b&c=d+e/f?g#h%");
        QTest::newRow("chinese") << QString::fromUtf8("中") << "%E4%B8%AD"
                                 << QString(QCryptographicHash::hash("\xE4\xB8\xAD", QCryptographicHash::Md5).toHex());
    }

    void encoders()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QFETCH(QString, digest);
        QCOMPARE(BaiduTranslate::UrlEncode(text), encoded);
        QCOMPARE(BaiduTranslate::MD5Encode(text), digest);
    }

    void signedAddress_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("encodedQ");
        QTest::newRow("ampersand") << "rock & roll" << "rock%20%26%20roll";
        QTest::newRow("chinese") << QString::fromUtf8("中文") << "%E4%B8%AD%E6%96%87";
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("query-like") << "a=1&sign=x#y" << "a%3D1%26sign%3Dx%23y";
    }

    void signedAddress()
    {
        QFETCH(QString, q);
        QFETCH(QString, encodedQ);
        const QString url = BaiduTranslate::getInstance()->buildUrl("auto", "zh-TW", q);
        QVERIFY(url.startsWith("http://127.0.0.1:9/api/trans/vip/translate?q="));
        // Keys in this order, nothing else.
        QCOMPARE(QUrlQuery(url.mid(url.indexOf('?') + 1)).queryItems().size(), 6);
        QRegularExpression order("\\?q=[^&]*&from=[^&]*&to=[^&]*&appid=[^&]*&salt=[^&]*&sign=[^&]*$");
        QVERIFY2(order.match(url).hasMatch(), qPrintable(url));

        QCOMPARE(rawValue(url, "q"), encodedQ);
        QCOMPARE(rawValue(url, "from"), QString("auto"));
        QCOMPARE(rawValue(url, "to"), QString("zh-TW"));
        QCOMPARE(rawValue(url, "appid"), kAppId);
        const QString salt = rawValue(url, "salt");
        QVERIFY(QRegularExpression("^[0-9]+$").match(salt).hasMatch());
        // Signed over the text itself, not its encoding; the secret is never sent.
        const QString sign = rawValue(url, "sign");
        QCOMPARE(sign, md5(kAppId + q + salt + kSecret));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(sign).hasMatch());
        QVERIFY(!url.contains(kSecret));
    }

    void everyAddressHasItsOwnSalt()
    {
        BaiduTranslate *translate = BaiduTranslate::getInstance();
        const QString first = translate->buildUrl("en", "zh", "hello");
        const QString second = translate->buildUrl("en", "zh", "hello");
        QVERIFY(rawValue(first, "salt") != rawValue(second, "salt"));
        QVERIFY(rawValue(first, "sign") != rawValue(second, "sign"));
    }

    void saltsDifferFromStartToStart()
    {
        // The C library's generator as every start of the program finds it.
        std::srand(1);
        const QString first = rawValue(BaiduTranslate::getInstance()->buildUrl("en", "zh", "hello"), "salt");
        std::srand(1);
        const QString second = rawValue(BaiduTranslate::getInstance()->buildUrl("en", "zh", "hello"), "salt");
        QVERIFY(first != second);
    }

    void unconfiguredGivesNoAddress()
    {
        ServiceConfig::getInstance().setValue(ServiceConfig::TranslateSecret, QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Translation is not configured"));
        QVERIFY(BaiduTranslate::getInstance()->buildUrl("en", "zh", "hello").isEmpty());
        // Said once, not once per address.
        QVERIFY(BaiduTranslate::getInstance()->buildUrl("en", "zh", "hello").isEmpty());
    }
};

VELMORA_TEST(tst_BaiduTranslate)
#include "tst_BaiduTranslate.moc"
