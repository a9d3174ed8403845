#include "dialogs/PreferenceSettingPresenter.h"

PreferenceSettingPresenter::PreferenceSettingPresenter(PreferenceSettingView *view)
    : mView(view)
{
}
