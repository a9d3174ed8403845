#include "device/RecordManager.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "device/AudioInput.h"
#include "device/AudioInputSystem.h"
#include "device/QtAudioInputSystem.h"

#include <QDebug>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

const char *const kDeviceNames[] = {"Sorvane", "Pralune"};

std::atomic<RecordManager *> sInstance{nullptr};
AudioInputSystem *sDefaultSystem = nullptr;

bool isCaptureFormat(const QAudioFormat &format)
{
    const QAudioFormat wanted = RecordManager::captureFormat();
    return format.sampleRate() == wanted.sampleRate() && format.channelCount() == wanted.channelCount()
        && format.sampleSize() == wanted.sampleSize() && format.sampleType() == wanted.sampleType()
        && format.byteOrder() == wanted.byteOrder();
}

} // namespace

RecordManager *RecordManager::getInstance()
{
    return lazySingleton(sInstance, [] {
        AudioInputSystem *system = sDefaultSystem;
        sDefaultSystem = nullptr;
        return new RecordManager(system);
    });
}

void RecordManager::setDefaultAudioSystem(AudioInputSystem *system)
{
    delete sDefaultSystem;
    sDefaultSystem = system;
}

RecordManager::RecordManager(AudioInputSystem *system, QObject *parent)
    : QObject(parent), mSystem(system ? system : new QtAudioInputSystem())
{
}

RecordManager::~RecordManager()
{
    AudioInput *input = mAudioInput;
    mAudioInput = nullptr;
    delete input;
}

QAudioFormat RecordManager::captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

QAudioFormat RecordManager::buildAudioFormat()
{
    QAudioFormat format = captureFormat();
    format.setSampleType(QAudioFormat::UnSignedInt);
    return format;
}

bool RecordManager::createRecorder()
{
    qCDebug(lcDevice) << "RecordManager::createRecorder()";
    const QStringList devices = mSystem->inputDevices();
    for (const QString &name : devices) {
        qCDebug(lcDevice) << "name:" << name;
        bool taken = false;
        for (const char *deviceName : kDeviceNames)
            taken = taken || name.contains(QLatin1String(deviceName));
        if (taken) {
            initializeAudio(name);
            return mAudioInput != nullptr;
        }
    }
    return false;
}

void RecordManager::initializeAudio(const QString &device)
{
    QAudioFormat format = captureFormat();
    if (!mSystem->isFormatSupported(device, format)) {
        qCWarning(lcDevice) << "Default format not supported - trying to use nearest";
        format = mSystem->nearestFormat(device, format);
    }
    // The recognisers take 16 kHz mono 16-bit audio and nothing converts it.
    const bool usable = isCaptureFormat(format);
    if (!usable)
        qCWarning(lcDevice) << "RecordManager: the receiver microphone cannot capture 16 kHz mono 16-bit audio";
    AudioInput *input = usable ? mSystem->createInput(device, format, nullptr) : nullptr;
    QObject::disconnect(mReadConnection);
    // The member points at the new input before the old one goes: tearing an
    // input down may run the event loop (PulseAudio does), and what runs then
    // must not reach a half-destroyed input.
    AudioInput *old = mAudioInput;
    mAudioInput = input;
    delete old;
}

bool RecordManager::startRecorder()
{
    if (!mAudioInput && !createRecorder())
        return false;
    qCDebug(lcDevice) << "RecordManager::startRecorder():" << mAudioInput->error();
    if (mAudioInput->error() != QAudio::NoError && !createRecorder())
        return false;
    if (!mAudioInput || mAudioInput->error() != QAudio::NoError)
        return false;

    const QAudio::State state = mAudioInput->state();
    if (state != QAudio::SuspendedState && state != QAudio::StoppedState)
        return true;

    QIODevice *device = mAudioInput->start();
    if (!device)
        return false;
    QObject::disconnect(mReadConnection);
    AudioInput *input = mAudioInput;
    mReadConnection = connect(
        device, &QIODevice::readyRead, device,
        [this, input, device] {
            const QByteArray chunk = readChunk(device, input->bytesReady(), kMaxChunkBytes);
            if (!chunk.isEmpty())
                emit signalAudioData(chunk);
        },
        Qt::DirectConnection);
    return true;
}

QByteArray RecordManager::readChunk(QIODevice *device, int bytesReady, int maxBytes)
{
    const int wanted = bytesReady < maxBytes ? bytesReady : maxBytes;
    if (wanted <= 0)
        return QByteArray();
    QByteArray chunk(wanted, '\0');
    const qint64 read = device->read(chunk.data(), wanted);
    if (read <= 0)
        return QByteArray();
    // A short read carries no padding.
    chunk.truncate(int(read));
    return chunk;
}

void RecordManager::stopRecorder()
{
    if (mAudioInput && mAudioInput->state() == QAudio::ActiveState)
        mAudioInput->stop();
}

void RecordManager::destroyRecorder()
{
    qCDebug(lcDevice) << "RecordManager::destroyRecorder()";
    if (!mAudioInput)
        return;
    mAudioInput->stop();
    qCDebug(lcDevice) << "RecordManager::destroyRecorder()1";
    QObject::disconnect(mReadConnection);
    QObject::disconnect(mAudioInput, nullptr, this, nullptr);
    qCDebug(lcDevice) << "RecordManager::destroyRecorder()2";
    AudioInput *input = mAudioInput;
    mAudioInput = nullptr;
    delete input;
    qCDebug(lcDevice) << "RecordManager::destroyRecorder()3";
}
