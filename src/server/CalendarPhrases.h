#pragma once

#include <QMetaType>
#include <QString>

// The phrase of the day.
struct CalendarPhrases {
    int id = 0;
    QString title;
    QString content; // empty: nothing is shown
    QString link;
    int level = 0;
};

Q_DECLARE_METATYPE(CalendarPhrases)
