#include "VelmoraTest.h"

#include "app/InternetUtils.h"
#include "app/TextUtils.h"

#include <QDebug>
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

    // A peer's text in a log line: escaped, cut within its budget counted after
    // escaping, with the whole length.
    void logExcerpt_data()
    {
        QTest::addColumn<QByteArray>("body"); // UTF-8
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("shown");

        const QString controls = QString(170, QLatin1Char('-')).replace("-", "\\u0001");
        QTest::newRow("short") << QByteArray("version 2.9") << 1024 << "\"version 2.9\" (11 bytes)";
        QTest::newRow("a line of its own and a terminal sequence")
            << QByteArray("x\r\nvelmora.app: FORGED \x1b[2J") << 1024
            << "\"x\\r\\nvelmora.app: FORGED \\u001b[2J\" (27 bytes)";
        QTest::newRow("quotes, backslashes, tab") << QByteArray("a\"b\\c\td") << 1024 << "\"a\\\"b\\\\c\\td\" (7 bytes)";
        QTest::newRow("control bytes count as escaped") << QByteArray(1000, '\x01') << 1024
                                                        << "\"" + controls + "\"... (1000 bytes)";
        QTest::newRow("Chinese counted in bytes") << QStringLiteral("打开浏览器").toUtf8() << 7
                                                  << QStringLiteral("\"打开\"... (15 bytes)");
        QTest::newRow("a pair is not split") << QStringLiteral("😀😀").toUtf8() << 6
                                             << QStringLiteral("\"😀\"... (8 bytes)");
        QTest::newRow("bidirectional override, line separator")
            << QStringLiteral("a\u202Eb\u2028c").toUtf8() << 1024 << "\"a\\u202eb\\u2028c\" (9 bytes)";
        QTest::newRow("escape beyond the first plane") << QByteArray("\xf3\xa0\x80\x81") << 1024
                                                       << "\"\\U000e0001\" (4 bytes)";
        QTest::newRow("broken UTF-8") << QByteArray("a\xff") << 1024 << QStringLiteral("\"a\uFFFD\" (2 bytes)");
        QTest::newRow("a NUL byte, the rest after it") << QByteArray("abc\0\n<x>", 8) << 1024
                                                      << "\"abc\\u0000\\n<x>\" (8 bytes)";
        QTest::newRow("a NUL byte, cut after it") << QByteArray("abc\0def", 7) << 9
                                                 << "\"abc\\u0000\"... (7 bytes)";
        QTest::newRow("nothing fits") << QByteArray("abc") << 0 << "\"\"... (3 bytes)";
    }

    void logExcerpt()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, budget);
        QFETCH(QString, shown);
        QCOMPARE(TextUtils::logExcerpt(body, budget).text, shown);
        const QString text = QString::fromUtf8(body);
        if (text.toUtf8() == body)
            QCOMPARE(TextUtils::logExcerpt(text, budget).text, shown);
        // Written as it is into a quoted stream: escaped once, not twice.
        QString written;
        QDebug(&written) << TextUtils::logExcerpt(body, budget);
        QCOMPARE(written.trimmed(), shown);
    }

    // However long or odd the text, what is written stays within the budget.
    void logExcerptStaysWithinItsBudget_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("digits") << QByteArray(100000, '7');
        QTest::newRow("control bytes") << QByteArray(100000, '\x1b');
        QTest::newRow("Chinese") << QStringLiteral("天").repeated(100000).toUtf8();
        QTest::newRow("broken UTF-8") << QByteArray(100000, '\xff');
    }

    void logExcerptStaysWithinItsBudget()
    {
        QFETCH(QByteArray, body);
        for (int budget : {TextUtils::kLogExcerptBytes, TextUtils::kLogExcerptBytes / 2}) {
            const QString text = TextUtils::logExcerpt(body, budget).text;
            const QString length = QStringLiteral("... (%1 bytes)").arg(body.size());
            QVERIFY(text.endsWith(length));
            QVERIFY2(text.toUtf8().size() <= budget + 2 + length.size(), qPrintable(text.left(40)));
            QVERIFY(text.toUtf8().size() > budget - 6 + 2 + length.size());
        }
    }

    void networkStateIsUnknownAtFirst()
    {
        QCOMPARE(InternetUtils::getInstance()->status(), -1);
        QCOMPARE(InternetUtils::getInstance(), InternetUtils::getInstance());
    }
};

VELMORA_TEST(tst_TextUtils)
#include "tst_TextUtils.moc"
