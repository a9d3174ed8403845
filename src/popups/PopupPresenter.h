#pragma once

#include "app/UserPreferences.h"
#include "server/BaiduTranslateMessage.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <memory>

class OrderedOutput;
class PopupPresenterView;
class QTimer;

// The logic that the two dictation and translation popups share: preference
// pushes, the translation 1000 ms after the last change of the source text,
// typing the translation, the send-mode settings and the level meter feed.
// FocusFollowPresenter and NoFocusFollowPresenter are this class with their
// own Twin (the differences between them) and their own extra operations.
class PopupPresenter : public QObject
{
    Q_OBJECT
public:
    // Where the two presenters differ.
    struct Twin
    {
        const char *name;              // class name in log lines
        bool logRequest;               // log each request as it leaves
        bool logOutput;                // log each typed result
        bool logEnterMode;             // log isEnterSend before and after a change
        bool logFollowSpeak;           // log each answer of isSupportFollowSpeak
        bool traditionalPassOnAnyRow;  // second pass for every "繁体" target, not only row 3
        bool failureWhileHiddenClears; // a failed request clears the hint of a hidden popup
        bool clickModeHoldsForSend;    // in click mode the session's end keeps the translation for its send
    };

    ~PopupPresenter() override;

    // The quiet time before a request leaves (1000 ms); tests shorten it.
    static void setTranslateDelayForTest(int milliseconds);

    void translate(QString text);
    // A text still in its quiet time is asked for now: a send does not wait.
    void translateNow();
    void outputResult();
    bool isTranslateFinish() const;
    void clearTranslateResult();
    void setWaitingToHideStatus(bool waiting);
    // The popup shows for a session: it waits to hide no more, and a waiting
    // hide scheduled in an earlier session does nothing.
    void startSession();

    // The rule of hiding and typing the translation, over the popup's state
    // (PopupHideState). hideView: the popup is asked to hide (the session's
    // end, a send, a menu's exit, a dismissal). It stays while the translation
    // is read aloud. On the result page it waits for a translation still out,
    // going at once when a send was asked for (a dismissal without auto-send
    // does not wait: it types nothing); in click mode, where the twin
    // holds for a send, the waiting hide decides. Otherwise it hides, types the
    // session's translation when a send was asked for or auto-send is on and
    // nothing is being edited, and the session's texts and result go.
    void hideView();
    // dismissView: a press of a mouse key away from the voice windows. The
    // popup hides as it does at the session's end (its toHide), but the rule
    // takes it as a dismissal: no click-mode hold for a send, and no wait for
    // a translation it would not type.
    void dismissView();
    // waitingHide: a translation came after the hide, a reading ended, or click
    // mode holds. A send asked for types at once (the popup hid already);
    // otherwise, a second later, the popup hides and types from the result
    // page when auto-send is on, the pointer is away and nothing is edited.
    void waitingHide();
    // The pointer poll found the pointer away from the popup: whether that
    // counts for the waiting hide. On the result page a pointer that was over
    // the popup keeps it for a send by key or button, unless it would type by
    // itself.
    bool pointerAwayCounts(int page, bool editing) const;
    void setCurrentIpId(int id);
    int getVolume() const;
    // The popup shows or hides: its level meter is fed only while it shows.
    void setViewShown(bool shown);

    bool isAutoSendMode() const;
    bool isEnterKeySend() const;
    bool isSpaceKeySend() const;
    bool isDelSign() const;
    bool isSupSingleClick() const;
    void setAutoSendMode(int on);
    void setEnterMode(int on);
    void setSpaceMode(int on);
    void setDelSign(int on);
    void setSupSingleClick(int on);
    bool isSingleKeyMouse() const;
    bool isSupportFollowSpeak() const;
    bool isVoiceTranslateMode() const;

    void setAudioEnable(bool enable);
    void selectAllAndCopy();
    void copyContent();

public slots:
    void onChangePreferences(UserPreferences preferences);
    void onRecVolume(int value);
    void onUpdateVolume();

protected:
    // Takes the view adapter; calls the view already (preferences, meter interval).
    PopupPresenter(PopupPresenterView *view, const Twin &twin);

    UserPreferences mUserPreferences;
    QString mTranslateResult;

private:
    void initDatas();
    void sendRequest();
    void onTranslateResult(quint64 request, bool ok, const BaiduTranslateMessage &message);
    void onTranslateFailed(quint64 request, const QString &what);
    // The traditional-script conversion of a result answered (empty: it failed).
    void onTraditionalPass(quint64 request, const QString &converted);
    // The latest request has been answered (or failed): the result stands.
    void finishRequest();
    bool runsTraditionalPass() const;
    void storePreferences();
    // The session's texts, editing and result go.
    void endSession();

    std::unique_ptr<PopupPresenterView> mView;
    Twin mTwin;
    QTimer *mTimerVolume = nullptr;
    int mVolume = 0;
    QString mSourceText;
    QTimer *mTimerTranslate = nullptr;
    bool mIsTranslateFinish = true;
    bool mIsWaitingToHide = false;
    int mIpId = 0;
    // Set while dismissView runs the popup's toHide.
    bool mDismissing = false;
    // Counts the sessions (startSession), so a waiting hide scheduled in one
    // session does nothing in the next.
    int mSession = 0;
    // Requests are numbered; only the answer of mActingRequest acts. A new
    // source text and clearTranslateResult set it to 0, so answers for an
    // older text or an earlier session are dropped whole.
    quint64 mRequestCount = 0;
    quint64 mActingRequest = 0;
    // Converts results into traditional script without waiting for the answer.
    OrderedOutput *mConversion = nullptr;
};
