#pragma once

#include "app/UserPreferences.h"
#include "voice/InputPresenter.h"
#include "http/FakeHttpServer.h"
#include "relay/FakeRelay.h"
#include "websocket/FakeIFlyServer.h"

#include <functional>
#include <memory>

class FakeAudioInput;
class RecordingInputBackend;
class FakeAudioSystem;
class SimulatedMouse;

// Everything the voice input presenter talks to, on loopback stand-ins: the
// simulated mouse on the fake hidapi (authenticated with a test table), the
// receiver's microphone on the fake audio system, a fake relay with one
// recognition server, the iFlytek dictation service, and a fake maker's server that also answers the
// translation service. Preferences live in the test data folder.
class VoiceRig
{
public:
    static constexpr const char *TranslateAppId = "voice-test-app";
    static constexpr const char *TranslateSecret = "voice-test-secret";
    static constexpr const char *IFlyApiKey = "voice-test-key";
    static constexpr const char *IFlyApiSecret = "voice-test-ifly-secret";
    static const QString TextRecordPath;
    static const QString TranslatePath;

    VoiceRig();
    ~VoiceRig();

    // Plugs the mouse in, opens it and waits for its authentication.
    bool connectMouse();
    void disconnectMouse();

    // Stores a changed copy of the preferences, so every listener gets it.
    static void setPreferences(const std::function<void(UserPreferences &)> &change);
    // Default preferences: Mandarin dictation, two voice keys, nothing switched on.
    static void resetPreferences();

    // The fake audio system behind the receiver's microphone (one per process).
    static FakeAudioSystem *audioSystem();
    // The capture the running session opened, or null.
    FakeAudioInput *microphone() const;

    // Intervals long enough that no presenter timer runs out by itself; tests
    // fire them in the order a case needs.
    static InputPresenter::Intervals frozenIntervals();
    // Fires a running timer of the presenter now (false when it is not
    // running) and delivers the queued calls it makes.
    static bool fire(InputPresenter *presenter, const char *timerName);
    static bool isRunning(InputPresenter *presenter, const char *timerName);

    // What reached the focused application: the typed text, with "⌫" for
    // each press of the Delete key.
    static QString typed(const RecordingInputBackend &backend);

    // Text records the fake server received: (type, src) of each.
    QList<QPair<int, QString>> textRecords() const;

    std::unique_ptr<SimulatedMouse> mouse;
    FakeHttpServer server;
    FakeRelay relay;
    FakeRecognitionServer *recognition = nullptr;
    FakeIFlyServer ifly{IFlyApiKey, IFlyApiSecret};
};
