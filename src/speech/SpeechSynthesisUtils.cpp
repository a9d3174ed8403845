#include "SpeechSynthesisUtils.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "speech/ClipPlayer.h"
#include "speech/MediaClipPlayer.h"
#include "speech/SpeechSynthesisWorker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <atomic>

namespace {
std::atomic<SpeechSynthesisUtils *> sInstance{nullptr};
} // namespace

SpeechSynthesisUtils *SpeechSynthesisUtils::getInstance()
{
    return lazySingleton(sInstance, [] {
        auto *created = new SpeechSynthesisUtils();
        qAddPostRoutine(&SpeechSynthesisUtils::stopWorker);
        return created;
    });
}

// Runs when the application object goes: the fetching thread reads the
// service configuration and Qt's network objects, which the process destroys
// after main() returns, so it must have ended by then. A fetch under way
// ends at once: quitting the thread ends its waits as well.
void SpeechSynthesisUtils::stopWorker()
{
    if (SpeechSynthesisUtils *self = sInstance.load()) {
        self->mWorkerThread.quit();
        self->mWorkerThread.wait();
    }
}

QString SpeechSynthesisUtils::programFilePath(const QString &fileName)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(programDir).isWritable())
        return programDir + QLatin1Char('/') + fileName;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return dataDir + QLatin1Char('/') + fileName;
}

SpeechSynthesisUtils::SpeechSynthesisUtils(ClipPlayer *player, QObject *parent)
    : QObject(parent)
    , mPlayer(player ? player : new MediaClipPlayer())
    , mClipFile(programFilePath(QStringLiteral("tts.mp3")))
{
    mPlayer->setParent(this);
    // Named for the system's thread lists (top, /proc/<pid>/task).
    mWorkerThread.setObjectName(QStringLiteral("text-to-speech"));
    mWorker = new SpeechSynthesisWorker();
    mWorker->moveToThread(&mWorkerThread);
    connect(this, &SpeechSynthesisUtils::speechSynthesis, mWorker, &SpeechSynthesisWorker::onSpeechSynthesis);
    connect(this, &SpeechSynthesisUtils::speechSynthesis, this, [this] { ++mOutstanding; });
    connect(mWorker, &SpeechSynthesisWorker::signalResult, this, &SpeechSynthesisUtils::onSpeechSynthesisResult);
    connect(mWorker, &SpeechSynthesisWorker::signalNoClip, this, &SpeechSynthesisUtils::onNoClip);
    mWorkerThread.start();
    connect(mPlayer, &ClipPlayer::stateChanged, mPlayer,
            [this](QMediaPlayer::State state) { onPlayerState(state); }, Qt::DirectConnection);
}

SpeechSynthesisUtils::~SpeechSynthesisUtils()
{
    // The end-of-playback handler has the player as its context: drop it so a
    // player that reports a state while being destroyed finds no front.
    disconnect(mPlayer, &ClipPlayer::stateChanged, nullptr, nullptr);
    mWorkerThread.quit();
    mWorkerThread.wait();
    delete mWorker;
}

bool SpeechSynthesisUtils::isPlaying() const
{
    return mPlayer->state() == QMediaPlayer::PlayingState;
}

void SpeechSynthesisUtils::stop()
{
    // Clear first: the stop's own end-of-playback handling must not start the
    // next clip, and clips still on their way are not wanted any more.
    mClips.clear();
    mDiscard = mOutstanding;
    mPlayer->stop();
    mPlayer->clearMedia();
}

bool SpeechSynthesisUtils::takeAnswer()
{
    if (mOutstanding > 0)
        --mOutstanding;
    if (mDiscard > 0) {
        --mDiscard;
        return true;
    }
    return false;
}

void SpeechSynthesisUtils::onSpeechSynthesisResult(QByteArray data)
{
    if (takeAnswer())
        return;
    if (isPlaying()) {
        mClips.append(data);
        return;
    }
    if (!startClip(data) && mClips.isEmpty())
        emit speechSynthesisOver(); // nobody is left waiting for a clip that never plays
}

void SpeechSynthesisUtils::onNoClip()
{
    if (takeAnswer())
        return;
    if (!isPlaying() && mClips.isEmpty())
        emit speechSynthesisOver();
}

bool SpeechSynthesisUtils::startClip(const QByteArray &clip)
{
    QFile file(mClipFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(clip) != clip.size()) {
        qCDebug(lcSpeech) << "SpeechSynthesisUtils: cannot write" << mClipFile << file.errorString();
        return false;
    }
    file.close();
    mPlayer->playFile(mClipFile);
    return true;
}

void SpeechSynthesisUtils::onPlayerState(QMediaPlayer::State state)
{
    if (state != QMediaPlayer::StoppedState)
        return;
    mPlayer->clearMedia();
    while (!mClips.isEmpty()) {
        const QByteArray clip = mClips.takeFirst();
        if (startClip(clip))
            break;
    }
    emit speechSynthesisOver();
}
