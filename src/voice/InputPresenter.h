#pragma once

#include "app/CommandWord.h"
#include "app/RegeditManager.h"
#include "app/UserPreferences.h"
#include "server/DirectUI.h"
#include "server/HttpRequest.h"
#include "server/SemanticParsingResult.h"
#include "server/TextRecord.h"
#include "voice/SessionStatus.h"
#include "voice/TypedUtterance.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class BaiduSpeech;
class DeviceManager;
class HookManager;
class HttpManager;
class IFlyWebSpeech;
class InputView;
class MicrophoneGain;
class OrderedOutput;
class QTimer;
class SelectionReader;
class SelectionTranslator;
class SessionLevel;
class SessionRecogniser;
class VoiceCommandRunner;
class VoiceKeys;
class VoiceWindowHider;

// The voice input engine: turns the mouse's voice keys into recording sessions
// (voice command, dictation, voice translation), starts and stops the
// recogniser and handles its results: typed into the focused application,
// shown in the popups or the bar, or run as a command. It shows everything
// through its InputView and runs on the GUI thread. The pieces with state of
// their own are parts beside it: the voice keys, the session's recogniser and
// level, the ordered output, the command runner, the hiding of the windows,
// the mouse's microphone gain, and the selected text with its translation.
class InputPresenter : public QObject
{
    Q_OBJECT
public:
    // Timer intervals in milliseconds; tests may change them with setIntervals().
    struct Intervals
    {
        int startGuard = 790;
        int clickCheck = 790;
        int wrongClick = 10;
        int recogningAnimation = 1000;
        int closeView = 1000;
        int deviceVolume = 200;
        int delayHideCommand = 2000;
        int delayHideInput = 200;
        int clipboardPoll = 50;
        int selectionWait = 50;
        int singleKeyStop = 800;
    };

    explicit InputPresenter(InputView *view);
    ~InputPresenter() override;

    void setIntervals(const Intervals &intervals);

    // Sessions.
    void stopStatus();
    void clearStatus();
    bool checkDeviceEnable();
    bool isVoiceTranslateMode();
    bool inCurrentEditUI();
    void startVoiceCommand();
    void startDictation();
    void startTranslate();
    void startSingleKeyMouseRec();
    void stopVoiceCommand();
    void stopDictation();
    void stopTranslate();
    void stopLongVoiceCommand();
    void stopLongDictation();
    void stopLongTranslate();

    // Settings and state asked for by the bar and the main window.
    void setDeviceEnable(bool enable);
    bool isPaddle();
    bool isDelSign();
    void setDelSign(int on);
    bool isSupSingleClick();
    void setSupSingleClick(int on);
    bool isSingleKeyMouse();
    bool isVoiceKeyPressing();
    bool isTextReadingMode();
    bool isRecogning();
    bool isBrowserUI();
    void clearPaddlewordsStatus();
    void restartHook();
    void setAudioEnable(bool enable);
    void setPreferencesView(UserPreferences preferences);
    void startEditingTranslate();

    // Results and typing.
    void sendOutput(QString word);
    QString restoreContent(QString content);
    void stopRecogningAnimation();

    // Microphone level and gain.
    int getCurVolume();
    void clearAnimationStatus();

    // Hiding the voice windows.
    void startCloseViewTimer();
    void startDelayHide();

    // Voice commands.
    bool handleCommand(QString text);
    bool checkLocalCommand(QString text);
    void handleIntent(SemanticParsingResult result);

    // The presenter's own text translation.
    void baiduTextTranslate(QString url);
    void uploadTextRecord(TextRecord record);
    void baiduVoiceTranslate(QString text);

public slots:
    void onLocalIpId(int id);
    void onForceFinshView(int key, int status);
    void onKeyEvent(int key, int status);
    void onClickListener(int key);
    void onLongClickListener(int key, int status);
    void onDoubleClickListener(int key, int status);
    void onGetUserCommandWord(QList<CommandWord> words);
    void onGetDirectUIs(QList<DirectUI> directUIs);
    void onInternetStateChange(bool active);
    void onRecBegin();
    void onRecFlushResult(QString result);
    void onRecResult(QString result);
    void onRecFinish();
    void onRecError(int code, QString msg);
    void onPreferencesChange(UserPreferences preferences);
    void onClipboardDataChange();
    void onToShowTextTranslate();
    void onToStartTextReading(int pronPerson);
    void onToTextTranslate(QString text);
    void onToShowReviseSignView(int x, int y);
    // The translation service's answer, and whether the server took the record.
    void onTextBaiduTranslateFinish(QByteArray body);
    void onUploadTextRecordResult(bool ok);
    void onTextTranslateViewChangeLanguage();
    void onDelayHide();
    void onRecVolume(int volume);
    void onUpdateVolume();

private:
    void initDatas();
    void beginSession(SessionStatus::SessionMode mode);

    // Starts the recogniser for a command (the relay restarted) or for input.
    void startRecogniserCommand();
    void startRecogniserInput();
    void recogniserStarted();
    bool isSingleKey() const;
    void stopEngine();
    // The stop of a session unless the start guard runs; true when it stopped.
    bool stopUnlessGuarded(const char *operation);

    // Results.
    void showCommandWords(const QString &words);
    void typeDictatedSentence(const QString &result);
    void uploadDictation(const QString &text);
    // After what is still to be shown or typed, the delayed hide of this session.
    void hideAfterOutput();
    // True when the text goes into a popup being edited.
    bool setTranslateSourceText(const QString &text);
    QString joinedResults() const;
    // The recognised text without its punctuation when the user has asked so.
    QString withMarksAsSet(const QString &text) const;
    bool isCantoneseTraditionalTarget() const;

    InputView *mInputView = nullptr;
    HttpManager *mHttpManager = nullptr;
    HttpRequest::TimeoutFunc mHttpTimeoutFunc;
    HttpRequest::ErrorFunc mHttpErrorFunc;
    DeviceManager *mDeviceManager = nullptr;
    BaiduSpeech *mBaiduSpeech = nullptr;
    IFlyWebSpeech *mIFlyWebSpeech = nullptr;
    UserPreferences mUserPreferences;
    QList<RegeditApp> mRegeditApps;
    // The record of a dictated utterance's upload.
    TextRecord mTextRecord;
    QTimer *mTimerStartGuard = nullptr;
    QStringList mResultList;
    SessionStatus mStatus;
    // Bumped by every clearStatus(): answers and outputs of an earlier session are told apart.
    quint64 mSessionSerial = 0;
    bool mDeviceEnable = true;
    int mIpId = 0;
    QList<DirectUI> mDirectUIs;
    HookManager *mHookManager = nullptr;
    bool mInternetActive = true;
    Intervals mIntervals;

    // The parts, each a child of the presenter (their timers are found by name).
    // The voice keys, which start and stop the sessions.
    VoiceKeys *mKeys = nullptr;
    // The recogniser the current session talks to.
    std::unique_ptr<SessionRecogniser> mRecogniser;
    // The session's microphone level, meter and animations.
    SessionLevel *mLevel = nullptr;
    // Typing, texts shown and the ends of sessions, in order behind conversions.
    OrderedOutput *mOutput = nullptr;
    // What has been typed of the current utterance.
    TypedUtterance mTyped;
    // What a voice command does with its words.
    VoiceCommandRunner *mCommands = nullptr;
    // Hides the voice windows after a session.
    VoiceWindowHider *mHider = nullptr;
    // The mouse's microphone gain (the only state shared with another thread).
    MicrophoneGain *mGain = nullptr;
    // Mouse-selected text, through the hook.
    SelectionReader *mSelection = nullptr;
    // Its own translation of a text, with the record it uploads.
    SelectionTranslator *mTranslator = nullptr;
};
