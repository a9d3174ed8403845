#pragma once
// Turns on the program's debug lines (the "velmora." logging categories) while
// it lives, whatever QT_LOGGING_RULES says, for a test that checks what the
// program logs. The filter installed before still runs first and is put back
// at the end. One at a time.

#include <QLoggingCategory>
#include <QtGlobal>

class DebugLinesOn
{
public:
    DebugLinesOn()
    {
        Q_ASSERT(!previous());
        previous() = QLoggingCategory::installFilter(&filter);
    }
    ~DebugLinesOn()
    {
        QLoggingCategory::installFilter(previous());
        previous() = nullptr;
    }
    DebugLinesOn(const DebugLinesOn &) = delete;
    DebugLinesOn &operator=(const DebugLinesOn &) = delete;

private:
    static QLoggingCategory::CategoryFilter &previous()
    {
        static QLoggingCategory::CategoryFilter filter = nullptr;
        return filter;
    }
    static void filter(QLoggingCategory *category)
    {
        if (previous())
            previous()(category);
        if (qstrncmp(category->categoryName(), "velmora.", 8) == 0)
            category->setEnabled(QtDebugMsg, true);
    }
};
