#include "VelmoraTest.h"

#include "app/DBManager.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Runs statements on an SQLite file through a connection of the test's own.
bool withDatabase(const QString &path, const std::function<bool(QSqlDatabase &)> &work)
{
    static int counter = 0;
    const QString name = QStringLiteral("tst_raw_%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ok = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool exec(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        qWarning() << statement << query.lastError().text();
        return false;
    }
    return true;
}

const char kTable[] = "create table command_word(id integer primary key autoincrement, "
                      "keyword varchar(200), target varchar(200), type int, pro varchar(200))";

CommandWord word(const QString &keyword, const QString &target, int type = 0, const QString &pro = QString())
{
    CommandWord w;
    w.keyword = keyword;
    w.target = target;
    w.type = type;
    w.pro = pro;
    return w;
}

QStringList keywords(const QList<CommandWord> &list)
{
    QStringList out;
    for (const CommandWord &w : list)
        out << w.keyword;
    return out;
}

} // namespace

class tst_DBManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mRoot;
    QString folder() const { return mRoot->filePath("share/VelmoraV2"); }
    QString oldFolder() const { return mRoot->filePath("share/VelmoraBT"); }
    QString path() const { return folder() + "/" + DBManager::databaseFileName(); }
    QString oldPath() const { return oldFolder() + "/" + DBManager::databaseFileName(); }

    void writeOldDatabase(const QStringList &keywordsInIdOrder)
    {
        QVERIFY(QDir().mkpath(oldFolder()));
        QVERIFY(withDatabase(oldPath(), [&](QSqlDatabase &db) {
            bool ok = exec(db, kTable);
            for (const QString &k : keywordsInIdOrder) {
                ok = ok && exec(db, QStringLiteral("insert into command_word(keyword, target, type, pro) "
                                                   "values('%1', '%2', 3, '59#,#8')")
                                        .arg(b64(k), b64("Control+" + k)));
            }
            return ok;
        }));
    }

private slots:
    void init()
    {
        // Not named after the application: only the data folder may hold its name.
        mRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/commandwords-XXXXXX");
        QVERIFY(mRoot->isValid());
    }

    void closedStoreAnswersFalse()
    {
        DBManager db(folder());
        QSignalSpy changed(&db, &DBManager::signalChangeCommand);
        QList<CommandWord> list;
        CommandWord w = word("k", "t");
        w.id = 1;
        QVERIFY(!db.addCommandWord(w));
        QVERIFY(!db.updateCommandWord(w));
        QVERIFY(!db.deleteCommandWord(1));
        QVERIFY(!db.queryCommandWordList(&list));
        QVERIFY(!db.queryCommandWord(1, &w));
        QCOMPARE(changed.count(), 0);
        // Nothing was created either.
        QVERIFY(!QFile::exists(path()));
    }

    void freshProfileGetsItsFolder()
    {
        QVERIFY(!QDir(folder()).exists());
        DBManager db(folder());
        QVERIFY(db.open());
        QVERIFY(db.addCommandWord(word("k", "t")));
        db.close();
        QVERIFY(QFile::exists(path()));
    }

    void keywordAndTargetAreStoredAsBase64()
    {
        DBManager db(folder());
        QVERIFY(db.open());
        const CommandWord w = word(QStringLiteral("打开网站"), QStringLiteral("https://例子.example/?q=1&x='"),
                                   3, QStringLiteral("59#,#0"));
        QVERIFY(db.addCommandWord(w));
        db.close();

        QVERIFY(withDatabase(path(), [&](QSqlDatabase &raw) {
            QSqlQuery query(raw);
            if (!query.exec("select id, keyword, target, type, pro from command_word") || !query.next())
                return false;
            [&] {
                QCOMPARE(query.value(0).toInt(), 1);
                QCOMPARE(query.value(1).toString(), b64(w.keyword));
                QCOMPARE(query.value(2).toString(), b64(w.target));
                QCOMPARE(query.value(3).toInt(), 3);
                QCOMPARE(query.value(4).toString(), w.pro);
            }();
            return !query.next();
        }));

        QVERIFY(db.open());
        QList<CommandWord> list;
        QVERIFY(db.queryCommandWordList(&list));
        db.close();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].keyword, w.keyword);
        QCOMPARE(list[0].target, w.target);
        QCOMPARE(list[0].pro, w.pro);
        QCOMPARE(list[0].type, 3);
    }

    void addUpdateDeleteList()
    {
        DBManager db(folder());
        QSignalSpy changed(&db, &DBManager::signalChangeCommand);
        QVERIFY(db.open());
        CommandWord first = word("one", "https://one.example/");
        first.id = 99; // ignored
        QVERIFY(db.addCommandWord(first));
        QVERIFY(db.addCommandWord(word("two", "/home/u/file.txt", 1)));
        QVERIFY(db.addCommandWord(word("three", "/home/u", 2)));
        QCOMPARE(changed.count(), 3);

        // Appended behind what the list held, highest id first.
        QList<CommandWord> list{word("kept", ""), word("kept too", "")};
        QVERIFY(db.queryCommandWordList(&list));
        QCOMPARE(keywords(list), (QStringList{"kept", "kept too", "three", "two", "one"}));
        QCOMPARE(list[4].id, 1);

        CommandWord edited = list[3];
        edited.keyword = QStringLiteral("第二");
        edited.type = 3;
        edited.pro = "59#,#9";
        QVERIFY(db.updateCommandWord(edited));
        QCOMPARE(changed.count(), 4);
        CommandWord read;
        QVERIFY(db.queryCommandWord(edited.id, &read));
        QCOMPARE(read.keyword, edited.keyword);
        QCOMPARE(read.pro, edited.pro);
        QCOMPARE(read.type, 3);

        // No such row: nothing to update or read, and no change is announced.
        CommandWord missing = edited;
        missing.id = 42;
        QVERIFY(!db.updateCommandWord(missing));
        QCOMPARE(changed.count(), 4);
        CommandWord untouched = word("as", "before");
        QVERIFY(!db.queryCommandWord(42, &untouched));
        QCOMPARE(untouched.keyword, QString("as"));

        QVERIFY(db.deleteCommandWord(edited.id));
        QVERIFY(db.deleteCommandWord(42)); // no such row still succeeds
        QCOMPARE(changed.count(), 4);
        list.clear();
        QVERIFY(db.queryCommandWordList(&list));
        QCOMPARE(keywords(list), (QStringList{"three", "one"}));
        db.close();
    }

    // A listener reloading inside the change signal opens and closes the store itself;
    // the caller's handle must survive that until its own close.
    void nestedOpenKeepsTheCallersHandle()
    {
        DBManager db(folder());
        QList<CommandWord> reloaded;
        connect(&db, &DBManager::signalChangeCommand, this, [&] {
            QVERIFY(db.open());
            reloaded.clear();
            QVERIFY(db.queryCommandWordList(&reloaded));
            db.close();
        });
        QVERIFY(db.open());
        QVERIFY(db.addCommandWord(word("a", "b")));
        QCOMPARE(reloaded.size(), 1);
        QVERIFY(db.addCommandWord(word("c", "d")));
        QCOMPARE(reloaded.size(), 2);
        db.close();
        QList<CommandWord> list;
        QVERIFY(!db.queryCommandWordList(&list));
        db.close(); // one close too many does no harm
        QVERIFY(db.open());
        QVERIFY(db.queryCommandWordList(&list));
        db.close();
    }

    void migrationMovesEveryWord()
    {
        writeOldDatabase({"old1", QStringLiteral("旧二"), "old3"});
        DBManager db(folder());
        QVERIFY(!QFile::exists(oldPath()));
        QVERIFY(db.open());
        QList<CommandWord> list;
        QVERIFY(db.queryCommandWordList(&list));
        db.close();
        // The newest old word gets the smallest new id.
        QCOMPARE(keywords(list), (QStringList{"old1", QStringLiteral("旧二"), "old3"}));
        QCOMPARE(list[2].id, 1);
        QCOMPARE(list[1].target, QStringLiteral("Control+旧二"));
        QCOMPARE(list[1].type, 3);
        QCOMPARE(list[1].pro, QString("59#,#8"));
    }

    // Whenever not every word can be moved, the old file stays for the next start and
    // nothing is half copied.
    void migrationKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("empty old table") << "empty";
        QTest::newRow("old file is not a database") << "garbage";
        QTest::newRow("one insert refused") << "refuse";
        QTest::newRow("our folder cannot be made") << "blocked";
    }

    void migrationKeepsTheOldFile()
    {
        QFETCH(QString, setup);
        if (setup == "empty") {
            writeOldDatabase({});
        } else if (setup == "garbage") {
            QVERIFY(QDir().mkpath(oldFolder()));
            QFile file(oldPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else if (setup == "refuse") {
            writeOldDatabase({"old1", "old2", "old3"});
            QVERIFY(QDir().mkpath(folder()));
            QVERIFY(withDatabase(path(), [](QSqlDatabase &db) {
                return exec(db, kTable)
                       && exec(db, QStringLiteral("create trigger refuse before insert on command_word "
                                                  "when new.keyword = '%1' begin select raise(abort, 'refused'); end")
                                       .arg(b64("old2")));
            }));
        } else if (setup == "blocked") {
            writeOldDatabase({"old1"});
            QVERIFY(QDir().mkpath(QFileInfo(folder()).absolutePath()));
            QFile file(folder()); // a file where the folder should be
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray before = [this] {
            QFile f(oldPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        DBManager db(folder());
        QVERIFY(QFile::exists(oldPath()));
        QFile f(oldPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        if (setup != "blocked") {
            QVERIFY(db.open());
            QList<CommandWord> list;
            QVERIFY(db.queryCommandWordList(&list));
            db.close();
            QVERIFY(list.isEmpty());
        }
    }
};

VELMORA_TEST(tst_DBManager)
#include "tst_DBManager.moc"
