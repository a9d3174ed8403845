#pragma once

// What a presenter may ask of the preference-setting window.
class PreferenceSettingView
{
public:
    virtual void setSignalClickModeEnable(bool enable) = 0;

protected:
    ~PreferenceSettingView() = default;
};
