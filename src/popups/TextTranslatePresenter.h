#pragma once

#include "app/UserPreferences.h"
#include "server/BaiduTranslateMessage.h"

#include <QObject>
#include <QString>

class QTimer;
class TextTranslateView;

// The logic of the text translation window: translates the window's source
// text from the detected language into the user's text-translation language,
// 1000 ms after the text was given (so a quick second selection sends one
// request), and shows the answer, the translating hint or the failure.
class TextTranslatePresenter : public QObject
{
    Q_OBJECT
public:
    // Delays in milliseconds; tests shorten them with setIntervals().
    struct Intervals
    {
        int translate = 1000; // from a text to its request
        int toTranslate = 1000; // from the last edit of the source text to its translation
        int recHint = 1000;   // from a new selection to the translating hint
    };

    explicit TextTranslatePresenter(TextTranslateView *view);

    void setIntervals(const Intervals &intervals);

    // Asks for the text's translation after the request delay; a newer text
    // within the delay replaces it. An empty text changes nothing.
    void translate(QString text);
    // Restarts the edit delay (each edit of the source text).
    void toTranslate();
    // Starts the hint delay unless it runs.
    void showRecHint();
    bool isTranslateFinish() const;
    // The target language can be read aloud (rows 0 to 5).
    bool isSupportFollowSpeak() const;
    void setCurrentIpId(int id);

public slots:
    void onTextTranslateLanguageChange(int index);

private slots:
    void onPreferencesChange(UserPreferences references);

private:
    void initData();
    void sendRequest();
    void onResult(quint64 request, bool ok, const BaiduTranslateMessage &message);
    void onFailure(quint64 request);
    // True when the answer belongs to the request that acts; it acts once.
    bool takeAnswer(quint64 request);

    TextTranslateView *mView;
    UserPreferences mUserPreferences;
    QTimer *mTimerTranslate = nullptr;
    bool mIsTranslateFinish = false;
    QString mText;
    QTimer *mTimerToTranslate = nullptr;
    QTimer *mTimerRecHint = nullptr;
    int mIpId = 0;
    // Requests are numbered; only the answer of mActingRequest acts, and only
    // once, so the cancellation error that follows a time-out is not handled
    // again. A new text drops the answers of earlier requests.
    quint64 mRequestCount = 0;
    quint64 mActingRequest = 0;
};
