#pragma once

#include "speech/ClipPlayer.h"

#include <QFile>
#include <QList>

// A player without sound: playFile reads the file (what would be heard) and
// plays until the test calls finish(). Like QMediaPlayer, a stop or a media
// change while playing reports the stopped state at once.
class FakeClipPlayer : public ClipPlayer
{
    Q_OBJECT
public:
    using ClipPlayer::ClipPlayer;

    QList<QByteArray> played;  // contents of the file at each playFile
    int clears = 0;

    QMediaPlayer::State state() const override { return mState; }
    void playFile(const QString &path) override
    {
        QFile f(path);
        played.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        setState(QMediaPlayer::PlayingState);
    }
    void stop() override { setState(QMediaPlayer::StoppedState); }
    void clearMedia() override
    {
        ++clears;
        setState(QMediaPlayer::StoppedState);
    }
    // The clip ran to its end.
    void finish() { setState(QMediaPlayer::StoppedState); }

private:
    void setState(QMediaPlayer::State s)
    {
        if (s == mState)
            return;
        mState = s;
        emit stateChanged(s);
    }
    QMediaPlayer::State mState = QMediaPlayer::StoppedState;
};
