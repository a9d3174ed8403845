#pragma once

#include "audio/FakeAudioInput.h"
#include "device/AudioInputSystem.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// The system's audio inputs for recorder tests: a list of device names, a default
// device, and which formats they take.
class FakeAudioSystem : public AudioInputSystem
{
public:
    QStringList inputDevices() override { return devices; }
    QString defaultInputDevice() override { return defaultDevice; }
    bool isFormatSupported(const QString &device, const QAudioFormat &format) override;
    QAudioFormat nearestFormat(const QString &device, const QAudioFormat &format) override;
    AudioInput *createInput(const QString &device, const QAudioFormat &format, QObject *parent) override;

    FakeAudioInput *lastInput() const { return inputs.isEmpty() ? nullptr : inputs.last().data(); }

    QStringList devices;
    QString defaultDevice;
    bool supportsRequestedFormat = true;
    QAudioFormat nearest;                     // answered when the format is not supported
    QAudio::Error newInputError = QAudio::NoError; // error of every input created from now on
    QList<QPointer<FakeAudioInput>> inputs;
};
