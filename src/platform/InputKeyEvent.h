#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One logical keyboard event as WinUtils composes it: a macOS virtual key code,
// its modifier flags, down or up, the UTF-16 code unit it carries (typed text
// only) and where it enters the event stream (0 hardware level, 1 session level).
struct InputKeyEvent
{
    static constexpr quint64 CommandFlag = 0x100000;
    static constexpr int HidTap = 0;
    static constexpr int SessionTap = 1;

    quint16 keyCode = 0;
    quint64 flags = 0;
    bool keyDown = true;
    QString text;
    int tap = HidTap;

    bool operator==(const InputKeyEvent &other) const
    {
        return keyCode == other.keyCode && flags == other.flags && keyDown == other.keyDown
            && text == other.text && tap == other.tap;
    }
    bool operator!=(const InputKeyEvent &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(InputKeyEvent)
