#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QObject>

class QIODevice;

// One capture stream on an audio input device, as the recorders use it; the Qt
// Multimedia one is in QtAudioInputSystem, tests use a fake.
class AudioInput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts in push mode; the device delivers the samples (readyRead).
    virtual QIODevice *start() = 0;
    virtual void stop() = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;
    virtual int bytesReady() const = 0;
    virtual QAudioFormat format() const = 0;
};
