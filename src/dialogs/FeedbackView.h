#pragma once

#include <QString>

// What the feedback presenter asks of its window.
class FeedbackView
{
public:
    virtual QString getFeedbackEditTitleText() = 0;
    virtual QString getFeedbackEditContentPlainText() = 0;
    virtual void setFeedbackEditTitlePlaceholderText(QString text) = 0;
    virtual void setFeedbackEditContentPlaceholderText(QString text) = 0;
    virtual void toClose() = 0;
    virtual void toShow() = 0;
    virtual bool isHidden() = 0;
    virtual void clearText() = 0;
    // The thank-you box: its text, showing it and closing it.
    virtual void setMessageText(QString text) = 0;
    virtual void showMessage() = 0;
    virtual void closeMessage() = 0;

protected:
    // Never deleted through the interface: the window owns itself.
    ~FeedbackView() = default;
};
