#pragma once

class PreferenceSettingView;

// Holds the preference-setting window's view; the window keeps its own logic.
class PreferenceSettingPresenter
{
public:
    explicit PreferenceSettingPresenter(PreferenceSettingView *view);

private:
    PreferenceSettingView *mView;
};
