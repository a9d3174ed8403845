#include "VelmoraTest.h"

#include "app/customMessageHandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class tst_customMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void line_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QString>("rest");
        QTest::newRow("debug") << int(QtDebugMsg) << true << "Debug: File:(src/x.cpp) Line:(42) hello";
        QTest::newRow("warning") << int(QtWarningMsg) << true << "Warning: File:(src/x.cpp) Line:(42) hello";
        QTest::newRow("critical") << int(QtCriticalMsg) << true << "Critical: File:(src/x.cpp) Line:(42) hello";
        QTest::newRow("fatal") << int(QtFatalMsg) << true << "Fatal: File:(src/x.cpp) Line:(42) hello";
        QTest::newRow("info: two blanks") << int(QtInfoMsg) << true << " File:(src/x.cpp) Line:(42) hello";
        QTest::newRow("no context") << int(QtDebugMsg) << false << "Debug: File:() Line:(0) hello";
    }

    void line()
    {
        QFETCH(int, type);
        QFETCH(bool, withContext);
        QFETCH(QString, rest);
        const QMessageLogContext context = withContext
            ? QMessageLogContext("src/x.cpp", 42, "void f()", "default")
            : QMessageLogContext();
        const QString line = customMessageLine(QtMsgType(type), context, "hello");
        const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
        QVERIFY2(time.match(line).hasMatch(), qPrintable(line));
        QCOMPARE(line.mid(13), rest);
    }

    void appendsLinesToTheLogFile()
    {
        const QString path = QCoreApplication::applicationDirPath() + "/VelmoraLog.txt";
        QFile::remove(path);
        const QMessageLogContext context("a.cpp", 1, "f", "default");
        customMessageHandler(QtWarningMsg, context, QStringLiteral("第一"));
        customMessageHandler(QtDebugMsg, context, "second");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        QFile::remove(path);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(QStringLiteral("Warning: File:(a.cpp) Line:(1) 第一\r").toUtf8()));
        QVERIFY(lines[1].endsWith("Debug: File:(a.cpp) Line:(1) second\r"));
        QVERIFY(lines[2].isEmpty());
    }
};

VELMORA_TEST(tst_customMessageHandler)
#include "tst_customMessageHandler.moc"
