#include "audio/FakeAudioInput.h"

#include <cstring>

FakeAudioInput::FakeAudioInput(const QString &deviceName, const QAudioFormat &format, QObject *parent)
    : AudioInput(parent), device(deviceName), mFormat(format)
{
}

QIODevice *FakeAudioInput::start()
{
    ++starts;
    if (!mPipe.isOpen())
        mPipe.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    mState = QAudio::ActiveState;
    return &mPipe;
}

void FakeAudioInput::stop()
{
    ++stops;
    mState = QAudio::StoppedState;
}

int FakeAudioInput::bytesReady() const
{
    return announcedBytes >= 0 ? announcedBytes : mPipe.pending.size();
}

void FakeAudioInput::feed(const QByteArray &pcm)
{
    mPipe.pending.append(pcm);
    emit mPipe.readyRead();
}

qint64 FakeAudioInput::Pipe::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, pending.size());
    std::memcpy(data, pending.constData(), size_t(n));
    pending.remove(0, int(n));
    return n;
}
