#pragma once

#include "platform/X11TypingPlanner.h"

#include <QHash>
#include <QVector>

#include <memory>

struct _XDisplay;

// The keyboard map of one X connection as XKB describes it: which keycodes
// are spare (no symbol at all), which symbol each of the others gives on its
// plain and Shift level, and the writing of the spare keycodes' symbols.
// The keycodes that carry borrowed symbols are listed, with those symbols, in
// a property of the root window while they do, so a run that ends without
// giving them back (a crash) leaves a record the next start can act on. Only
// the run that owns a selection for it keeps the record: the owner's death
// ends the ownership, which tells the next start that the record is stale.
// Not thread-safe: used by the thread that owns the connection.
class X11Keymap
{
public:
    explicit X11Keymap(_XDisplay *display);
    ~X11Keymap();

    // Takes the selection when no live run holds it, and then gives back the
    // keycodes that a run before left with borrowed symbols: those listed in
    // the record that still carry exactly the symbols listed. Answers how many.
    int adoptLeftovers();

    // Reads the map again: the user or another client may have changed it.
    bool refresh();

    // Keycodes without any symbol, highest first (no keyboard uses those), at most max.
    QVector<int> findSpareKeycodes(int max) const;
    // The spare keycodes the backend borrows; they never count as own keys.
    void setSpareKeycodes(const QVector<int> &keycodes);
    bool isSpare(int keycode) const;

    // Symbol -> key that types it in group with lockedModifiers in force, on
    // the plain level or with Shift only. Modifier keys and keys held down are left out.
    QHash<quint32, X11TypingPlanner::Stroke> ownKeys(int group, unsigned lockedModifiers,
                                                     const QVector<int> &heldKeycodes) const;
    // A key (not a spare one) with symbol on any level, plain level of the first group preferred; 0 for none.
    int keycodeOf(quint32 symbol) const;
    // A key that sets the Shift modifier; 0 when there is none.
    int shiftKeycode() const;
    // Modifier bits a key sets (the modifier map).
    unsigned modifiersOf(int keycode) const;

    // The spare keycodes that carry borrowed symbols now, with those symbols.
    QVector<X11TypingPlanner::SpareChange> carried() const;

    // Gives the spare keycodes their new symbols in one keymap change; a
    // keycode whose symbols are both 0 gets back what it had at the start.
    bool apply(const QVector<X11TypingPlanner::SpareChange> &changes);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
