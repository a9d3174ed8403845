#include "app/DBManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "app/TextUtils.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

const char kCreateTable[] =
    "create table if not exists command_word(id integer primary key autoincrement, "
    "keyword varchar(200), target varchar(200), type int, pro varchar(200))";
const char kSelectAll[] = "select * from command_word order by id desc";

QString nextConnectionName(const char *what)
{
    static QAtomicInt counter;
    return QStringLiteral("velmora_%1_%2").arg(QLatin1String(what)).arg(counter.fetchAndAddRelaxed(1));
}

// Columns by position: id, keyword, target, type, pro.
CommandWord readRow(const QSqlQuery &query)
{
    CommandWord word;
    word.id = query.value(0).toInt();
    word.keyword = TextUtils::base64Decode(query.value(1).toString());
    word.target = TextUtils::base64Decode(query.value(2).toString());
    word.type = query.value(3).toInt();
    word.pro = query.value(4).toString();
    return word;
}

// Keyword, target and extra data are the user's own text: only their lengths are logged.
void logWord(const QString &label, const CommandWord &word)
{
    qCDebug(lcApp).noquote() << label + "id" << word.id;
    qCDebug(lcApp).noquote() << label + "keyword length:" << word.keyword.size();
    qCDebug(lcApp).noquote() << label + "pro length:" << word.pro.size();
    qCDebug(lcApp).noquote() << label + "target length:" << word.target.size();
    qCDebug(lcApp).noquote() << label + "type" << word.type;
}

} // namespace

DBManager *DBManager::getInstance()
{
    static std::atomic<DBManager *> instance{nullptr};
    return lazySingleton(instance, [] {
        return new DBManager(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    });
}

DBManager::DBManager(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , mDataFolder(dataFolder)
    , mConnectionName(nextConnectionName("command_words"))
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", mConnectionName);
        db.setDatabaseName(databasePath());
    }
    migrateOldDatabase();
}

DBManager::~DBManager()
{
    {
        QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(mConnectionName);
}

QString DBManager::databaseFileName()
{
    return TextUtils::base64Encode("velmora_db");
}

QString DBManager::databasePath() const
{
    return mDataFolder + "/" + databaseFileName();
}

bool DBManager::isOpen() const
{
    return mOpenCount > 0 && QSqlDatabase::database(mConnectionName, false).isOpen();
}

bool DBManager::open()
{
    qCDebug(lcApp) << "DBManager::open";
    if (mOpenCount > 0) {
        ++mOpenCount;
        return true;
    }
    // A fresh profile has no data folder yet.
    QDir().mkpath(mDataFolder);
    QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
    if (!db.open()) {
        qCDebug(lcApp) << "open database failed!";
        return false;
    }
    {
        QSqlQuery query(db);
        if (!query.exec(kCreateTable)) {
            qCDebug(lcApp) << "create command word failed!";
            query.finish();
            db.close();
            return false;
        }
    }
    mOpenCount = 1;
    qCDebug(lcApp) << "open database success";
    return true;
}

void DBManager::close()
{
    qCDebug(lcApp) << "DBManager::close";
    if (mOpenCount == 0)
        return;
    // A caller further out still holds the handle until its own close.
    if (--mOpenCount > 0)
        return;
    QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
    if (db.isOpen())
        db.close();
}

bool DBManager::addCommandWord(CommandWord word)
{
    if (!isOpen()) {
        qCDebug(lcApp) << "db close";
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    query.prepare("insert into command_word(keyword, target, type, pro) values(?, ?, ?, ?)");
    query.bindValue(0, TextUtils::base64Encode(word.keyword));
    query.bindValue(1, TextUtils::base64Encode(word.target));
    query.bindValue(2, word.type);
    query.bindValue(3, word.pro);
    if (!query.exec()) {
        qCDebug(lcApp) << "addCommandWord failed!" << query.lastError().text();
        return false;
    }
    emit signalChangeCommand();
    return true;
}

bool DBManager::updateCommandWord(CommandWord word)
{
    logWord("DBManager::updateCommandWord-", word);
    if (!isOpen()) {
        qCDebug(lcApp) << "DBManager::updateCommandWord:db close";
        return false;
    }
    {
        QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
        query.prepare("update command_word set keyword=? , target=?, type=?, pro=? where id=?");
        query.bindValue(0, TextUtils::base64Encode(word.keyword));
        query.bindValue(1, TextUtils::base64Encode(word.target));
        query.bindValue(2, word.type);
        query.bindValue(3, word.pro);
        query.bindValue(4, word.id);
        if (!query.exec()) {
            qCDebug(lcApp) << query.lastError().driverText()
                           << "DBManager::updateCommandWord:updateCommandWord failed!";
            return false;
        }
        if (query.numRowsAffected() < 1) {
            qCDebug(lcApp) << "DBManager::updateCommandWord: no row with id" << word.id;
            return false;
        }
    }
    qCDebug(lcApp) << "DBManager::updateCommandWord:update success!!!";
    QList<CommandWord> all;
    queryCommandWordList(&all);
    for (const CommandWord &row : qAsConst(all))
        logWord("DBManager::updateCommandWord=", row);
    emit signalChangeCommand();
    return true;
}

bool DBManager::deleteCommandWord(int id)
{
    if (!isOpen()) {
        qCDebug(lcApp) << "db close";
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    if (!query.exec(QStringLiteral("delete from command_word where id=%1").arg(id))) {
        qCDebug(lcApp) << query.lastError().driverText();
        return false;
    }
    return true;
}

bool DBManager::queryCommandWordList(QList<CommandWord> *list)
{
    if (!isOpen()) {
        qCDebug(lcApp) << "db close";
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    if (!query.exec(kSelectAll)) {
        qCDebug(lcApp) << query.lastError().driverText() << "queryCommandWordList failed!";
        return false;
    }
    while (query.next())
        list->append(readRow(query));
    return true;
}

bool DBManager::queryCommandWord(int id, CommandWord *word)
{
    if (!isOpen()) {
        qCDebug(lcApp) << "db close";
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    if (!query.exec(QStringLiteral("select * from command_word where id=%1").arg(id))) {
        qCDebug(lcApp) << query.lastError().driverText() << "queryCommandWord failed!";
        return false;
    }
    if (!query.next()) {
        qCDebug(lcApp) << "queryCommandWord: no row with id" << id;
        return false;
    }
    *word = readRow(query);
    return true;
}

void DBManager::migrateOldDatabase()
{
    QString oldFolder = mDataFolder;
    oldFolder.replace("VelmoraV2", "VelmoraBT", Qt::CaseSensitive);
    const QString oldPath = oldFolder + "/" + databaseFileName();
    qCDebug(lcApp) << "DBManager::init file:" << oldPath;
    // Without "VelmoraV2" in the folder the old path is our own file.
    if (oldPath == databasePath() || !QFile::exists(oldPath))
        return;

    QList<CommandWord> words;
    const QString oldConnection = nextConnectionName("old_command_words");
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", oldConnection);
        old.setDatabaseName(oldPath);
        old.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (old.open()) {
            QSqlQuery query(old);
            if (!query.exec(kSelectAll))
                qCDebug(lcApp) << query.lastError().driverText() << "queryCommandWordList failed!";
            while (query.next())
                words.append(readRow(query));
            query.finish();
            old.close();
        } else {
            qCDebug(lcApp) << "VelmoraBT database open fialed!";
        }
    }
    QSqlDatabase::removeDatabase(oldConnection);
    if (words.isEmpty())
        return;

    if (!open()) {
        qCDebug(lcApp) << "VelmoraV2 database open fialed!";
        return;
    }
    // All or nothing: the old file goes only once every word is in our table.
    QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
    bool copied = db.transaction();
    for (const CommandWord &word : qAsConst(words)) {
        if (!copied)
            break;
        copied = addCommandWord(word);
    }
    if (copied)
        copied = db.commit();
    if (!copied)
        db.rollback();
    if (copied)
        QFile::remove(oldPath);
    else
        qCDebug(lcApp) << "DBManager: old command words kept, not every row could be copied";
    close();
}
