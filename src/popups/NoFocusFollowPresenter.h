#pragma once

#include "PopupPresenter.h"

class NoFocusFollowView;

// The fixed popup's presenter: the shared popup logic with the fixed popup's
// differences (second pass for every traditional target, its log lines).
class NoFocusFollowPresenter : public PopupPresenter
{
    Q_OBJECT
public:
    explicit NoFocusFollowPresenter(NoFocusFollowView *view);

    // Re-reads the stored preferences into the copy without pushing them.
    void rePreferences();
    // Drops the last character of the pending result.
    void changeDelSignSetting();
};
