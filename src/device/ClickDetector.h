#pragma once

#include <QHash>
#include <QObject>

#include <vector>

// Click, long-click and double-click detection on presses and releases of keys
// and a 10 ms tick. Not locked: its owner guards it.
class ClickDetector
{
public:
    // State of one key while its click is being decided.
    struct KeyEvent {
        int key = 0;
        int status = 0; // 0 plain, 2 long click running, 3 double click running
        int presses = 0;
        int releases = 0;
        int ticks = 0;
    };

    // A decision, to be emitted by the owner once its lock is released.
    struct Emission {
        enum Kind { Click, LongClick, DoubleClick } kind;
        int key;
        int status;
        int heldTicks; // for the end of a long click: ticks since the press
        bool operator==(const Emission &o) const { return kind == o.kind && key == o.key && status == o.status; }
    };
    using Emissions = std::vector<Emission>;

    static constexpr int kTickMs = 10;
    static constexpr int kDoubleClickWindow = 45; // a second press doubles only below this
    static constexpr int kClickDelay = 45;        // a click is reported once the ticks exceed this
    static constexpr int kLongClickStart = 50;    // a long click starts when the ticks reach this

    Emissions press(int key);
    // reportDoubleEnd false: a running double click ends without its end signal.
    Emissions release(int key, bool reportDoubleEnd = true);
    Emissions tick();
    // Empties the table; long and double clicks still running get their end.
    Emissions reset();

    bool isEmpty() const { return mKeys.isEmpty(); }

    // Emits each decision through the owner's signals signalClickListener,
    // signalLongClickListener and signalDoubleClickListener.
    template <typename Owner>
    static void emitAll(Owner *owner, const Emissions &emissions)
    {
        for (const Emission &e : emissions) {
            switch (e.kind) {
            case Emission::Click:
                emit owner->signalClickListener(e.key);
                break;
            case Emission::LongClick:
                emit owner->signalLongClickListener(e.key, e.status);
                break;
            case Emission::DoubleClick:
                emit owner->signalDoubleClickListener(e.key, e.status);
                break;
            }
        }
    }

private:
    QHash<int, KeyEvent> mKeys;
};
