#pragma once

#include <QMetaType>
#include <QString>

struct AnalyzeResult {
    int nounConcept = 0;
    int category = 0;
    QString applyDst;
    QString searchDst;
    QString keyword;
    int active = 0;
    int weight = 0;
    QString serviceName;
};

Q_DECLARE_METATYPE(AnalyzeResult)
