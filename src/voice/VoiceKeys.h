#pragma once

#include "voice/SessionStatus.h"

#include <QObject>

class DeviceManager;
class InputPresenter;
class InputView;
class QTimer;
class SessionLevel;
class SessionRecogniser;
class VoiceWindowHider;
struct UserPreferences;

// The mouse's voice keys, turned into the starts and stops of the presenter's
// sessions. Two voice keys (key 5 a voice command, key 6 dictation or voice
// translation): the session lasts while the key is held, and a click (a
// release before the click timer) ends it unless click mode keeps it. A single
// voice key: a press records at once, a long click turns the recording into
// dictation or voice translation, a double click into a voice command, and a
// click alone is dropped a moment after its release.
class VoiceKeys : public QObject
{
    Q_OBJECT
public:
    // The presenter's parts the keys act on; they outlive the keys.
    struct Parts
    {
        InputView *view;
        const UserPreferences &preferences;
        const SessionStatus &status;
        DeviceManager *deviceManager;
        VoiceWindowHider *hider;
        SessionLevel *level;
        SessionRecogniser *recogniser;
    };

    VoiceKeys(InputPresenter &presenter, const Parts &parts, QObject *parent);

    void setIntervals(int clickCheck, int wrongClick, int singleKeyStop);

    void onKeyEvent(int key, int status);
    void onLongClick(int key, int status);
    void onDoubleClick(int key, int status);

    bool isVoiceKeyPressing() const { return mVoiceKeyPressing; }
    // The last press was released before the click timer ran out.
    bool lastPressWasClick() const { return mIsSingleClick && !mIsLongClick; }

private:
    // The release's stop of a dictation or voice translation.
    void stopInputSession();
    void onCheckIsLongClick();
    void onCheckWrongClick();
    void onSingleKeyStop();

    InputPresenter &mPresenter;
    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    const SessionStatus &mStatus;
    DeviceManager *mDeviceManager = nullptr;
    VoiceWindowHider *mHider = nullptr;
    SessionLevel *mLevel = nullptr;
    SessionRecogniser *mRecogniser = nullptr;
    QTimer *mTimerCheckIsLongClick = nullptr;
    // Never started; its handler is kept with the click timer's.
    QTimer *mTimerCheckWrongClick = nullptr;
    bool mIsSingleClick = false;
    bool mIsLongClick = false;
    bool isKeyRelease = false;
    int mKey = 0;
    int mKeyStatus = 0;
    bool mVoiceKeyPressing = false;
    // A double click of the single voice key has started a voice command.
    bool mDoubleClickCommand = false;
    QTimer *mTimerSingleKeyStop = nullptr;
};
