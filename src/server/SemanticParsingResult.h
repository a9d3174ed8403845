#pragma once

#include <QMetaType>
#include <QString>

// The server's reading of a spoken command.
struct SemanticParsingResult {
    QString structure;
    int serviceCategory = 0;
    int serviceModel = 0; // 1 general search, 2 switch category, 3 keep category
    int saveService = 0;
    int isSearch = 0;
    int enableUrl = 0;
    QString website;
    QString searchUrl;  // "*" stands for the search word
    QString searchWord; // category 23: from, to and date joined by "#,#"
    QString hintContent;
};

Q_DECLARE_METATYPE(SemanticParsingResult)
