#include "device/AudioRecorder.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "device/AudioInput.h"
#include "device/AudioInputSystem.h"
#include "device/QtAudioInputSystem.h"
#include "device/RecordManager.h"

#include <QDebug>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {
std::atomic<AudioRecorder *> sInstance{nullptr};
}

AudioRecorder *AudioRecorder::getInstance()
{
    return lazySingleton(sInstance, [] { return new AudioRecorder(nullptr); });
}

// The default input is looked up when an input is opened, not here: the lookup
// loads the system's audio plugin, which the program's start does not need.
AudioRecorder::AudioRecorder(AudioInputSystem *system, QObject *parent)
    : QObject(parent), mSystem(system ? system : new QtAudioInputSystem())
{
}

AudioRecorder::~AudioRecorder() = default;

void AudioRecorder::open()
{
    initializeAudio();
}

void AudioRecorder::close()
{
    if (!mAudioInput)
        return;
    mEnabled = false;
    mAudioInput->stop();
    if (mIODevice)
        QObject::disconnect(mIODevice, nullptr, this, nullptr);
    QObject::disconnect(mAudioInput, nullptr, this, nullptr);
    // Cleared before the delete, which may run the event loop.
    AudioInput *input = mAudioInput;
    mAudioInput = nullptr;
    mIODevice = nullptr;
    delete input;
}

bool AudioRecorder::recoverFromError()
{
    if (!mAudioInput)
        return false;
    if (mAudioInput->error() != QAudio::NoError) {
        close();
        open();
    }
    return mAudioInput != nullptr;
}

void AudioRecorder::start()
{
    if (!recoverFromError())
        return;
    const QAudio::State state = mAudioInput->state();
    if (state != QAudio::SuspendedState && state != QAudio::StoppedState)
        return;
    if (mIODevice)
        QObject::disconnect(mIODevice, nullptr, this, nullptr);
    mIODevice = mAudioInput->start();
    if (mIODevice)
        connect(mIODevice, &QIODevice::readyRead, this, &AudioRecorder::onReadyRead);
}

void AudioRecorder::stop()
{
    if (!recoverFromError())
        return;
    if (mAudioInput->state() == QAudio::ActiveState)
        mAudioInput->stop();
}

bool AudioRecorder::isEnable() const
{
    return mEnabled;
}

bool AudioRecorder::isRecording() const
{
    return mAudioInput && mAudioInput->state() == QAudio::ActiveState;
}

void AudioRecorder::initializeAudio()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::UnSignedInt);
    format.setCodec(QStringLiteral("audio/pcm"));

    // Every matching input gets a new audio input; the last one is kept, the
    // earlier ones stay children of the recorder.
    const QStringList devices = mSystem->inputDevices();
    for (const QString &name : devices) {
        qCDebug(lcDevice) << "info.deviceName()" << name;
        if (!name.contains(QLatin1String("Sorvane")))
            continue;
        QAudioFormat wanted = format;
        if (!mSystem->isFormatSupported(name, wanted))
            wanted = mSystem->nearestFormat(name, wanted);
        if (AudioInput *input = mSystem->createInput(name, wanted, this)) {
            mAudioInput = input;
            mEnabled = true;
        }
    }
    if (!mAudioInput || mAudioInput->error() == QAudio::OpenError) {
        if (AudioInput *input = mSystem->createInput(mSystem->defaultInputDevice(), format, this)) {
            mAudioInput = input;
            mEnabled = true;
        }
    }
    if (mAudioInput && mAudioInput->error() != QAudio::OpenError) {
        emit openStatus(1);
        return;
    }
    if (mAudioInput)
        qCDebug(lcDevice) << "error:" << mAudioInput->error();
    emit openStatus(0);
}

void AudioRecorder::onReadyRead()
{
    if (!mAudioInput || !mIODevice)
        return;
    // A single byte is not passed on.
    const QByteArray chunk = RecordManager::readChunk(mIODevice, mAudioInput->bytesReady(), kMaxChunkBytes);
    if (chunk.size() > 1)
        emit signalReadyRead(chunk);
}
