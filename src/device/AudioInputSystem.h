#pragma once

#include <QAudioFormat>
#include <QString>
#include <QStringList>

class AudioInput;
class QObject;

// The system's audio input devices, named as the system names them.
class AudioInputSystem
{
public:
    virtual ~AudioInputSystem() = default;

    // Input device names in the system's order.
    virtual QStringList inputDevices() = 0;
    virtual QString defaultInputDevice() = 0;
    virtual bool isFormatSupported(const QString &device, const QAudioFormat &format) = 0;
    virtual QAudioFormat nearestFormat(const QString &device, const QAudioFormat &format) = 0;
    // A new audio input on the device, or nullptr when the device is gone.
    virtual AudioInput *createInput(const QString &device, const QAudioFormat &format, QObject *parent) = 0;
};
