#include "audio/FakeAudioSystem.h"

bool FakeAudioSystem::isFormatSupported(const QString &, const QAudioFormat &)
{
    return supportsRequestedFormat;
}

QAudioFormat FakeAudioSystem::nearestFormat(const QString &, const QAudioFormat &format)
{
    return supportsRequestedFormat ? format : nearest;
}

AudioInput *FakeAudioSystem::createInput(const QString &device, const QAudioFormat &format, QObject *parent)
{
    if (device.isEmpty() || (!devices.contains(device) && device != defaultDevice))
        return nullptr;
    auto *input = new FakeAudioInput(device, format, parent);
    input->setError(newInputError);
    inputs.append(input);
    return input;
}
