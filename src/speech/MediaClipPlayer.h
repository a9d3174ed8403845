#pragma once

#include "speech/ClipPlayer.h"

#include <QMediaPlayer>

// ClipPlayer on a QMediaPlayer (MP3 through the GStreamer back end on Linux).
// The media player is made for the first clip: it loads GStreamer and its
// plugins, which a start of the program does not need.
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
    QMediaPlayer *player();

    QMediaPlayer *mPlayer = nullptr; // a child, once a clip was played
    bool mStartPending = false;      // play() asked for, no state reported since
};
