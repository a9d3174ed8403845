#pragma once

#include "PopupPresenter.h"

class FocusFollowView;

// The caret-following popup's presenter: the shared popup logic, plus a
// 100 ms tick that moves the popup to the caret while a session shows it.
class FocusFollowPresenter : public PopupPresenter
{
    Q_OBJECT
public:
    explicit FocusFollowPresenter(FocusFollowView *view);

    void startMoveWindow();
    void stopMoveWindow();
    bool isHidden();
    void toHide();

private:
    FocusFollowView *mFocusFollowView; // not owned
    QTimer *mTimerMoveWindow = nullptr;
};
