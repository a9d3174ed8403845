#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class AudioInput;
class AudioInputSystem;
class QIODevice;

// A second microphone recorder: opens an input chosen by name (or the default
// input) and hands its 16 kHz mono 16-bit PCM on through signalReadyRead. Only
// its creation and openStatus are used by the program.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxChunkBytes = 4096;

    static AudioRecorder *getInstance();

    // Takes ownership of the system; nullptr means Qt Multimedia.
    explicit AudioRecorder(AudioInputSystem *system, QObject *parent = nullptr);
    ~AudioRecorder() override;

    void open();
    void close();
    void start();
    void stop();
    bool isEnable() const;
    bool isRecording() const;

signals:
    void openStatus(int res);
    void signalReadyRead(QByteArray data);

private slots:
    void onReadyRead();

private:
    void initializeAudio();
    // An input in error is closed and opened again; false when none is held.
    bool recoverFromError();

    std::unique_ptr<AudioInputSystem> mSystem;
    AudioInput *mAudioInput = nullptr;
    QAudioFormat mFormat;
    QIODevice *mIODevice = nullptr;
    bool mEnabled = false;
};
