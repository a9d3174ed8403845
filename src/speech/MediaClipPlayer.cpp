#include "MediaClipPlayer.h"
#include "app/Logging.h"

#include <QDebug>
#include <QMediaContent>
#include <QUrl>

MediaClipPlayer::MediaClipPlayer(QObject *parent)
    : ClipPlayer(parent)
{
    connect(&mPlayer, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        mStartPending = false;
        emit stateChanged(state);
    }, Qt::DirectConnection);
    connect(&mPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) {
                qCDebug(lcSpeech) << "MediaClipPlayer: error" << error << mPlayer.errorString();
                // A clip that never got to play (no media service, for one) reports
                // no state; report its stop so the queue and its listeners move on.
                if (mStartPending && mPlayer.state() == QMediaPlayer::StoppedState) {
                    mStartPending = false;
                    emit stateChanged(QMediaPlayer::StoppedState);
                }
            });
}

QMediaPlayer::State MediaClipPlayer::state() const
{
    return mPlayer.state();
}

void MediaClipPlayer::playFile(const QString &path)
{
    mPlayer.setMedia(QUrl::fromLocalFile(path));
    mStartPending = true;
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
