#pragma once

#include "app/UserPreferences.h"

#include <QString>
#include <QVector>

class QSettings;

// One key of "preferences.ini", the table of them all, and how the file's two
// readers take each: PreferencesUtils, the store the program uses, and
// UserConfigUtils, a cache that keeps four defaults of its own and leaves two
// keys unread.
struct PreferenceKey
{
    enum Reader { Store, Cache };

    const char *name;
    int UserPreferences::*intMember;      // null for a text key
    QString UserPreferences::*textMember; // null for an integer key
    int storeDefault;                     // integers only: every text defaults to empty
    int cacheDefault;
    bool cached;                          // UserConfigUtils reads it

    int defaultFor(Reader reader) const { return reader == Store ? storeDefault : cacheDefault; }

    // Every key, in the order of the record.
    static const QVector<PreferenceKey> &all();
    // The keys `reader` takes, read from the group of `settings` into a record;
    // a key the file does not hold reads as the reader's default.
    static UserPreferences read(QSettings &settings, Reader reader);

    static constexpr char Group[] = "config";
};
