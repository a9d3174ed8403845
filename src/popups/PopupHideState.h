#pragma once

// What a popup is doing when it hides or when its waiting hide comes due: the
// input of the hide rule (PopupPresenter::hideView and waitingHide) besides
// the presenter's own state (translation finished, send modes, click mode).
struct PopupHideState
{
    int page = 0;             // 1: the translation result
    bool playing = false;     // the translation is being read aloud
    bool sendPressed = false; // the user asked to send (button, key, end of editing, force-finish)
    bool editing = false;     // the source text is being edited
    bool pointerOver = false; // the pointer was over the popup at the last poll that counted
};
