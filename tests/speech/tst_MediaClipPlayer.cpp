#include "VelmoraTest.h"

#include "speech/MediaClipPlayer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The player of read-aloud clips: the media player (and GStreamer behind it)
// is made for the first clip, not when the program starts.
class tst_MediaClipPlayer : public QObject
{
    Q_OBJECT
private slots:
    void noMediaPlayerBeforeTheFirstClip();
    void firstClipMakesTheMediaPlayerAndEndsStopped();
};

void tst_MediaClipPlayer::noMediaPlayerBeforeTheFirstClip()
{
    MediaClipPlayer player;
    QSignalSpy states(&player, &ClipPlayer::stateChanged);
    // What the read-aloud front asks of an idle player.
    QCOMPARE(player.state(), QMediaPlayer::StoppedState);
    player.stop();
    player.clearMedia();
    QCOMPARE(player.state(), QMediaPlayer::StoppedState);
    QVERIFY(!player.findChild<QMediaPlayer *>());
    QCOMPARE(states.count(), 0);
}

void tst_MediaClipPlayer::firstClipMakesTheMediaPlayerAndEndsStopped()
{
    QTemporaryDir dir;
    MediaClipPlayer player;
    QSignalSpy states(&player, &ClipPlayer::stateChanged);
    // A clip that cannot play still ends with a stop, so the queue moves on.
    player.playFile(dir.filePath(QStringLiteral("missing.mp3")));
    QVERIFY(player.findChild<QMediaPlayer *>());
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty()
                                 && states.last().at(0).value<QMediaPlayer::State>() == QMediaPlayer::StoppedState,
                             15000);
    QCOMPARE(player.state(), QMediaPlayer::StoppedState);
}

VELMORA_TEST(tst_MediaClipPlayer)
#include "tst_MediaClipPlayer.moc"
