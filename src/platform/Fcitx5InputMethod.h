#pragma once

#include "platform/InputMethodControl.h"

#include <QDBusConnection>

// fcitx5, through its controller on the session bus. Its pinyin input method
// also turns ASCII punctuation on Unicode keysyms full-width, so a text is
// typed with the focused input context deactivated: fcitx5 then uses the first
// input method of the group, a keyboard layout that lets every key by, and
// commits a preedit the user had open as it was typed. Activating gives the
// context back its input method, in the state it was in.
class Fcitx5InputMethod : public InputMethodControl
{
public:
    // bus: a connection to the session bus fcitx5 runs on.
    explicit Fcitx5InputMethod(const QDBusConnection &bus);

    // Whether fcitx5 owns its name on that bus.
    static bool isRunning(const QDBusConnection &bus);

    QString name() const override;
    bool composes() override;
    bool suspend() override;
    void resume() override;

    // The controller's state of the focused input context: 0 none focused,
    // 1 inactive (direct input), 2 active; -1 when fcitx5 does not answer.
    int state();

private:
    bool call(const QString &method, QVariant *answer = nullptr);

    QDBusConnection mBus;
};
