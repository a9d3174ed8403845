// The maker's speech relay as a program of its own, for the whole-program test:
//
//   velmora_fake_relay --port N [--script FILE]
//
// Listens on 127.0.0.1 (control port N; 0 lets the system choose) with one
// recognition port, and prints one JSON object per line on standard output:
// what it listens on and everything it receives. The script holds one block
// per recognition session, in order; each block starts with "session":
//
//   session
//   partial 你好          an ON_FLUSH event with this text
//   final 你好 world      an ON_FINISH event
//   gap 200              milliseconds between this block's events (150 by default)
//
// A session's events go out once its start parameters are accepted; the end of
// its audio is answered with ON_LONG_SPEECH_END. Sessions beyond the script
// send no text.

#include "relay/FakeRelay.h"
#include "speech/SocketMessage.h"
#include "speech/ZunkUtil.h"

#include "EventLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

struct Session {
    QList<QPair<QString, QString>> events; // ("partial" or "final", text)
    int gapMs = 150;
};

bool readScript(const QString &path, QList<Session> *sessions, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("session")) {
            sessions->append(Session());
            continue;
        }
        if (sessions->isEmpty()) {
            *error = QStringLiteral("line %1: a block starts with \"session\"").arg(number);
            return false;
        }
        if (verb == QLatin1String("partial") || verb == QLatin1String("final")) {
            sessions->last().events.append(qMakePair(verb, rest));
        } else if (verb == QLatin1String("gap")) {
            bool ok = false;
            sessions->last().gapMs = rest.toInt(&ok);
            if (!ok || sessions->last().gapMs < 0) {
                *error = QStringLiteral("line %1: gap takes milliseconds").arg(number);
                return false;
            }
        } else {
            *error = QStringLiteral("line %1: unknown \"%2\"").arg(number).arg(verb);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Control port on 127.0.0.1 (0: any free port).", "port", "0"});
    parser.addOption({"script", "Recognition sessions to play.", "file"});
    parser.process(app);

    QList<Session> sessions;
    QString error;
    if (parser.isSet("script") && !readScript(parser.value("script"), &sessions, &error)) {
        std::fprintf(stderr, "velmora_fake_relay: %s\n", qPrintable(error));
        return 2;
    }

    FakeRelay relay;
    if (!relay.listen(quint16(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "velmora_fake_relay: port %s is not free\n", qPrintable(parser.value("port")));
        return 2;
    }
    FakeRecognitionServer *recognition = relay.addServer();
    relay.setAnswers({FakeRelay::portList({{recognition->port(), 0}})});
    QObject::connect(&relay, &FakeRelay::listRequested, [] { printEvent(QStringLiteral("list")); });

    int session = 0;
    int connection = 0; // the session's own; a relay answers a session there
    bool ended = false;
    qint64 scriptDoneAt = 0; // when the session's last scripted event goes out
    QObject::connect(recognition, &FakeRecognitionServer::frameReceived, [&](int type, int on) {
        using Server = FakeRecognitionServer;
        if (type == ZunkUtil::TypeParamUpload) {
            if (recognition->params().size() <= session) {
                printEvent(QStringLiteral("refused"), {{"problems", recognition->problems().join("; ")}});
                return;
            }
            ++session;
            connection = on;
            ended = false;
            const QJsonObject params = recognition->params().last();
            printEvent(QStringLiteral("params"), {{"session", session}, {"language", params.value("language")}});
            const Session script = sessions.value(session - 1);
            int delay = 0;
            for (const auto &event : script.events) {
                delay += script.gapMs;
                const int eventType = event.first == QLatin1String("final") ? SocketMessage::ON_FINISH
                                                                             : SocketMessage::ON_FLUSH;
                const QByteArray write = Server::event(eventType, 0, Server::results({event.second}));
                QTimer::singleShot(delay, recognition, [=] {
                    recognition->sendWritesTo(connection, {write});
                    printEvent(QStringLiteral("sent"), {{"session", session}, {"kind", event.first}, {"text", event.second}});
                });
            }
            scriptDoneAt = QDateTime::currentMSecsSinceEpoch() + delay;
        } else if (type == ZunkUtil::TypeDataUpload) {
            printEvent(QStringLiteral("audio"), {{"session", session}, {"bytes", recognition->audioFrameSizes().last()}});
        } else if (type == ZunkUtil::TypeDataFinish) {
            printEvent(QStringLiteral("audio-end"), {{"session", session}});
            if (!ended) {
                ended = true;
                // Never before the session's own texts.
                const qint64 wait = qMax<qint64>(0, scriptDoneAt - QDateTime::currentMSecsSinceEpoch()) + 50;
                QTimer::singleShot(int(wait), recognition, [=] {
                    recognition->sendWritesTo(connection, {Server::event(SocketMessage::ON_LONG_SPEECH_END)});
                    printEvent(QStringLiteral("sent"), {{"session", session}, {"kind", "end"}});
                });
            }
        } else if (type == ZunkUtil::TypeEndAck) {
            printEvent(QStringLiteral("end-ack"), {{"session", session}});
        }
    });

    printEvent(QStringLiteral("listening"), {{"port", relay.controlPort()}, {"recognition", recognition->port()},
                                        {"sessions", sessions.size()}});
    return app.exec();
}
