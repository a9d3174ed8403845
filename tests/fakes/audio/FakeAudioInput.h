#pragma once

#include "device/AudioInput.h"

#include <QByteArray>
#include <QIODevice>

// A capture stream fed by the test: feed() queues bytes and signals readyRead on
// the device start() returned. bytesReady() answers what is queued unless the test
// sets an announced figure (to model a short read).
class FakeAudioInput : public AudioInput
{
    Q_OBJECT
public:
    FakeAudioInput(const QString &device, const QAudioFormat &format, QObject *parent);

    QIODevice *start() override;
    void stop() override;
    QAudio::State state() const override { return mState; }
    QAudio::Error error() const override { return mError; }
    int bytesReady() const override;
    QAudioFormat format() const override { return mFormat; }

    // Test side.
    void feed(const QByteArray &pcm);
    void setError(QAudio::Error error) { mError = error; }
    void setState(QAudio::State state) { mState = state; }

    QString device;
    int starts = 0;
    int stops = 0;
    int announcedBytes = -1; // >= 0: what bytesReady() answers

private:
    class Pipe : public QIODevice
    {
    public:
        QByteArray pending;
        qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 maxSize) override;
        qint64 writeData(const char *, qint64) override { return -1; }
    };

    QAudioFormat mFormat;
    QAudio::State mState = QAudio::StoppedState;
    QAudio::Error mError = QAudio::NoError;
    Pipe mPipe;
};
