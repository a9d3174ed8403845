#pragma once

// The state of the current recording session; cleared whole at every start.
struct SessionStatus
{
    // What a recording session is for.
    enum SessionMode { VoiceCommand = 0, Dictation = 1, Translate = 2 };

    bool active = false;        // in progress until its end has been handled
    int mode = VoiceCommand;    // SessionMode
    bool listening = false;     // still recording
    bool engineStarted = false; // the recogniser runs for this session
    bool isGetResult = false;   // a partial or final result has arrived
    bool handled = false;       // the command pipeline acted on the utterance
    bool analyzing = false;     // a semantic-parsing request is outstanding
    int volume = 0;             // last microphone level, 0 to 12
    int silenceCount = 0;       // consecutive levels below 2
};
