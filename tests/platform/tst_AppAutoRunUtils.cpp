#include "VelmoraTest.h"

#include "platform/AppAutoRunUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class tst_AppAutoRunUtils : public QObject
{
    Q_OBJECT

private:
    static QString autostartDir() { return QFileInfo(AppAutoRunUtils::entryPath()).absolutePath(); }

    static void clean()
    {
        QFileInfo dir(autostartDir());
        if (dir.isFile())
            QFile::remove(dir.absoluteFilePath());
        else
            QDir(autostartDir()).removeRecursively();
    }

private slots:
    void init() { clean(); }
    void cleanupTestCase() { clean(); }

    void switchOnAndOff()
    {
        AppAutoRunUtils *utils = AppAutoRunUtils::getInstance();
        QSignalSpy spy(utils, &AppAutoRunUtils::signalChangeAutoRun);
        QVERIFY(!utils->isAppAutoRun());

        QVERIFY(utils->setAppAutoRun(true));
        QVERIFY(utils->isAppAutoRun());
        QFile file(AppAutoRunUtils::entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("Type=Application\n"));
        QVERIFY(entry.contains("Exec=" + AppAutoRunUtils::execValue(QCoreApplication::applicationFilePath()) + "\n"));

        // Switching on twice is harmless; off removes the entry; off again is fine.
        QVERIFY(utils->setAppAutoRun(true));
        QVERIFY(utils->setAppAutoRun(false));
        QVERIFY(!utils->isAppAutoRun());
        QVERIFY(!QFileInfo::exists(AppAutoRunUtils::entryPath()));
        QVERIFY(utils->setAppAutoRun(false));
        QCOMPARE(spy.count(), 0);
    }

    void switchedOffByTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain entry") << QByteArray("[Desktop Entry]\nType=Application\nExec=velmora\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\n") << false;
        QTest::newRow("gnome disabled")
            << QByteArray("[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("hidden, blanks around =") << QByteArray("[Desktop Entry]\nType=Application\nHidden = true\n")
                                                 << false;
        QTest::newRow("gnome enabled") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\n")
                                       << true;
    }

    void switchedOffByTheDesktop()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, expected);
        QVERIFY(QDir().mkpath(autostartDir()));
        QFile file(AppAutoRunUtils::entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(AppAutoRunUtils::getInstance()->isAppAutoRun(), expected);
    }

    // The autostart folder cannot be made (a file stands in its place): the
    // change answers false and the state stays off.
    void failedChangeAnswersFalse()
    {
        QVERIFY(QDir().mkpath(QFileInfo(autostartDir()).absolutePath()));
        QFile blocker(autostartDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!AppAutoRunUtils::getInstance()->setAppAutoRun(true));
        QVERIFY(!AppAutoRunUtils::getInstance()->isAppAutoRun());
    }

    void execValueQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/velmora" << "\"/usr/bin/velmora\"";
        QTest::newRow("space") << "/opt/my apps/velmora" << "\"/opt/my apps/velmora\"";
        QTest::newRow("dollar and quote") << "/opt/a$b\"c" << "\"/opt/a\\\\$b\\\\\"c\"";
        QTest::newRow("percent") << "/opt/100%/velmora" << "\"/opt/100%%/velmora\"";
    }

    void execValueQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(AppAutoRunUtils::execValue(path), expected);
    }
};

VELMORA_TEST(tst_AppAutoRunUtils)
#include "tst_AppAutoRunUtils.moc"
