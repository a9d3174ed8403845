#pragma once

#include <optional>

class BaiduSpeech;
class IFlyWebSpeech;
struct UserPreferences;

// The recogniser a session talks to: the iFlytek service for Mandarin and
// Cantonese when the user has switched it on, the relay otherwise. A stop goes
// to the recogniser the session started, so a language changed during the
// session cannot leave the other one, and the microphone, running.
class SessionRecogniser
{
public:
    // The preferences are the presenter's; they outlive this.
    SessionRecogniser(BaiduSpeech *relay, IFlyWebSpeech *ifly, const UserPreferences &preferences);

    // `translate`: the session is a voice translation (the iFlytek service then
    // answers in simplified script). A command restarts the relay.
    void startForCommand(bool translate);
    void startForInput(bool translate);
    // The relay, for a translation spoken into a popup being edited.
    void startRelayForInput();
    void stop();
    bool isRunning() const;

private:
    enum class Recogniser { Relay, IFly };

    Recogniser selected() const;
    Recogniser current() const;
    void startIFly(bool translate);

    BaiduSpeech *mBaiduSpeech = nullptr;
    IFlyWebSpeech *mIFlyWebSpeech = nullptr;
    const UserPreferences &mUserPreferences;
    // The recogniser the last session started; none before the first.
    std::optional<Recogniser> mSessionRecogniser;
};
