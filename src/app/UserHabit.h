#pragma once

#include <QString>

// The web site and search address the user prefers for one service category.
struct UserHabit
{
    int id = 0;        // service category
    QString website;
    QString searchUrl; // "*" marks where the search words go
};
