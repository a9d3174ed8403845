#include "VelmoraTest.h"

#include "app/RegeditManager.h"

#include <QtTest>

namespace {

QStringList describe(const QList<RegeditApp> &apps)
{
    QStringList lines;
    for (const RegeditApp &app : apps)
        lines << app.name + " | " + app.pro + " | " + app.path;
    return lines;
}

CommandWord word(int type, const QString &target, const QString &pro = QString())
{
    CommandWord w;
    w.type = type;
    w.target = target;
    w.pro = pro;
    return w;
}

} // namespace

class tst_RegeditManager : public QObject
{
    Q_OBJECT

private:
    QString mFixture;

    void useFixture()
    {
        const QString path = mFixture;
        RegeditManager::getInstance()->setSettingsSource(
            [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); });
    }

private slots:
    void initTestCase()
    {
        mFixture = QFINDTESTDATA("fixtures/regedit_uninstall.ini");
        QVERIFY(!mFixture.isEmpty());
    }

    void cleanup() { RegeditManager::getInstance()->setSettingsSource(nullptr); }

    void noRegistryOnThisSystem()
    {
        QVERIFY(RegeditManager::getInstance()->getRegeditApp().isEmpty());
        QSignalSpy spy(RegeditManager::getInstance(), &RegeditManager::signalBuildRegeditApps);
        RegeditManager::getInstance()->loadRegeditApp({word(2, "Foo")});
        QVERIFY(spy.wait(10000));
        QCOMPARE(describe(spy.at(0).at(0).value<QList<RegeditApp>>()), QStringList{"Foo |  | "});
    }

    // Every group gives an entry; quotes go, an uninstaller gives its folder.
    void scanOfTheFixture()
    {
        useFixture();
        QCOMPARE(describe(RegeditManager::getInstance()->getRegeditApp()),
                 QStringList({"Foo Editor |  | C:\\Program Files\\Foo",
                              "Bar Player |  | C:\\Apps\\Bar\\",
                              "Bare Tool |  | ",
                              "Lite Tool |  | ",
                              " |  | D:\\Games",
                              "Zed Foo |  | E:\\Zed"}));
    }

    void workerMatchesFolderWords()
    {
        useFixture();
        QSignalSpy spy(RegeditManager::getInstance(), &RegeditManager::signalBuildRegeditApps);
        RegeditManager::getInstance()->loadRegeditApp({
            word(2, "Bar Player", "p1"),
            word(1, "Foo"),          // not a folder word: left out
            word(2, "Foo", "p2"),    // two groups match: the later one wins
            word(2, "foo"),          // case matters: no match
            word(2, ""),             // matches every named group: the last one
        });
        QVERIFY(spy.wait(10000));
        QCOMPARE(describe(spy.at(0).at(0).value<QList<RegeditApp>>()),
                 QStringList({"Bar Player | p1 | C:\\Apps\\Bar\\",
                              "Foo | p2 | E:\\Zed",
                              "foo |  | ",
                              " |  | E:\\Zed"}));
    }
};

VELMORA_TEST(tst_RegeditManager)
#include "tst_RegeditManager.moc"
