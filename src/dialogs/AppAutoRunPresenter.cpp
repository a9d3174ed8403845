/*
 * Forwards showing to the view and, on submit, reads the box once; only the checked path touches
 * the platform setting.
 */
#include "dialogs/AppAutoRunPresenter.h"

#include "dialogs/AppAutoRunView.h"
#include "platform/AppAutoRunUtils.h"

AppAutoRunPresenter::AppAutoRunPresenter(AppAutoRunView *view, QObject *parent)
    : QObject(parent)
    , mView(view)
{
}

void AppAutoRunPresenter::toShow()
{
    mView->toShow();
}

void AppAutoRunPresenter::submit()
{
    if (mView->getAutoRunCheck()) {
        // Switched on before the view is ended, so the setting is already changed when the dialog
        // closes with 1.
        AppAutoRunUtils::getInstance()->setAppAutoRun(true);
        mView->done1();
    } else {
        mView->done0();
    }
}
