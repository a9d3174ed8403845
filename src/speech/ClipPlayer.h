#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QString>

// What text-to-speech needs of a media player: play one local file, stop,
// drop the media, and report its state. MediaClipPlayer plays through Qt
// Multimedia; tests put a stand-in here so no sound card is needed.
class ClipPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClipPlayer() override = default;

    virtual QMediaPlayer::State state() const = 0;
    // Sets the media to the local file and starts playing it.
    virtual void playFile(const QString &path) = 0;
    virtual void stop() = 0;
    // Sets an empty media source.
    virtual void clearMedia() = 0;

signals:
    void stateChanged(QMediaPlayer::State state);
};
