#include "VelmoraTest.h"

#include "app/ServiceConfig.h"
#include "speech/Config.h"

#include <QtTest>

class tst_Config : public QObject
{
    Q_OBJECT

private slots:
    void init() { ServiceConfig::getInstance().setValue(ServiceConfig::AsrHost, "127.0.0.1:8080"); }
    void defaults();
    void requestIdIsEncoded_data();
    void requestIdIsEncoded();
    void paramJson();
    void unconfiguredHost();
};

void tst_Config::defaults()
{
    Config config;
    QCOMPARE(config.getUrl(), QString("http://127.0.0.1:8080/open/asr?id=abc"));
    QCOMPARE(config.getTruncDataSize(), 320);
    QCOMPARE(config.toParamJson(),
             QString(R"({"apikey":"","appid":0,"cuid":"73796n14m9","format":"pcm",)"
                     R"("sample_rate":16000,"secretkey":"","task_id":0})"));
}

void tst_Config::requestIdIsEncoded_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("space") << "a b" << "a%20b";
    QTest::newRow("unreserved stay") << "Az09-._~" << "Az09-._~";
    QTest::newRow("reserved") << "a&b=c/d?" << "a%26b%3Dc%2Fd%3F";
    QTest::newRow("utf-8 bytes, upper-case hex") << QString::fromUtf8("é") << "%C3%A9";
}

void tst_Config::requestIdIsEncoded()
{
    QFETCH(QString, id);
    QFETCH(QString, encoded);
    Config config;
    config.setRequestId(id);
    QCOMPARE(config.getUrl(), "http://127.0.0.1:8080/open/asr?id=" + encoded);
}

void tst_Config::paramJson()
{
    Config config;
    config.setApikey("k");
    config.setSecretkey("s");
    config.setAppid(42);
    config.setTaskId(7);
    config.setCuid("c");
    config.setFormat("wav");
    QCOMPARE(config.toParamJson(),
             QString(R"({"apikey":"k","appid":42,"cuid":"c","format":"wav",)"
                     R"("sample_rate":16000,"secretkey":"s","task_id":7})"));
}

void tst_Config::unconfiguredHost()
{
    ServiceConfig::getInstance().setValue(ServiceConfig::AsrHost, QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not configured"));
    Config config;
    QCOMPARE(config.getUrl(), QString("http:///open/asr?id=abc"));
}

VELMORA_TEST(tst_Config)
#include "tst_Config.moc"
