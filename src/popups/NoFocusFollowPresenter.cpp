#include "NoFocusFollowPresenter.h"

#include "NoFocusFollowView.h"
#include "PopupViewAdapter.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"

namespace {
const PopupPresenter::Twin kTwin{
    "NoFocusFollowPresenter",
    /*logRequest*/ true,
    /*logOutput*/ false,
    /*logEnterMode*/ true,
    /*logFollowSpeak*/ false,
    /*traditionalPassOnAnyRow*/ true,
    /*failureWhileHiddenClears*/ false,
    /*clickModeHoldsForSend*/ true,
};
} // namespace

NoFocusFollowPresenter::NoFocusFollowPresenter(NoFocusFollowView *view)
    : PopupPresenter(new PopupViewAdapter<NoFocusFollowView>(view), kTwin)
{
}

void NoFocusFollowPresenter::rePreferences()
{
    mUserPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    qCDebug(lcPopups) << "NoFocusFollowPresenter->getUserPreferences";
}

void NoFocusFollowPresenter::changeDelSignSetting()
{
    mTranslateResult.chop(1);
}
