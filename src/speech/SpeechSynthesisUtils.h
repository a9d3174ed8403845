#pragma once

#include <QByteArray>
#include <QList>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QThread>

class ClipPlayer;
class SpeechSynthesisWorker;

// Reads texts aloud: requests go to a worker thread that fetches one MP3 clip
// per text; clips play one after the other from "tts.mp3" beside the program.
class SpeechSynthesisUtils : public QObject
{
    Q_OBJECT
public:
    static SpeechSynthesisUtils *getInstance();

    // Tests pass their own player; null plays through Qt Multimedia. The
    // front owns the player.
    explicit SpeechSynthesisUtils(ClipPlayer *player = nullptr, QObject *parent = nullptr);
    ~SpeechSynthesisUtils() override;

    bool isPlaying() const;
    // Stops the clip, drops the queued clips and those still being fetched.
    void stop();

    // Texts asked for whose clip (or its failure) has not come back yet.
    int pendingRequests() const { return mOutstanding; }

    QString clipFilePath() const { return mClipFile; }
    void setClipFilePath(const QString &path) { mClipFile = path; }

    // A file beside the program when its folder is writable, else in the
    // user's data folder.
    static QString programFilePath(const QString &fileName);

signals:
    void speechSynthesis(QString text, int per, int spd, int pit, int vol);
    void speechSynthesisOver();
    void speechSynthesisResult(QByteArray data);

public slots:
    void onSpeechSynthesisResult(QByteArray data);

private:
    static void stopWorker();
    void onNoClip();
    void onPlayerState(QMediaPlayer::State state);
    bool startClip(const QByteArray &clip);
    // True when this answer belongs to a request made before the last stop.
    bool takeAnswer();

    QThread mWorkerThread;
    ClipPlayer *mPlayer = nullptr;
    QList<QByteArray> mClips;
    SpeechSynthesisWorker *mWorker = nullptr;
    QString mClipFile;
    int mOutstanding = 0; // requests whose answer has not come back
    int mDiscard = 0;     // of those, the ones made before the last stop
};
