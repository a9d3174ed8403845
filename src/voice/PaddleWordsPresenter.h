#pragma once

#include "app/UserPreferences.h"

#include <QObject>

class PaddleWordsView;

// Answers whether selected text may be translated or read aloud, from a copy
// of the preferences kept current. Nothing constructs it: the selection
// toolbar in use has no presenter.
class PaddleWordsPresenter : public QObject
{
    Q_OBJECT
public:
    explicit PaddleWordsPresenter(PaddleWordsView *view);

    bool isTextTranslateMode() const;
    bool isTextReadingMode() const;

public slots:
    void setPreferences(UserPreferences preferences);

private:
    void initDatas();

    PaddleWordsView *mView;
    UserPreferences mUserPreferences;
};
