#pragma once

#include <QHash>
#include <QVector>
#include <QtGlobal>

// Plans how a text goes out as key strokes. A symbol that the keyboard map
// already holds goes out on its own key (with Shift for the second level); the
// others borrow a level of a spare keycode. The text is cut into segments
// whose borrowed symbols all fit the spare keycodes at once, so a segment
// needs one keymap change before it and none while it is typed. The planner
// remembers what the spare keycodes carry, so symbols already in place from an
// earlier text cost nothing.
class X11TypingPlanner
{
public:
    struct Stroke
    {
        int keycode = 0;
        bool shift = false;
    };
    // The symbols a spare keycode carries from now on (plain level, Shift level; 0 for none).
    struct SpareChange
    {
        int keycode = 0;
        quint32 symbols[2] = {0, 0};
    };
    struct Segment
    {
        QVector<SpareChange> changes;
        QVector<Stroke> strokes;
    };

    explicit X11TypingPlanner(const QVector<int> &spareKeycodes = {});

    // The keyboard's own keys by symbol (spare keycodes are never among them).
    void setOwnKeys(const QHash<quint32, Stroke> &ownKeys);
    // Without a Shift key only the plain level of a spare keycode can be used.
    void setShiftAvailable(bool available);

    // The segments that type symbols, in order. From here on the spare keycodes
    // are taken to carry what the segments map. Symbols that fit nowhere (no
    // spare keycode, or all of them held) are left out and counted in dropped.
    QVector<Segment> plan(const QVector<quint32> &symbols, int *dropped = nullptr);

    // A spare keycode carrying symbol on both levels, for a key pressed by its
    // own code (a held Shift must not change it). change is filled when the
    // keycode has to be mapped first (keycode 0 otherwise); 0 when none is free.
    int keycodeForKey(quint32 symbol, SpareChange *change);
    // Presses and releases on spare keycodes: a held one keeps its symbols.
    void press(int keycode, bool down);
    // Spare keycodes whose symbols must stay for a window that has not read
    // its keys on them yet: what they carry may still be typed. Another
    // symbol only borrows one when no other spare keycode is free (the text
    // goes on in a new segment first), and the give-back puts the kept
    // symbols back instead of none.
    void setKept(const QVector<int> &keycodes);
    // Whether a kept keycode carries another symbol now.
    bool lent() const;

    // What the spare keycodes carry in fact (those not listed: nothing), after
    // a plan that did not go out whole.
    void setCarried(const QVector<SpareChange> &carried);

    // Every spare keycode that is not held back to what it had: none, or the
    // kept symbols of a kept one.
    QVector<SpareChange> giveBack();
    // The same for the kept keycodes only: their symbols back, the rest stays borrowed.
    QVector<SpareChange> giveBackLent();

    // Spare keycodes that carry a symbol now.
    int borrowed() const;

private:
    struct Spare
    {
        int keycode = 0;
        quint32 symbols[2] = {0, 0};
        int held = 0;
        bool kept = false;
        // What a kept keycode carried when it was kept, for the window that has not read it.
        quint32 keptSymbols[2] = {0, 0};
        bool lent() const
        {
            return kept && (symbols[0] != keptSymbols[0] || symbols[1] != keptSymbols[1]);
        }
    };

    int cellOf(quint32 symbol) const;
    QVector<SpareChange> release(bool keptOnly);
    int levels() const { return mShiftAvailable ? 2 : 1; }

    QVector<Spare> mSpares;
    QHash<quint32, Stroke> mOwnKeys;
    bool mShiftAvailable = true;
};
