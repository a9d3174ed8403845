#include "VelmoraTest.h"

#include "app/PreferencesUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

void writeHabitFile(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(PreferencesUtils::userHabitFilePath()).absolutePath());
    QFile file(PreferencesUtils::userHabitFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class tst_UserHabit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(PreferencesUtils::userHabitFilePath());
    }

    void noFileHoldsOnlyTheWebSearch()
    {
        const QMap<int, UserHabit> habits = PreferencesUtils::getInstance()->getUserHabitList();
        QCOMPARE(habits.size(), 1);
        const UserHabit search = habits.value(18);
        QCOMPARE(search.id, 18);
        const QUrl site(search.website);
        QCOMPARE(site.scheme(), QString("https"));
        QCOMPARE(site.path(), QString("/"));
        QCOMPARE(search.searchUrl, "https://" + site.host() + "/s?ie=UTF-8&wd=*");
        // Reading does not write the built-in habit.
        QVERIFY(!QFile::exists(PreferencesUtils::userHabitFilePath()));
    }

    void storedHabitsReplaceAndAdd()
    {
        auto *store = PreferencesUtils::getInstance();
        QMap<int, UserHabit> habits = store->updateUserHabit(18, QString(), QString());
        QCOMPARE(habits.value(18).website, QString());
        QCOMPARE(habits.value(18).searchUrl, QString());

        habits = store->updateUserHabit(7, QStringLiteral("https://music.example/"),
                                        QStringLiteral("https://music.example/search?q=*&歌"));
        QCOMPARE(habits.size(), 2);
        QCOMPARE(habits.value(7).id, 7);
        QCOMPARE(habits.value(7).searchUrl, QStringLiteral("https://music.example/search?q=*&歌"));
        QCOMPARE(store->getUserHabitList().value(18).website, QString());
    }

    void handEditedFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("searchUrl");
        QTest::addColumn<int>("count");
        QTest::newRow("search address only")
            << QByteArray("[habit_search_url]\n5=https://s.example/?q=*\n") << 5 << QString()
            << "https://s.example/?q=*" << 2;
        QTest::newRow("018 and 18 meet, the later read wins")
            << QByteArray("[habit_website]\n018=https://first.example/\n18=https://second.example/\n")
            << 18 << "https://second.example/" << QString() << 1;
        QTest::newRow("key that is not a number is category 0")
            << QByteArray("[habit_website]\nabc=https://zero.example/\n") << 0
            << "https://zero.example/" << QString() << 2;
    }

    void handEditedFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, id);
        QFETCH(QString, website);
        QFETCH(QString, searchUrl);
        QFETCH(int, count);
        writeHabitFile(ini);
        const QMap<int, UserHabit> habits = PreferencesUtils::getInstance()->getUserHabitList();
        QCOMPARE(habits.size(), count);
        QVERIFY(habits.contains(id));
        QCOMPARE(habits.value(id).id, id);
        QCOMPARE(habits.value(id).website, website);
        QCOMPARE(habits.value(id).searchUrl, searchUrl);
    }
};

VELMORA_TEST(tst_UserHabit)
#include "tst_UserHabit.moc"
