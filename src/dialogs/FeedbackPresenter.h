#pragma once

#include "server/HttpManager.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

class FeedbackView;

// Sends the feedback's title and text to the maker's server. Only an answer that
// confirms the feedback thanks the user, counts down three seconds, clears the
// fields and closes the window; a refusal, a time-out or a network error leaves
// the window open with the user's text, ready to send again.
class FeedbackPresenter : public QObject
{
    Q_OBJECT

public:
    // The waits of this class; tests shorten them.
    struct Intervals {
        int countdownTickMs = 1000;
        int serverTimeoutMs = 999999;
    };

    explicit FeedbackPresenter(FeedbackView *view);

    void initDatas();
    bool isHidden();
    void toShow();

    // Opens the user group's invitation page with the desktop's handler; with
    // the page not configured, nothing is opened.
    void openGroupPage();
    // "https://<group_host>/wpa/qunwpa?idkey=<group_key>", or an empty address
    // when either key is missing or the host does not make a valid address.
    static QUrl groupPageUrl();

    void setIntervals(const Intervals &intervals);
    int countdown() const { return mCountdown; }
    // True from a submit until the answer (or failure) of the newest request.
    bool isSending() const { return mSending; }

public slots:
    void submit();
    void cancel();
    void onFeekbackResult();

private:
    void onAnswer(quint64 serial, bool ok);
    void onFailed(quint64 serial);
    void showCountdown();

    FeedbackView *mView = nullptr;
    QTimer mTimer;
    int mCountdown = 0;
    HttpManager *mHttpManager = nullptr;
    Intervals mIntervals;
    // Only the answer of the newest submit decides what the window shows.
    quint64 mRequestSerial = 0;
    bool mSending = false;
};
