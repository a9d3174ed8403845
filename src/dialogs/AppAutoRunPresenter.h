#pragma once

#include <QObject>

class AppAutoRunView;

// Submits the start-at-login prompt: a checked box switches start at login on
// and ends the prompt with 1; an unchecked one changes nothing and ends it with 0.
class AppAutoRunPresenter : public QObject
{
    Q_OBJECT

public:
    explicit AppAutoRunPresenter(AppAutoRunView *view, QObject *parent = nullptr);

    void toShow();

public slots:
    void submit();

private:
    AppAutoRunView *mView;
};
