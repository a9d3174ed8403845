#include "VelmoraTest.h"

#include "speech/RelayEventReader.h"

#include <QtTest>

class tst_RelayEventReader : public QObject
{
    Q_OBJECT

private slots:
    void splitsReadsIntoEvents_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("events");
        QTest::addColumn<int>("pending");
        using L = QList<QByteArray>;
        QTest::newRow("two events in one read") << L{"{\"a\":1}\n{\"b\":2}\n"} << L{"{\"a\":1}", "{\"b\":2}"} << 0;
        QTest::newRow("event across reads") << L{"{\"a\":", "1}\n"} << L{"{\"a\":1}"} << 0;
        QTest::newRow("last event without its line feed") << L{"{\"a\":1}\n{\"b\":[2]}"} << L{"{\"a\":1}", "{\"b\":[2]}"}
                                                          << 0;
        QTest::newRow("unfinished event waits") << L{"{\"a\":1}\n{\"b\":"} << L{"{\"a\":1}"} << 5;
        QTest::newRow("braces and quotes inside a text") << L{"{\"d\":\"}\\\"{\"", "}"} << L{"{\"d\":\"}\\\"{\"}"} << 0;
        QTest::newRow("blank lines are skipped") << L{"\n\n \r\n{}\n\t\n"} << L{"{}"} << 0;
        QTest::newRow("a zero byte ends the read") << L{QByteArray("{}\n{\"x\"\0:1}\n", 12), ":2}\n"}
                                                   << L{"{}", "{\"x\":2}"} << 0;
        QTest::newRow("no JSON is passed on as it stands") << L{"abc"} << L{"abc"} << 0;
        QTest::newRow("an overlong event is dropped")
            << L{"{\"d\":\"" + QByteArray(RelayEventReader::kMaxPendingBytes, 'x'), "\"}\n{}\n"} << L{"\"}", "{}"} << 0;
        QTest::newRow("a flood of line feeds") << L{QByteArray(8 * 1024 * 1024, '\n') + "{}"} << L{"{}"} << 0;
    }

    void splitsReadsIntoEvents()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, events);
        QFETCH(int, pending);
        RelayEventReader reader;
        QList<QByteArray> seen;
        for (const QByteArray &read : reads)
            seen += reader.read(read);
        QCOMPARE(seen, events);
        QCOMPARE(reader.pendingSize(), pending);
    }
};

VELMORA_TEST(tst_RelayEventReader)
#include "tst_RelayEventReader.moc"
