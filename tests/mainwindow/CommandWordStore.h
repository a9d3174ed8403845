#pragma once

// The command-word database as the tests read and fill it directly.

#include "app/CommandWord.h"
#include "app/DBManager.h"

#include <QList>
#include <QStringList>
#include <QtTest>

namespace CommandWordStore {

inline QList<CommandWord> storedWords()
{
    DBManager *db = DBManager::getInstance();
    QList<CommandWord> words;
    if (db->open()) {
        db->queryCommandWordList(&words);
        db->close();
    }
    return words;
}

inline void clearWords()
{
    DBManager *db = DBManager::getInstance();
    QVERIFY(db->open());
    for (const CommandWord &word : storedWords())
        db->deleteCommandWord(word.id);
    db->close();
}

inline void addWord(const QString &keyword, const QString &target, int type = 0, const QString &pro = QString())
{
    DBManager *db = DBManager::getInstance();
    QVERIFY(db->open());
    QVERIFY(db->addCommandWord({0, keyword, target, pro, type}));
    db->close();
}

inline QStringList keywords(const QList<CommandWord> &words)
{
    QStringList out;
    for (const CommandWord &word : words)
        out << word.keyword;
    return out;
}

} // namespace CommandWordStore
