#pragma once

// The real program, started as ./run.sh starts it, with the simulated mouse
// preloaded, its home and XDG folders under the test's folder, its log in a
// file, and its CPU time and resident memory read from /proc.

#include "ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ProgramUnderTest
{
public:
    struct Setup {
        QString program;     // the velmora binary
        QStringList arguments;
        QString preload;     // the mouse library; none when empty
        QString home;        // HOME; the XDG folders are below it
        QByteArray display;
        QString mouseScript;
        QString mouseEvents;
        QString log;         // standard output and error, appended
        // Added to the clean environment, as a user's desktop sets them
        // (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, an input method's settings).
        QProcessEnvironment extra;
    };

    ~ProgramUnderTest() { kill(); }

    static QProcessEnvironment environment(const Setup &setup);
    // The folder of preferences.ini and service.ini for this home.
    static QString dataFolder(const QString &home);
    // Writes a file, its folders made first; with permissions, sets them.
    static bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {});

    bool start(const Setup &setup, QString *error);
    qint64 pid() const { return mProcess.processId(); }
    bool isRunning() const { return mProcess.state() != QProcess::NotRunning; }
    // Waits for the exit; false when it is still running after timeoutMs.
    bool waitForExit(int timeoutMs);
    int exitCode() const { return mProcess.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return mProcess.exitStatus(); }
    void kill();

    // User plus system time so far, in seconds; -1 when unknown.
    double cpuSeconds() const;
    // Resident set size in KiB; -1 when unknown.
    qint64 residentKiB() const;

private:
    ChildProcess mProcess;
};
