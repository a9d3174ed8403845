#include "platform/X11Keymap.h"
#include "app/Logging.h"

#include <QDebug>
#include <QMap>

// X headers last: they define macros (None, Bool, KeyPress...) that clash with Qt's.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {
constexpr unsigned kMapParts = XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask;
// The record: keycode, plain symbol, Shift symbol, for each borrowed keycode.
constexpr char kRecordName[] = "_VELMORA_BORROWED_KEYS";
constexpr char kOwnerName[] = "_VELMORA_TYPING";
constexpr int kRecordWidth = 3;
} // namespace

struct X11Keymap::Private
{
    Display *display = nullptr;
    XkbDescPtr xkb = nullptr;
    QVector<int> spares;
    // What each spare keycode had at the start, so the give-back restores it exactly.
    QHash<int, XkbSymMapRec> original;
    Atom record = 0;
    Window owner = 0;
    // Keycode -> its borrowed plain and Shift symbols, as the record lists them.
    QMap<int, QPair<KeySym, KeySym>> borrowed;

    ~Private()
    {
        if (owner)
            XDestroyWindow(display, owner);
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
    }

    // also: entries of a moment ago, so a crash in the middle of a change
    // still finds each key under one of its two states.
    void writeRecord(const QMap<int, QPair<KeySym, KeySym>> &also = {})
    {
        if (!owner)
            return;
        const Window root = DefaultRootWindow(display);
        if (borrowed.isEmpty() && also.isEmpty()) {
            XDeleteProperty(display, root, record);
            return;
        }
        QVector<long> values;
        auto add = [&values](const QMap<int, QPair<KeySym, KeySym>> &entries) {
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                values << it.key() << long(it->first) << long(it->second);
        };
        add(borrowed);
        add(also);
        XChangeProperty(display, root, record, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values.constData()), values.size());
    }

    // The key has one group of two levels carrying exactly these symbols, as apply() leaves it.
    bool carries(int keycode, KeySym plain, KeySym shifted) const
    {
        if (keycode < xkb->min_key_code || keycode > xkb->max_key_code)
            return false;
        if (XkbKeyNumGroups(xkb, keycode) != 1 || XkbKeyGroupsWidth(xkb, keycode) != 2)
            return false;
        const KeySym *syms = XkbKeySymsPtr(xkb, keycode);
        return syms[0] == plain && syms[1] == shifted;
    }

    bool change(int first, int last)
    {
        XkbMapChangesRec request{};
        request.changed = XkbKeySymsMask;
        request.first_key_sym = KeyCode(first);
        request.num_key_syms = last - first + 1;
        return XkbChangeMap(display, xkb, &request);
    }

    bool hasSymbols(int keycode) const
    {
        const int count = XkbKeyNumSyms(xkb, keycode);
        const KeySym *syms = XkbKeySymsPtr(xkb, keycode);
        for (int i = 0; i < count; ++i) {
            if (syms[i] != NoSymbol)
                return true;
        }
        return false;
    }
};

X11Keymap::X11Keymap(Display *display)
    : d(std::make_unique<Private>())
{
    d->display = display;
    d->xkb = XkbGetMap(display, kMapParts, XkbUseCoreKbd);
    if (!d->xkb)
        qCWarning(lcPlatform) << "X11 input: the server gave no keyboard map";
}

X11Keymap::~X11Keymap() = default;

int X11Keymap::adoptLeftovers()
{
    if (!d->xkb)
        return 0;
    const Window root = DefaultRootWindow(d->display);
    const Atom selection = XInternAtom(d->display, kOwnerName, False);
    d->record = XInternAtom(d->display, kRecordName, False);
    if (XGetSelectionOwner(d->display, selection) != None) {
        qCDebug(lcPlatform) << "X11 input: another running instance keeps the record of borrowed keycodes";
        return 0;
    }
    XSetWindowAttributes attributes{};
    d->owner = XCreateWindow(d->display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    XSetSelectionOwner(d->display, selection, d->owner, CurrentTime);
    if (XGetSelectionOwner(d->display, selection) != d->owner) {
        XDestroyWindow(d->display, d->owner);
        d->owner = 0;
        return 0;
    }

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QVector<long> values;
    if (XGetWindowProperty(d->display, root, d->record, 0, 3 * 256, False, XA_INTEGER, &type, &format, &count,
                           &after, &data)
            == Success
        && data) {
        if (format == 32) {
            const auto *longs = reinterpret_cast<const long *>(data);
            values = QVector<long>(longs, longs + count);
        }
        XFree(data);
    }
    if (values.isEmpty())
        return 0;

    refresh();
    int first = 256;
    int last = -1;
    // A record written during a change lists a key twice (before and after).
    QVector<int> restored;
    for (int i = 0; i + kRecordWidth <= values.size(); i += kRecordWidth) {
        const int code = int(values.at(i));
        // A key changed since (another keymap loaded, the user's own mapping) is not ours any more.
        if (!d->carries(code, KeySym(values.at(i + 1)), KeySym(values.at(i + 2))))
            continue;
        int types[XkbNumKbdGroups] = {XkbOneLevelIndex, XkbOneLevelIndex, XkbOneLevelIndex, XkbOneLevelIndex};
        if (XkbChangeTypesOfKey(d->xkb, code, 0, XkbGroup1Mask, types, nullptr) != Success)
            continue;
        XkbSymMapRec &map = d->xkb->map->key_sym_map[code];
        for (int g = 0; g < XkbNumKbdGroups; ++g)
            map.kt_index[g] = XkbOneLevelIndex;
        map.group_info = 0;
        map.width = 0;
        first = qMin(first, code);
        last = qMax(last, code);
        restored.append(code);
    }
    XDeleteProperty(d->display, root, d->record);
    if (last < 0)
        return 0;
    d->change(first, last);
    XSync(d->display, False);
    refresh();
    int given = 0;
    for (const int code : qAsConst(restored))
        given += d->hasSymbols(code) ? 0 : 1;
    return given;
}

bool X11Keymap::refresh()
{
    if (!d->xkb)
        return false;
    return XkbGetUpdatedMap(d->display, kMapParts, d->xkb) == Success;
}

QVector<int> X11Keymap::findSpareKeycodes(int max) const
{
    QVector<int> spares;
    if (!d->xkb)
        return spares;
    for (int code = d->xkb->max_key_code; code >= d->xkb->min_key_code && spares.size() < max; --code) {
        if (!d->hasSymbols(code))
            spares.append(code);
    }
    return spares;
}

void X11Keymap::setSpareKeycodes(const QVector<int> &keycodes)
{
    d->spares = keycodes;
    d->original.clear();
    for (const int code : keycodes)
        d->original.insert(code, d->xkb->map->key_sym_map[code]);
}

bool X11Keymap::isSpare(int keycode) const
{
    return d->spares.contains(keycode);
}

QHash<quint32, X11TypingPlanner::Stroke> X11Keymap::ownKeys(int group, unsigned lockedModifiers,
                                                            const QVector<int> &heldKeycodes) const
{
    QHash<quint32, X11TypingPlanner::Stroke> keys;
    if (!d->xkb)
        return keys;
    const bool shiftAvailable = shiftKeycode() != 0;
    for (int code = d->xkb->min_key_code; code <= d->xkb->max_key_code; ++code) {
        if (d->spares.contains(code) || heldKeycodes.contains(code) || d->xkb->map->modmap[code] != 0)
            continue;
        const int groups = XkbKeyNumGroups(d->xkb, code);
        if (groups == 0)
            continue;
        const int g = group < groups ? group : 0;
        const XkbKeyTypePtr type = XkbKeyKeyType(d->xkb, code, g);
        for (const bool shift : {false, true}) {
            if (shift && !shiftAvailable)
                break;
            // The level is the one whose map entry matches the modifiers in
            // force exactly, as far as the key's type looks at them.
            const unsigned mods = ((shift ? ShiftMask : 0) | lockedModifiers) & type->mods.mask;
            int level = 0;
            for (int i = 0; i < type->map_count; ++i) {
                const XkbKTMapEntryRec &entry = type->map[i];
                if (entry.active && entry.mods.mask == mods) {
                    level = entry.level;
                    break;
                }
            }
            if (level >= XkbKeyGroupsWidth(d->xkb, code))
                continue;
            const KeySym sym = XkbKeySymEntry(d->xkb, code, level, g);
            if (sym == NoSymbol)
                continue;
            const auto found = keys.constFind(quint32(sym));
            // One key per symbol: the first plain one, else the first with Shift.
            if (found == keys.constEnd() || (found->shift && !shift))
                keys.insert(quint32(sym), X11TypingPlanner::Stroke{code, shift});
        }
    }
    return keys;
}

int X11Keymap::keycodeOf(quint32 symbol) const
{
    if (!d->xkb)
        return 0;
    int any = 0;
    for (int code = d->xkb->min_key_code; code <= d->xkb->max_key_code; ++code) {
        if (d->spares.contains(code))
            continue;
        const int count = XkbKeyNumSyms(d->xkb, code);
        const KeySym *syms = XkbKeySymsPtr(d->xkb, code);
        for (int i = 0; i < count; ++i) {
            if (syms[i] != symbol)
                continue;
            if (i == 0)
                return code;
            if (!any)
                any = code;
        }
    }
    return any;
}

int X11Keymap::shiftKeycode() const
{
    if (!d->xkb)
        return 0;
    int fallback = 0;
    for (int code = d->xkb->min_key_code; code <= d->xkb->max_key_code; ++code) {
        if (!(d->xkb->map->modmap[code] & ShiftMask) || XkbKeyNumGroups(d->xkb, code) == 0)
            continue;
        const KeySym sym = XkbKeySymEntry(d->xkb, code, 0, 0);
        if (sym == XK_Shift_L)
            return code;
        if (!fallback && sym == XK_Shift_R)
            fallback = code;
    }
    return fallback;
}

unsigned X11Keymap::modifiersOf(int keycode) const
{
    if (!d->xkb || keycode < d->xkb->min_key_code || keycode > d->xkb->max_key_code)
        return 0;
    return d->xkb->map->modmap[keycode];
}

QVector<X11TypingPlanner::SpareChange> X11Keymap::carried() const
{
    QVector<X11TypingPlanner::SpareChange> carried;
    for (auto it = d->borrowed.cbegin(); it != d->borrowed.cend(); ++it) {
        X11TypingPlanner::SpareChange change;
        change.keycode = it.key();
        change.symbols[0] = quint32(it->first);
        change.symbols[1] = quint32(it->second);
        carried.append(change);
    }
    return carried;
}

bool X11Keymap::apply(const QVector<X11TypingPlanner::SpareChange> &changes)
{
    if (!d->xkb || changes.isEmpty())
        return false;
    // Keys between the spare ones go out again as they are: read them fresh,
    // so a change someone else made meanwhile is not undone.
    refresh();
    const QMap<int, QPair<KeySym, KeySym>> before = d->borrowed;
    int first = 256;
    int last = -1;
    for (const X11TypingPlanner::SpareChange &change : changes) {
        const int code = change.keycode;
        if (!d->spares.contains(code))
            continue;
        int types[XkbNumKbdGroups] = {XkbTwoLevelIndex, XkbTwoLevelIndex, XkbTwoLevelIndex, XkbTwoLevelIndex};
        if (change.symbols[0] == 0 && change.symbols[1] == 0) {
            d->borrowed.remove(code);
            XkbChangeTypesOfKey(d->xkb, code, 0, XkbGroup1Mask, types, nullptr);
            const XkbSymMapRec start = d->original.value(code);
            XkbSymMapRec &map = d->xkb->map->key_sym_map[code];
            for (int g = 0; g < XkbNumKbdGroups; ++g)
                map.kt_index[g] = start.kt_index[g];
            map.group_info = start.group_info;
            map.width = start.width;
        } else {
            if (XkbChangeTypesOfKey(d->xkb, code, 1, XkbGroup1Mask, types, nullptr) != Success)
                continue;
            KeySym *syms = XkbKeySymsPtr(d->xkb, code);
            syms[0] = change.symbols[0];
            syms[1] = change.symbols[1];
            d->borrowed.insert(code, {syms[0], syms[1]});
        }
        first = qMin(first, code);
        last = qMax(last, code);
    }
    if (last < 0)
        return false;
    // The record lists both states while the map changes, then the new one alone.
    d->writeRecord(before);
    const bool changed = d->change(first, last);
    d->writeRecord();
    return changed;
}
