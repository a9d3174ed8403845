#pragma once

#include "app/UserPreferences.h"
#include "server/BaiduTranslateMessage.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <memory>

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
    // The latest request has been answered (or failed): the result stands.
    void finishRequest();
    bool runsTraditionalPass() const;
    void storePreferences();

    std::unique_ptr<PopupPresenterView> mView;
    Twin mTwin;
    QTimer *mTimerVolume = nullptr;
    int mVolume = 0;
    QString mSourceText;
    QTimer *mTimerTranslate = nullptr;
    bool mIsTranslateFinish = true;
    bool mIsWaitingToHide = false;
    int mIpId = 0;
    // Requests are numbered; only the answer of mActingRequest acts. A new
    // source text and clearTranslateResult set it to 0, so answers for an
    // older text or an earlier session are dropped whole.
    quint64 mRequestCount = 0;
    quint64 mActingRequest = 0;
};
