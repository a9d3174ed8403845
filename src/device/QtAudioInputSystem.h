#pragma once

#include "device/AudioInputSystem.h"

// AudioInputSystem on Qt Multimedia.
class QtAudioInputSystem : public AudioInputSystem
{
public:
    QStringList inputDevices() override;
    QString defaultInputDevice() override;
    bool isFormatSupported(const QString &device, const QAudioFormat &format) override;
    QAudioFormat nearestFormat(const QString &device, const QAudioFormat &format) override;
    AudioInput *createInput(const QString &device, const QAudioFormat &format, QObject *parent) override;
};
