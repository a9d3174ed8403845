#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QPushButton;
class QTextEdit;

// The read-aloud button of a dictation and translation popup and of the text
// translation window: a click reads the target box aloud or stops the
// reading; every end of playback (whoever started it) clears the reading
// state, runs the popup's waiting hide (when it has one) and gives the button
// its idle look back.
class PopupReadAloud : public QObject
{
    Q_OBJECT
public:
    PopupReadAloud(QPushButton *button, QTextEdit *target, const QString &idleStyle,
                   std::function<void()> waitingHide, QObject *parent);

    bool isPlaying() const { return mIsPlaying; }
    // Ends the reading as a second click does.
    void stop();

    static const QString &readingStyle();
    static const QString &missingIdleStyle();

private:
    void onClicked();
    void onSpeechOver();

    QPushButton *mButton;
    QTextEdit *mTarget;
    QString mIdleStyle;
    std::function<void()> mWaitingHide;
    bool mIsPlaying = false;
};
