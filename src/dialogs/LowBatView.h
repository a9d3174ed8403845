#pragma once

// What the low-battery presenter asks of its popup.
class LowBatView
{
public:
    virtual bool IsHidden() = 0;
    virtual void toShow() = 0;
    virtual void setLowbatAnimationImage(int frame) = 0;
    virtual void setMinLowbatAnimationImage(int frame) = 0;

protected:
    ~LowBatView() = default;
};
