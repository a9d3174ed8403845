/*
 * Relays the confirmation's buttons and modal run to the view interface and logs each choice; it
 * keeps only the view pointer.
 */
#include "dialogs/DeletePopupPresenter.h"

#include "app/Logging.h"
#include "dialogs/DeletePopupView.h"

DeletePopupPresenter::DeletePopupPresenter(DeletePopupView *view, QObject *parent)
    : QObject(parent)
    , mView(view)
{
}

int DeletePopupPresenter::isExec()
{
    return mView->isExec();
}

void DeletePopupPresenter::submit()
{
    qCDebug(lcDialogs) << "deletePopup:submit";
    mView->done1();
}

void DeletePopupPresenter::cancel()
{
    qCDebug(lcDialogs) << "deletePopup:cancel";
    mView->done0();
}
