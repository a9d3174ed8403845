#include "device/QtAudioInputSystem.h"

#include "device/AudioInput.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>

namespace {

class QtAudioInput : public AudioInput
{
    Q_OBJECT
public:
    QtAudioInput(const QAudioDeviceInfo &device, const QAudioFormat &format, QObject *parent)
        : AudioInput(parent), mInput(new QAudioInput(device, format, this))
    {
    }

    QIODevice *start() override { return mInput->start(); }
    void stop() override { mInput->stop(); }
    QAudio::State state() const override { return mInput->state(); }
    QAudio::Error error() const override { return mInput->error(); }
    int bytesReady() const override { return mInput->bytesReady(); }
    QAudioFormat format() const override { return mInput->format(); }

private:
    QAudioInput *mInput;
};

// The first input device of that name, or a null device.
QAudioDeviceInfo findDevice(const QString &name)
{
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo &device : devices) {
        if (device.deviceName() == name)
            return device;
    }
    return QAudioDeviceInfo();
}

} // namespace

QStringList QtAudioInputSystem::inputDevices()
{
    QStringList names;
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo &device : devices)
        names.append(device.deviceName());
    return names;
}

QString QtAudioInputSystem::defaultInputDevice()
{
    return QAudioDeviceInfo::defaultInputDevice().deviceName();
}

bool QtAudioInputSystem::isFormatSupported(const QString &device, const QAudioFormat &format)
{
    return findDevice(device).isFormatSupported(format);
}

QAudioFormat QtAudioInputSystem::nearestFormat(const QString &device, const QAudioFormat &format)
{
    return findDevice(device).nearestFormat(format);
}

AudioInput *QtAudioInputSystem::createInput(const QString &device, const QAudioFormat &format, QObject *parent)
{
    const QAudioDeviceInfo info = findDevice(device);
    if (info.isNull())
        return nullptr;
    return new QtAudioInput(info, format, parent);
}

#include "QtAudioInputSystem.moc"
