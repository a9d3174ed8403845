#pragma once

#include "voice/SessionStatus.h"

#include <QObject>

#include <functional>

class InputView;
class QTimer;
struct UserPreferences;

// Hides the voice windows after a session: a moment after it ends (longer
// after a voice command), but not while the pointer is over a window, a
// popup's text is edited, a language picker is open or a translation waits to
// be sent; where the pointer held a window back, a poll retries until every
// voice window is hidden.
class VoiceWindowHider : public QObject
{
    Q_OBJECT
public:
    // The preferences and the session record are the presenter's; they outlive
    // the hider. stopStatus ends the session's recording before windows hide.
    VoiceWindowHider(InputView *view, const UserPreferences &preferences, const SessionStatus &status,
                     std::function<void()> stopStatus, QObject *parent);

    void setIntervals(int closeView, int delayHideCommand, int delayHideInput);

    // A new session keeps its windows: neither the delayed hide nor the poll runs.
    void stop();
    void stopCloseViewPoll();
    void restartCloseViewPoll();
    // Starts the poll unless it runs.
    void startCloseViewTimer();
    void startDelayHide();
    void onDelayHide();

private:
    void onCloseViewTimeout();

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    const SessionStatus &mStatus;
    std::function<void()> mStopStatus;
    QTimer *mTimerCloseTranslateView = nullptr;
    QTimer *mTimerDelayHide = nullptr;
    int mDelayHideCommand = 2000;
    int mDelayHideInput = 200;
};
