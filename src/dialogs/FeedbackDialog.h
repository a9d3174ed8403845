#pragma once

#include "dialogs/FeedbackView.h"
#include "dialogs/WindowDragger.h"

#include <QDialog>

class FeedbackPresenter;
class MessageDialog;

namespace Ui {
class FeedbackDialog;
}

// The feedback window: a title and a text for the maker's server, and a button
// to the user group's invitation page. Dragged by any point.
class FeedbackDialog : public QDialog, public FeedbackView
{
    Q_OBJECT

public:
    explicit FeedbackDialog(QWidget *parent = nullptr);
    ~FeedbackDialog() override;

    QString getFeedbackEditTitleText() override;
    QString getFeedbackEditContentPlainText() override;
    void setFeedbackEditTitlePlaceholderText(QString text) override;
    void setFeedbackEditContentPlaceholderText(QString text) override;
    void toClose() override;
    void toShow() override;
    bool isHidden() override;
    void clearText() override;
    void setMessageText(QString text) override;
    void showMessage() override;
    void closeMessage() override;

    FeedbackPresenter *presenter() const { return mPresenter; }
    MessageDialog *messageDialog() const { return mMessageDialog; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::FeedbackDialog *ui;
    FeedbackPresenter *mPresenter;
    // A window of its own (no parent), without buttons: it only thanks.
    MessageDialog *mMessageDialog;
    WindowDragger mDragger;
};
