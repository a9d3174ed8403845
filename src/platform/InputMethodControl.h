#pragma once

#include <QString>

// An input method on the desktop (fcitx5, ibus) sees every key the typing
// backend sends before the application does. In Chinese mode it turns letters
// into pinyin, takes digits as candidate picks and makes ASCII punctuation
// full-width, so a typed text would arrive garbled. The backend asks it before
// each text whether it composes now; while it does, characters go out on their
// Unicode keysyms, which pinyin engines let by, and an input method that would
// still change some of them is switched to direct input for the text and back
// once the application has read it.
class InputMethodControl
{
public:
    virtual ~InputMethodControl();

    // Which input method answers (for the log); empty when none runs.
    virtual QString name() const = 0;
    // Whether keys typed now would reach an input method that composes text.
    virtual bool composes() = 0;
    // Switches the focused input context to direct input for a text; true when
    // it did, and resume() must follow.
    virtual bool suspend() = 0;
    // Gives the focused input context back what suspend() took from it.
    virtual void resume() = 0;
};
