#include "MediaClipPlayer.h"

#include <QDebug>
#include <QMediaContent>
#include <QUrl>

MediaClipPlayer::MediaClipPlayer(QObject *parent)
    : ClipPlayer(parent)
{
    connect(&mPlayer, &QMediaPlayer::stateChanged, this, &ClipPlayer::stateChanged, Qt::DirectConnection);
    connect(&mPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) { qDebug() << "MediaClipPlayer: error" << error << mPlayer.errorString(); });
}

QMediaPlayer::State MediaClipPlayer::state() const
{
    return mPlayer.state();
}

void MediaClipPlayer::playFile(const QString &path)
{
    mPlayer.setMedia(QUrl::fromLocalFile(path));
    mPlayer.play();
}

void MediaClipPlayer::stop()
{
    mPlayer.stop();
}

void MediaClipPlayer::clearMedia()
{
    mPlayer.setMedia(QMediaContent());
}
