#include "LogCapture.h"
#include "VelmoraTest.h"

#include "app/ServiceConfig.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_ServiceConfig : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

    void writeFile(const QByteArray &text)
    {
        QFile file(mDir.filePath("service.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private slots:
    void init()
    {
        qputenv("VELMORA_SERVICE_CONFIG", mDir.filePath("service.ini").toUtf8());
        qunsetenv("VELMORA_SERVER_URL");
        QFile::remove(mDir.filePath("service.ini"));
    }

    void cleanupTestCase()
    {
        qunsetenv("VELMORA_SERVICE_CONFIG");
        qunsetenv("VELMORA_SERVER_URL");
        ServiceConfig::getInstance().reload();
    }

    void nothingConfigured()
    {
        auto &config = ServiceConfig::getInstance();
        config.reload();
        QVERIFY(!config.isConfigured(ServiceConfig::ServerUrl));
        QCOMPARE(config.relayControlPort(), quint16(9721));
        QVector<quint32> table;
        quint32 modulus = 0;
        QVERIFY(!config.deviceAuth(&table, &modulus));
        QVERIFY(table.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Relay is not configured"));
        QVERIFY(!config.require("Relay", {ServiceConfig::ServerUrl}));
        // Said once per service, not once per call.
        QVERIFY(!config.require("Relay", {ServiceConfig::ServerUrl}));
    }

    void fileThenEnvironment()
    {
        writeFile("server_url=http://127.0.0.1:8080/\nrelay_control_port=1234\n"
                  "device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0x10\"\n"
                  "device_auth_modulus=0xFFFFFFFB\n");
        auto &config = ServiceConfig::getInstance();
        config.reload();
        QCOMPARE(config.serverUrl(), QString("http://127.0.0.1:8080"));
        QCOMPARE(config.relayControlPort(), quint16(1234));
        QVector<quint32> table;
        quint32 modulus = 0;
        QVERIFY(config.deviceAuth(&table, &modulus));
        QCOMPARE(table.size(), 16);
        QCOMPARE(table.last(), quint32(16));
        QCOMPARE(modulus, quint32(0xFFFFFFFB));

        qputenv("VELMORA_SERVER_URL", "http://example.invalid");
        config.reload();
        QCOMPARE(config.serverUrl(), QString("http://example.invalid"));
        QVERIFY(config.require("Server", {ServiceConfig::ServerUrl}));
    }

    void fileReadableByOthersIsNamedOnce_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("warnings");
        const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTest::newRow("owner only") << owner << 0;
        QTest::newRow("group may read") << (owner | int(QFileDevice::ReadGroup)) << 1;
        QTest::newRow("anyone may read") << (owner | int(QFileDevice::ReadGroup | QFileDevice::ReadOther)) << 1;
    }

    void fileReadableByOthersIsNamedOnce()
    {
        QFETCH(int, permissions);
        QFETCH(int, warnings);
        writeFile("ifly_api_secret=S3cretValue\n");
        QVERIFY(QFile::setPermissions(mDir.filePath("service.ini"), QFileDevice::Permissions(permissions)));
        LogCapture log;
        ServiceConfig::getInstance().reload();
        const QStringList lines = log.lines(QtWarningMsg);
        QCOMPARE(lines.filter(mDir.filePath("service.ini")).size(), warnings);
        for (const QString &line : log.lines())
            QVERIFY(!line.contains("S3cretValue"));
        QCOMPARE(ServiceConfig::getInstance().value(ServiceConfig::IflyApiSecret), QString("S3cretValue"));
    }

    void malformedAuthTable_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("15 words") << QByteArray("device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\"\ndevice_auth_modulus=7\n");
        QTest::newRow("not a number") << QByteArray("device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,x\"\ndevice_auth_modulus=7\n");
        QTest::newRow("no modulus") << QByteArray("device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\"\n");
        QTest::newRow("modulus 0") << QByteArray("device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\"\ndevice_auth_modulus=0\n");
        QTest::newRow("word too large") << QByteArray("device_auth_table=\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0x100000000\"\ndevice_auth_modulus=7\n");
    }

    void malformedAuthTable()
    {
        QFETCH(QByteArray, ini);
        writeFile(ini);
        auto &config = ServiceConfig::getInstance();
        config.reload();
        QVector<quint32> table;
        quint32 modulus = 0;
        QVERIFY(!config.deviceAuth(&table, &modulus));
    }
};

VELMORA_TEST(tst_ServiceConfig)
#include "tst_ServiceConfig.moc"
