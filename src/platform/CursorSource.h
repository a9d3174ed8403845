#pragma once

#include <QPoint>

#include <functional>

// Where the pointer is. Windows that poll the pointer (hide when it stays
// outside, place themselves near it) ask here instead of QCursor, so tests can
// put the pointer where a case needs it.
class CursorSource
{
public:
    static QPoint pos();
    // Replaces the real pointer; an empty function gives it back.
    static void setForTest(std::function<QPoint()> source);
};
