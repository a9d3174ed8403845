#include "MediaClipPlayer.h"
#include "app/Logging.h"

#include <QDebug>
#include <QMediaContent>
#include <QUrl>

MediaClipPlayer::MediaClipPlayer(QObject *parent)
    : ClipPlayer(parent)
{
}

QMediaPlayer *MediaClipPlayer::player()
{
    if (mPlayer)
        return mPlayer;
    mPlayer = new QMediaPlayer(this);
    connect(mPlayer, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        mStartPending = false;
        emit stateChanged(state);
    }, Qt::DirectConnection);
    connect(mPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) {
                qCDebug(lcSpeech) << "MediaClipPlayer: error" << error << mPlayer->errorString();
                // A clip that never got to play (no media service, for one) reports
                // no state; report its stop so the queue and its listeners move on.
                if (mStartPending && mPlayer->state() == QMediaPlayer::StoppedState) {
                    mStartPending = false;
                    emit stateChanged(QMediaPlayer::StoppedState);
                }
            });
    return mPlayer;
}

QMediaPlayer::State MediaClipPlayer::state() const
{
    return mPlayer ? mPlayer->state() : QMediaPlayer::StoppedState;
}

void MediaClipPlayer::playFile(const QString &path)
{
    QMediaPlayer *media = player();
    media->setMedia(QUrl::fromLocalFile(path));
    mStartPending = true;
    media->play();
}

// Before the first clip there is nothing to stop or to drop.
void MediaClipPlayer::stop()
{
    if (mPlayer)
        mPlayer->stop();
}

void MediaClipPlayer::clearMedia()
{
    if (mPlayer)
        mPlayer->setMedia(QMediaContent());
}
