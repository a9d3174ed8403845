#pragma once

#include <QString>

// What has been typed of the current utterance into the focused application.
// A revised text deletes what differs, with the fewest backspaces counted in
// characters (one deletes a whole surrogate pair), and adds the new tail.
class TypedUtterance
{
public:
    // Types the text in place of what was typed before.
    void type(const QString &word);
    // The same, but hands back the new tail instead of typing it (for a popup being edited).
    QString restore(const QString &content);
    // The next text is typed afresh.
    void forget() { mOutWord.clear(); }

private:
    QString replace(const QString &word);

    QString mOutWord;
};
