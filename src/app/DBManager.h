#pragma once

#include "app/CommandWord.h"

#include <QList>
#include <QObject>
#include <QString>

// The user's command words in an SQLite file in the application data folder. Keyword
// and target are stored as Base64 of their UTF-8 bytes. Callers bracket their work
// with open() and close(); opens nest, and the file is closed by the last close().
class DBManager : public QObject
{
    Q_OBJECT
public:
    static DBManager *getInstance();

    // A store on the given data folder; the old edition's folder is the same path
    // with "VelmoraV2" replaced by "VelmoraBT". Moves its command words over.
    explicit DBManager(const QString &dataFolder, QObject *parent = nullptr);
    ~DBManager() override;

    bool open();
    void close();
    bool addCommandWord(CommandWord word);
    bool updateCommandWord(CommandWord word);
    bool deleteCommandWord(int id);
    bool queryCommandWordList(QList<CommandWord> *list);
    bool queryCommandWord(int id, CommandWord *word);

    QString databasePath() const;
    static QString databaseFileName();

signals:
    void signalChangeCommand();

private:
    bool isOpen() const;
    void migrateOldDatabase();

    QString mDataFolder;
    QString mConnectionName;
    int mOpenCount = 0;
};
