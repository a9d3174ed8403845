#pragma once

// What the delete confirmation's presenter asks of its window.
class DeletePopupView
{
public:
    virtual void done0() = 0;
    virtual void done1() = 0;
    virtual int isExec() = 0;

protected:
    ~DeletePopupView() = default;
};
