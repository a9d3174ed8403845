/*
 * Declares the presenter that sits between the confirmation window and its callers and reaches the
 * window only through the abstract view.
 */
#pragma once

#include <QObject>

class DeletePopupView;

// Ends the delete confirmation: 1 confirmed, 0 cancelled.
class DeletePopupPresenter : public QObject
{
    Q_OBJECT

public:
    explicit DeletePopupPresenter(DeletePopupView *view, QObject *parent = nullptr);

    int isExec();

public slots:
    void submit();
    void cancel();

private:
    DeletePopupView *mView;
};
