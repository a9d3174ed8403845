#pragma once

#include "speech/ClipPlayer.h"

#include <QMediaPlayer>

// ClipPlayer on a QMediaPlayer (MP3 through the GStreamer back end on Linux).
class MediaClipPlayer : public ClipPlayer
{
    Q_OBJECT
public:
    explicit MediaClipPlayer(QObject *parent = nullptr);

    QMediaPlayer::State state() const override;
    void playFile(const QString &path) override;
    void stop() override;
    void clearMedia() override;

private:
    QMediaPlayer mPlayer;
    bool mStartPending = false; // play() asked for, no state reported since
};
