/*
 * Turns a text's symbols into key strokes and keeps track of what each spare keycode carries
 * between calls. Each spare keycode has two cells, numbered keycode index * 2 + level, so the
 * third spare's Shift level is cell 5. plan() sends a symbol that has its own key straight to that
 * key. Any other symbol goes to a cell: one that already carries it, else an empty cell, else the
 * cell whose symbol is needed latest. It starts a new segment when every usable cell is taken by
 * the current one. keycodeForKey, press, setKept, setCarried and release all read and change the
 * same mSpares state.
 */
#include "platform/X11TypingPlanner.h"

#include <limits>

namespace {
// Larger than any symbol index, so a symbol that is not needed again always wins the
// latest-next-use comparison in pickCell.
constexpr int kNever = std::numeric_limits<int>::max();
}

X11TypingPlanner::X11TypingPlanner(const QVector<int> &spareKeycodes)
{
    for (const int keycode : spareKeycodes) {
        Spare spare;
        spare.keycode = keycode;
        mSpares.append(spare);
    }
}

void X11TypingPlanner::setOwnKeys(const QHash<quint32, Stroke> &ownKeys)
{
    mOwnKeys = ownKeys;
}

void X11TypingPlanner::setShiftAvailable(bool available)
{
    mShiftAvailable = available;
}

// Only the levels in use are searched, and the first match wins. Held spares are not skipped,
// since a key that is already down can still type the symbol it carries.
int X11TypingPlanner::cellOf(quint32 symbol) const
{
    for (int spare = 0; spare < mSpares.size(); ++spare) {
        for (int level = 0; level < levels(); ++level) {
            if (mSpares.at(spare).symbols[level] == symbol)
                return spare * 2 + level;
        }
    }
    return -1;
}

QVector<X11TypingPlanner::Segment> X11TypingPlanner::plan(const QVector<quint32> &symbols, int *dropped)
{
    QVector<Segment> segments;
    int lost = 0;

    // Where each borrowed symbol is next needed: a full segment gives up the
    // level whose symbol is needed last (or never again), so symbols that come
    // back soon stay mapped across segments.
    QVector<int> nextUse(symbols.size(), kNever);
    // Backward pass: firstUse holds each symbol's earliest index at or after i, so nextUse[i]
    // becomes the next index after i that needs the same symbol. For A B A this gives nextUse =
    // {2, never, never}. Symbols with their own key keep kNever.
    QHash<quint32, int> firstUse;
    for (int i = symbols.size() - 1; i >= 0; --i) {
        if (mOwnKeys.contains(symbols.at(i)))
            continue;
        nextUse[i] = firstUse.value(symbols.at(i), kNever);
        firstUse[symbols.at(i)] = i;
    }
    // Cells still carrying symbols from an earlier text get the first index where this text needs
    // them. Empty cells stay at kNever, but pickCell returns an empty cell before comparing.
    const int cells = mSpares.size() * 2;
    QVector<int> cellNext(cells, kNever);
    for (int c = 0; c < cells; ++c) {
        const quint32 symbol = mSpares.at(c / 2).symbols[c % 2];
        if (symbol != 0)
            cellNext[c] = firstUse.value(symbol, kNever);
    }

    // A cell used in the current segment cannot be remapped within it, because the segment's one
    // keymap change goes out before any of its strokes.
    QVector<bool> pinned(cells, false);
    Segment current;
    // lend: kept keycodes too, else only free ones.
    auto usable = [&](int c, bool lend) {
        const Spare &spare = mSpares.at(c / 2);
        return c % 2 < levels() && spare.held == 0 && (lend || !spare.kept);
    };
    // Returns the first empty usable cell that is not pinned. Otherwise it returns the cell whose
    // symbol is needed furthest ahead, with ties going to the lower cell. It returns -1 when every
    // usable cell is pinned or there is none.
    auto pickCell = [&](bool lend) {
        int best = -1;
        for (int c = 0; c < cells; ++c) {
            if (!usable(c, lend) || pinned.at(c))
                continue;
            const bool empty = mSpares.at(c / 2).symbols[c % 2] == 0;
            if (empty)
                return c;
            if (best < 0 || cellNext.at(c) > cellNext.at(best))
                best = c;
        }
        return best;
    };
    // Tells the two kinds of failure apart: if the current segment holds every usable cell, a new
    // segment frees them; if no cell is usable at all (all held or kept), a new segment would not
    // help.
    auto anyPinned = [&](bool lend) {
        for (int c = 0; c < cells; ++c) {
            if (usable(c, lend) && pinned.at(c))
                return true;
        }
        return false;
    };

    for (int i = 0; i < symbols.size(); ++i) {
        const quint32 symbol = symbols.at(i);
        const auto own = mOwnKeys.constFind(symbol);
        if (own != mOwnKeys.constEnd()) {
            current.strokes.append(own.value());
            continue;
        }
        // A symbol already in place needs no keymap change, even if the cell is pinned by this
        // segment.
        int cell = cellOf(symbol);
        if (cell < 0) {
            // A kept keycode only when no free one can take the symbol, even in a new segment.
            for (const bool lend : {false, true}) {
                // The free-only pass may already have cut the segment. On the lending pass nothing
                // is pinned any more, so a second cut cannot happen.
                cell = pickCell(lend);
                if (cell < 0 && anyPinned(lend)) {
                    // Every usable level is needed by this segment: start the next one.
                    segments.append(current);
                    current = Segment();
                    pinned.fill(false);
                    cell = pickCell(lend);
                }
                if (cell >= 0)
                    break;
            }
            // The symbol gets no stroke and is only counted.
            if (cell < 0) {
                ++lost;
                continue;
            }
            Spare &spare = mSpares[cell / 2];
            spare.symbols[cell % 2] = symbol;
            SpareChange *change = nullptr;
            // A segment holds one change per keycode, and that change lists both levels as they
            // stand now. If plain and Shift of keycode 200 are borrowed in the same segment, the
            // result is a single change {200, first symbol, second symbol}.
            for (SpareChange &existing : current.changes) {
                if (existing.keycode == spare.keycode)
                    change = &existing;
            }
            if (!change) {
                current.changes.append(SpareChange());
                change = &current.changes.last();
                change->keycode = spare.keycode;
            }
            change->symbols[0] = spare.symbols[0];
            change->symbols[1] = spare.symbols[1];
        }
        // Moves the cell's next use to this symbol's next index, so eviction later in the text
        // sees when it will be needed again. An odd cell is the Shift level.
        pinned[cell] = true;
        cellNext[cell] = nextUse.at(i);
        current.strokes.append(Stroke{mSpares.at(cell / 2).keycode, cell % 2 == 1});
    }
    // An empty text gives no segments. A segment cut at a full set of cells always has strokes,
    // since something was pinned in it.
    if (!current.strokes.isEmpty() || !current.changes.isEmpty())
        segments.append(current);
    if (dropped)
        *dropped = lost;
    return segments;
}

// The keycode is reset first so that a caller can tell "already mapped" (0) apart from a mapping
// to apply. A spare carrying the symbol on both levels is reused, even if it is held.
int X11TypingPlanner::keycodeForKey(quint32 symbol, SpareChange *change)
{
    change->keycode = 0;
    for (const Spare &spare : mSpares) {
        if (spare.symbols[0] == symbol && spare.symbols[1] == symbol)
            return spare.keycode;
    }
    Spare *chosen = nullptr;
    // A kept keycode only when no free one is left.
    for (const bool lend : {false, true}) {
        for (Spare &spare : mSpares) {
            if (spare.held > 0 || (spare.kept && !lend))
                continue;
            const bool empty = spare.symbols[0] == 0 && spare.symbols[1] == 0;
            // Keeps the first candidate unless a later one is empty on both levels. The result is
            // the first fully empty spare, or else the first one that is not held.
            if (!chosen || (empty && !(chosen->symbols[0] == 0 && chosen->symbols[1] == 0)))
                chosen = &spare;
        }
        if (chosen)
            break;
    }
    if (!chosen)
        return 0;
    // Both levels get the same symbol, so the key types it whether or not Shift is down.
    chosen->symbols[0] = symbol;
    chosen->symbols[1] = symbol;
    change->keycode = chosen->keycode;
    change->symbols[0] = symbol;
    change->symbols[1] = symbol;
    return chosen->keycode;
}

// Counts presses so that repeated presses need as many releases. The count never drops below zero,
// and keycodes that are not spare are ignored.
void X11TypingPlanner::press(int keycode, bool down)
{
    for (Spare &spare : mSpares) {
        if (spare.keycode == keycode)
            spare.held = down ? spare.held + 1 : qMax(0, spare.held - 1);
    }
}

void X11TypingPlanner::setKept(const QVector<int> &keycodes)
{
    for (Spare &spare : mSpares) {
        const bool keep = keycodes.contains(spare.keycode);
        // The snapshot is taken only when a keycode becomes kept, so calling again with the same
        // list keeps the first snapshot. Keycodes left out of the list stop being kept.
        if (keep && !spare.kept) {
            spare.keptSymbols[0] = spare.symbols[0];
            spare.keptSymbols[1] = spare.symbols[1];
        }
        spare.kept = keep;
    }
}

// True exactly when giveBackLent() would return a change now: held spares are skipped there too.
bool X11TypingPlanner::lent() const
{
    for (const Spare &spare : mSpares) {
        if (spare.held == 0 && spare.lent())
            return true;
    }
    return false;
}

void X11TypingPlanner::setCarried(const QVector<SpareChange> &carried)
{
    // Every spare is cleared first, so a keycode missing from carried counts as empty. If a
    // keycode is listed twice, the last entry wins.
    for (Spare &spare : mSpares) {
        spare.symbols[0] = 0;
        spare.symbols[1] = 0;
        for (const SpareChange &change : carried) {
            if (change.keycode == spare.keycode) {
                spare.symbols[0] = change.symbols[0];
                spare.symbols[1] = change.symbols[1];
            }
        }
    }
}

QVector<X11TypingPlanner::SpareChange> X11TypingPlanner::giveBack()
{
    return release(false);
}

QVector<X11TypingPlanner::SpareChange> X11TypingPlanner::giveBackLent()
{
    return release(true);
}

// The target is no symbols, or the kept snapshot for a kept spare. Spares already at their target
// produce no change. The stored state is set to the target so it matches the map once the changes
// are applied.
QVector<X11TypingPlanner::SpareChange> X11TypingPlanner::release(bool keptOnly)
{
    QVector<SpareChange> changes;
    for (Spare &spare : mSpares) {
        if (spare.held > 0 || (keptOnly && !spare.kept))
            continue;
        SpareChange change;
        change.keycode = spare.keycode;
        if (spare.kept) {
            change.symbols[0] = spare.keptSymbols[0];
            change.symbols[1] = spare.keptSymbols[1];
        }
        if (spare.symbols[0] == change.symbols[0] && spare.symbols[1] == change.symbols[1])
            continue;
        spare.symbols[0] = change.symbols[0];
        spare.symbols[1] = change.symbols[1];
        changes.append(change);
    }
    return changes;
}

// A kept spare that is back on its kept symbols still counts as borrowed.
int X11TypingPlanner::borrowed() const
{
    int count = 0;
    for (const Spare &spare : mSpares)
        count += (spare.symbols[0] != 0 || spare.symbols[1] != 0) ? 1 : 0;
    return count;
}
