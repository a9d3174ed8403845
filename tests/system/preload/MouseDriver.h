#pragma once

// The simulated mouse inside the program under test. It runs a script file on a
// thread of its own and keeps following the file, so a test may append lines
// while the program runs. One command per line; "#" starts a comment:
//
//   plug [VID:PID] [keytype=N] list the receiver (hex ids, 248a:8266 by default);
//                              keytype 0: two voice keys, 1: one (the default)
//   unplug                     take the receiver away
//   key N down|up              voice key N (5 voice command, 6 dictation)
//   battery MV                 battery report, millivolts
//   charger on|off             charger report
//   lowbat LEVEL [shutdown]    low-battery notice
//   sleep MS                   wait before the next line
//   wait opened|authenticated|closed [MS]
//                              wait (at most MS, 20000 by default) until the
//                              program has opened the receiver, had a challenge
//                              answered since the last plug, or closed it
//   probe ID NAME [PROP,...]   report the widget named NAME (see WidgetProbe.h)
//
// What happens is reported through MouseEvents: "plugged", "unplugged",
// "opened", "closed", "challenge", "recv" (every message the program sent),
// "sent", "wait" {what, reached}, "error" (a line that could not be run); and,
// from the preload itself, "udev" {action, devnode} for each device event the
// program takes from its udev monitor, and "exit" {openHandles} once the
// application object is gone (after the program's own shutdown).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class SimulatedMouse;

class MouseDriver
{
public:
    explicit MouseDriver(const QString &scriptPath);
    ~MouseDriver();

    // Runs the script on a detached thread that lives as long as the process.
    void start();

private:
    void run();
    bool nextLine(QString *line);
    // Sleeps until the script file grows or the fake hidapi reports a change.
    void waitForChange();
    void execute(const QString &line);
    // Reports what changed on the mouse's side since the last look.
    void observe();
    bool waitFor(const QString &what, int timeoutMs);
    void fail(const QString &line, const QString &why);

    QString mScriptPath;
    int mScriptWatch = -1; // inotify on the script file
    qint64 mOffset = 0;
    QByteArray mPending;
    int mLineNumber = 0;

    std::unique_ptr<SimulatedMouse> mMouse;
    int mSeenOpens = 0;
    int mSeenHandles = 0;
    int mSeenReceived = 0;
    int mSeenChallenges = 0;
    int mChallengesAtPlug = 0;
};
