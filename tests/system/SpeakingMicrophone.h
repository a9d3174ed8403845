#pragma once

// The mouse's receiver microphone while the user speaks, for the
// whole-program tests: a sound card of the receiver's name in ALSA, as a USB
// receiver shows up, that hears a steady tone as loud as a voice. The sound
// comes at its real pace from a sound server of the test's own (PulseAudio
// with a sine source); the card is ALSA's pulse plugin, written into the
// program's ALSA configuration (~/.asoundrc) by plugInto().

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

class SpeakingMicrophone
{
public:
    ~SpeakingMicrophone() { stop(); }

    // Why it cannot run here; empty when it can.
    static QString unavailable()
    {
        return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
            ? QStringLiteral("pulseaudio is not installed (package pulseaudio; ./test.sh installs it)")
            : QString();
    }

    bool start(QString *error)
    {
        // A short path: a socket's address holds about 100 characters.
        if (!mDir.isValid()) {
            *error = QStringLiteral("no folder for the sound server");
            return false;
        }
        const QString socket = mDir.filePath(QStringLiteral("native"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), mDir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mDir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mDir.filePath(QStringLiteral("config")));
        // Nothing of the machine's own session.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                        QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                        QStringLiteral("-L"),
                        QStringLiteral("module-sine-source rate=16000 frequency=300 source_name=voice")});
        if (!mProcess.waitForStarted(10000)) {
            *error = QStringLiteral("pulseaudio did not start: ") + mProcess.errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        for (;;) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(200))
                break;
            if (deadline.hasExpired() || mProcess.state() != QProcess::Running) {
                mProcess.waitForFinished(100);
                *error = QStringLiteral("pulseaudio is not listening: ") + QString::fromLocal8Bit(mProcess.readAll());
                return false;
            }
            QThread::msleep(50);
        }
        mSocket = socket;
        return true;
    }

    // The sound server, as PULSE_SERVER names it: a desktop's own, which the
    // program's sound library finds running.
    QString address() const { return QStringLiteral("unix:") + mSocket; }

    // The card in the ALSA configuration of the program whose home is `home`.
    bool plugInto(const QString &home)
    {
        const QByteArray card = QStringLiteral("pcm.%1 {\n"
                                               "    type pulse\n"
                                               "    server \"unix:%2\"\n"
                                               "    device \"voice\"\n"
                                               "    hint { show on description \"%1\" }\n"
                                               "}\n")
                                    .arg(QLatin1String(kCardName), mSocket)
                                    .toUtf8();
        QDir().mkpath(home);
        QFile file(home + QStringLiteral("/.asoundrc"));
        return !mSocket.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(card) == card.size();
    }

    void stop() { mProcess.stop(); }

private:
    // The program takes the input whose name holds the receiver's.
    static constexpr const char *kCardName = "Sorvane_receiver_microphone";

    QTemporaryDir mDir{QStringLiteral("/tmp/velmora-sound-XXXXXX")};
    ChildProcess mProcess;
    QString mSocket;
};
