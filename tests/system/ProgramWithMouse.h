#pragma once

// The built program with the simulated mouse plugged in, and the maker's
// server and relay it talks to, as the short whole-program tests start them.

#include "JsonEvents.h"
#include "PeerProcess.h"
#include "ProgramUnderTest.h"
#include "mouse/TestAuthentication.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTest>

// The maker's server (a newer version, the test mouse's model, and the
// translation service, which answers the texts of kTranslations and gives
// back any other unchanged) and a relay that hears "你好" in every session, or
// plays relayLines; their scripts go into dir.
struct MakerPeers {
    static constexpr const char *kTranslateAppId = "whole-program-test-app";
    static constexpr const char *kTranslateSecret = "whole-program-test-secret";

    PeerProcess server{QStringLiteral("maker server")};
    PeerProcess relay{QStringLiteral("relay")};

    static QJsonObject translations() { return {{"早上好", "Good morning"}}; }

    bool start(const QString &dir, QString *error, const QByteArray &relayLines = "session\nfinal 你好\n")
    {
        const QJsonObject script{
            {"version", "2.8.1.0"},
            {"openDelay", 0},
            {"models", QJsonArray{QJsonObject{{"vid", "248a"}, {"pid", "8266"}}}},
            {"translate",
             QJsonObject{{"appId", kTranslateAppId}, {"secret", kTranslateSecret}, {"texts", translations()}}}};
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

// The built program on a display, with its home and files under a folder of
// the test's: its service configuration names the peers and the mouse's
// authentication table, start at login was asked already, and the mouse
// plugs in (a dictation mouse) and waits to be authenticated. The mouse's
// events and the program's answers to probes come back as events().
class ProgramWithMouse
{
public:
    static constexpr int kWait = 20000;

    // `preferences`: lines added to preferences.ini's [config] group.
    ProgramWithMouse(const QString &dir, const QByteArray &display, const MakerPeers &peers,
                     const QByteArray &preferences = {})
        : mDir(dir)
        , mPeers(peers)
        , mPreferences(preferences)
    {
        setup.program = QStringLiteral(VELMORA_BUILD_DIR "/velmora");
        setup.preload = QStringLiteral(VELMORA_MOUSE_PRELOAD);
        setup.home = dir + QStringLiteral("/home");
        setup.display = display;
        setup.mouseScript = dir + QStringLiteral("/mouse.script");
        setup.mouseEvents = dir + QStringLiteral("/mouse.events");
        setup.log = dir + QStringLiteral("/velmora.log");
        mEvents = JsonEvents::followFile(setup.mouseEvents);
    }

    ~ProgramWithMouse() { kill(); }

    // Settings may be added (setup.extra) before start().
    ProgramUnderTest::Setup setup;

    // Writes the program's files, starts it, and waits until the mouse is
    // authenticated.
    bool start(QString *error)
    {
        const QString data = ProgramUnderTest::dataFolder(setup.home);
        const QByteArray service = QStringLiteral("server_url=http://127.0.0.1:%1\nrelay_control_port=%2\n"
                                                  "translate_url=http://127.0.0.1:%1\ntranslate_app_id=%3\n"
                                                  "translate_secret=%4\n"
                                                  "device_auth_table=\"%5\"\ndevice_auth_modulus=%6\n")
                                       .arg(mPeers.server.port())
                                       .arg(mPeers.relay.port())
                                       .arg(QString::fromLatin1(MakerPeers::kTranslateAppId),
                                            QString::fromLatin1(MakerPeers::kTranslateSecret),
                                            QString::fromLatin1(TestAuthentication::kTable),
                                            QString::fromLatin1(TestAuthentication::kModulus))
                                       .toUtf8();
        if (!ProgramUnderTest::writeFile(data + QStringLiteral("/service.ini"), service,
                                         QFile::ReadOwner | QFile::WriteOwner)
            || !ProgramUnderTest::writeFile(data + QStringLiteral("/preferences.ini"),
                                            "[config]\nautoRunAsked=1\n" + mPreferences)
            || !ProgramUnderTest::writeFile(setup.mouseScript, "plug 248a:8266 keytype=0\nwait authenticated\n")) {
            *error = QStringLiteral("cannot write the program's files under ") + mDir;
            return false;
        }
        if (!mProgram.start(setup, error))
            return false;
        const auto waited = [this] { return mEvents.indexOf(QStringLiteral("wait")) >= 0; };
        if (!QTest::qWaitFor(waited, kWait) || !mEvents.find(QStringLiteral("wait")).value("reached").toBool()) {
            *error = QStringLiteral("the mouse was not authenticated; the program's log is ") + setup.log;
            return false;
        }
        return true;
    }

    // Appends lines to the mouse's script, which it reads as they come.
    bool tellMouse(const QByteArray &lines)
    {
        QFile script(setup.mouseScript);
        return script.open(QIODevice::Append) && script.write(lines) == lines.size();
    }

    JsonEvents &events() { return mEvents; }

    // A widget (by object name) as the program has it: the probe's answer
    // (its place in Qt's units, its device pixel ratio, its window's X id and
    // the properties asked for), an empty object when none came.
    QJsonObject probe(const QString &objectName, const QStringList &properties = {})
    {
        const QString id = QString::number(++mProbes);
        if (!tellMouse(QStringLiteral("probe %1 %2 %3\n").arg(id, objectName, properties.join(',')).toUtf8()))
            return QJsonObject();
        const auto byId = JsonMatch::field(QStringLiteral("id"), id);
        if (!QTest::qWaitFor([&] { return mEvents.indexOf(QStringLiteral("probe"), byId) >= 0; }, kWait))
            return QJsonObject();
        return mEvents.find(QStringLiteral("probe"), byId);
    }

    // The first showing of a window (by its class or object name) at or
    // after event `from`; an empty object when it has not shown.
    QJsonObject shown(const QString &window, int from = 0)
    {
        return mEvents.find(QStringLiteral("shown"), named(window), from);
    }

    bool hidden(const QString &window, int from = 0)
    {
        return mEvents.indexOf(QStringLiteral("hidden"), named(window), from) >= 0;
    }

    void kill() { mProgram.kill(); }

private:
    static JsonEvents::Match named(const QString &window)
    {
        return [window](const QJsonObject &e) {
            return e.value("class").toString() == window || e.value("name").toString() == window;
        };
    }

    QString mDir;
    const MakerPeers &mPeers;
    QByteArray mPreferences;
    JsonEvents mEvents;
    ProgramUnderTest mProgram;
    int mProbes = 0;
};
