#pragma once

#include "voice/SessionStatus.h"

#include <QObject>

class InputView;
class QTimer;

// The microphone level of a session: the bar's meter ticks while a session is
// active, the speech animations once speech is heard, the recognising text
// that cycles on the bar until a result replaces it, and the count of quiet
// reports in the session record.
class SessionLevel : public QObject
{
    Q_OBJECT
public:
    // The session record is the presenter's; it outlives this.
    SessionLevel(InputView *view, SessionStatus &status, QObject *parent);

    void setAnimationInterval(int milliseconds);
    // The meter ticks belong to a session; the first tick after it stops them.
    void startTicks();
    // A level from the recogniser. `popups`: the popups are animated too
    // (not on a single-key mouse); `translate`: with their translation look.
    void onLevel(int volume, bool popups, bool translate);
    void onTick();
    // The next speech starts the animations again.
    void resetSpeechDetected() { mSpeechDetected = false; }
    void clearAnimationStatus();
    void stopRecogningAnimation();

private:
    void onRecogningAnimation();
    void startPopupAnimations(bool translate);

    InputView *mInputView = nullptr;
    SessionStatus &mStatus;
    QTimer *mTimerVolume = nullptr;
    QTimer *mTimerRecogningAnimation = nullptr;
    int mAnimationPhase = 0;
    bool mSpeechDetected = false;
    // Set while the recognising animation puts its own text on the bar.
    bool mAnimationSetsContent = false;
};
