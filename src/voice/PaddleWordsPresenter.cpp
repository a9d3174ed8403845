#include "voice/PaddleWordsPresenter.h"

#include "app/PreferencesUtils.h"

PaddleWordsPresenter::PaddleWordsPresenter(PaddleWordsView *view)
    : mView(view)
{
    initDatas();
}

void PaddleWordsPresenter::initDatas()
{
    PreferencesUtils *store = PreferencesUtils::getInstance();
    setPreferences(store->getUserPreferences());
    connect(store, &PreferencesUtils::signalPreferencesChange, this, &PaddleWordsPresenter::setPreferences);
}

void PaddleWordsPresenter::setPreferences(UserPreferences preferences)
{
    mUserPreferences = preferences;
}

bool PaddleWordsPresenter::isTextTranslateMode() const
{
    return mUserPreferences.textTranslateMode != 0;
}

bool PaddleWordsPresenter::isTextReadingMode() const
{
    return mUserPreferences.textReadingMode != 0;
}
