#pragma once

#include <QDateTime>

#include <functional>

// The wall clock, for rules that depend on the time of day. Tests set it.
class Clock
{
public:
    static QDateTime currentDateTime();
    // Replaces the system clock; an empty function gives it back.
    static void setForTest(std::function<QDateTime()> source);
};
