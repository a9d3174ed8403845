#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

class AudioInput;
class AudioInputSystem;
class QIODevice;

// Captures the USB receiver's microphone (the system input whose name holds the
// device name) as 16 kHz mono 16-bit PCM and hands it on in chunks of at most
// 8192 bytes. Called on the GUI thread; chunks are emitted on the audio thread.
class RecordManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxChunkBytes = 8192;

    static RecordManager *getInstance();
    // The audio system the instance of getInstance() will use; call before its
    // first use (tests). Without it the instance uses Qt Multimedia.
    static void setDefaultAudioSystem(AudioInputSystem *system);

    // Takes ownership of the system; nullptr means Qt Multimedia.
    explicit RecordManager(AudioInputSystem *system, QObject *parent = nullptr);
    ~RecordManager() override;

    // True when capture runs (or already ran); false when there is no receiver
    // microphone, it cannot deliver the capture format, or it stays in error.
    bool startRecorder();
    void stopRecorder();
    void destroyRecorder();
    bool createRecorder();
    void initializeAudio(const QString &device);
    QAudioFormat buildAudioFormat();

    // The capture format: 16000 Hz, 1 channel, 16-bit signed little-endian PCM.
    static QAudioFormat captureFormat();
    // Reads what the input announced, at most maxBytes, and returns only the bytes
    // actually read (nothing when the read gives nothing).
    static QByteArray readChunk(QIODevice *device, int bytesReady, int maxBytes);

signals:
    void signalAudioData(QByteArray data);

private:
    std::unique_ptr<AudioInputSystem> mSystem;
    AudioInput *mAudioInput = nullptr;
    QMetaObject::Connection mReadConnection;
};
