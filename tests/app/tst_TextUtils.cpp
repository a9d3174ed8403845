#include "VelmoraTest.h"

#include "app/InternetUtils.h"
#include "app/TextUtils.h"

#include <QtTest>

class tst_TextUtils : public QObject
{
    Q_OBJECT

private slots:
    void emptinessAndEquality()
    {
        QVERIFY(TextUtils::isEmpty(QString()));
        QVERIFY(TextUtils::isEmpty(QString("")));
        QVERIFY(!TextUtils::isEmpty(QString(" ")));
        QVERIFY(TextUtils::equals("abc", "abc"));
        QVERIFY(!TextUtils::equals("a", "A"));
        QVERIFY(TextUtils::equals(QString(), QString("")));
    }

    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one byte, two pads") << "a" << "YQ==";
        QTest::newRow("two bytes, one pad") << "ab" << "YWI=";
        QTest::newRow("name of the database") << "velmora_db" << "dmVsbW9yYV9kYg==";
        QTest::newRow("Chinese") << QStringLiteral("打开浏览器") << "5omT5byA5rWP6KeI5Zmo";
        QTest::newRow("emoji and symbols") << QStringLiteral("go 😀 +/?") << "Z28g8J+YgCArLz8=";
    }

    void base64()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(TextUtils::base64Encode(text), encoded);
        QCOMPARE(TextUtils::base64Decode(encoded), text.isNull() ? QString("") : text);
    }

    void base64DecodeOddInput_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero byte ends the text") << "YQBi" << "a"; // 61 00 62
        QTest::newRow("line breaks skipped") << "YW\nJj" << "abc";
        QTest::newRow("foreign characters skipped") << "Y*W!J@j" << "abc";
        QTest::newRow("missing padding") << "YQ" << "a";
    }

    void base64DecodeOddInput()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(TextUtils::base64Decode(encoded), text);
    }

    void networkStateIsUnknownAtFirst()
    {
        QCOMPARE(InternetUtils::getInstance()->status(), -1);
        QCOMPARE(InternetUtils::getInstance(), InternetUtils::getInstance());
    }
};

VELMORA_TEST(tst_TextUtils)
#include "tst_TextUtils.moc"
