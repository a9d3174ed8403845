#pragma once

// What the start-at-login prompt's presenter asks of its window.
class AppAutoRunView
{
public:
    virtual void done0() = 0;
    virtual void done1() = 0;
    virtual bool getAutoRunCheck() = 0;
    virtual void toShow() = 0;

protected:
    ~AppAutoRunView() = default;
};
