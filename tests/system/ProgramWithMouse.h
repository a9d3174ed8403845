#pragma once

// The built program with the simulated mouse plugged in, and the maker's
// server and relay it talks to, as the short whole-program tests start them.

#include "PeerProcess.h"
#include "ProgramUnderTest.h"
#include "mouse/TestAuthentication.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The maker's server (a newer version, the test mouse's model) and a relay
// that hears "你好" in every session, or plays relayLines; their scripts go into dir.
struct MakerPeers {
    PeerProcess server{QStringLiteral("maker server")};
    PeerProcess relay{QStringLiteral("relay")};

    bool start(const QString &dir, QString *error, const QByteArray &relayLines = "session\nfinal 你好\n")
    {
        const QJsonObject script{{"version", "2.8.1.0"},
                                 {"openDelay", 0},
                                 {"models", QJsonArray{QJsonObject{{"vid", "248a"}, {"pid", "8266"}}}}};
        const QString serverScript = dir + QStringLiteral("/server.json");
        const QString relayScript = dir + QStringLiteral("/relay.script");
        if (!ProgramUnderTest::writeFile(serverScript, QJsonDocument(script).toJson())
            || !ProgramUnderTest::writeFile(relayScript, relayLines)) {
            *error = QStringLiteral("cannot write the peers' scripts into ") + dir;
            return false;
        }
        return server.start(QStringLiteral(VELMORA_FAKE_SERVER), serverScript, error)
            && relay.start(QStringLiteral(VELMORA_FAKE_RELAY), relayScript, error);
    }

    void stop()
    {
        relay.stop();
        server.stop();
    }
};

// The built program on display with its home and files under dir: its
// service configuration names the peers and the mouse's authentication
// table, start at login was asked already, and the mouse plugs in (a
// dictation mouse) and waits to be authenticated.
inline bool setUpProgramWithMouse(ProgramUnderTest::Setup *setup, const QString &dir, const QByteArray &display,
                                  MakerPeers &peers)
{
    setup->program = QStringLiteral(VELMORA_BUILD_DIR "/velmora");
    setup->preload = QStringLiteral(VELMORA_MOUSE_PRELOAD);
    setup->home = dir + QStringLiteral("/home");
    setup->display = display;
    setup->mouseScript = dir + QStringLiteral("/mouse.script");
    setup->mouseEvents = dir + QStringLiteral("/mouse.events");
    setup->log = dir + QStringLiteral("/velmora.log");
    const QString data = ProgramUnderTest::dataFolder(setup->home);
    const QByteArray service = QStringLiteral("server_url=http://127.0.0.1:%1\nrelay_control_port=%2\n"
                                              "device_auth_table=\"%3\"\ndevice_auth_modulus=%4\n")
                                   .arg(peers.server.port())
                                   .arg(peers.relay.port())
                                   .arg(QString::fromLatin1(TestAuthentication::kTable),
                                        QString::fromLatin1(TestAuthentication::kModulus))
                                   .toUtf8();
    return ProgramUnderTest::writeFile(data + QStringLiteral("/service.ini"), service,
                                       QFile::ReadOwner | QFile::WriteOwner)
        && ProgramUnderTest::writeFile(data + QStringLiteral("/preferences.ini"), "[config]\nautoRunAsked=1\n")
        && ProgramUnderTest::writeFile(setup->mouseScript, "plug 248a:8266 keytype=0\nwait authenticated\n");
}

// Appends lines to the mouse's script, which it reads as they come.
inline bool tellMouse(const ProgramUnderTest::Setup &setup, const QByteArray &lines)
{
    QFile script(setup.mouseScript);
    return script.open(QIODevice::Append) && script.write(lines) == lines.size();
}
