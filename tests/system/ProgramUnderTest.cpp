/*
 * Prepares and runs the program under test with a clean environment built from a Setup. Its
 * runtime folder and sound-client file go under its home, and its output is appended to a log. Its
 * CPU time and resident memory are read from /proc while it runs. kill() ends the process and
 * waits for it, and the destructor calls kill().
 */
#include "ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString ProgramUnderTest::dataFolder(const QString &home)
{
    return home + QStringLiteral("/.local/share/VelmoraV2");
}

bool ProgramUnderTest::writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    // The result of mkpath is not checked; if the folder is missing, open fails below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // Empty permissions leave the file with the mode it was created with.
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

QProcessEnvironment ProgramUnderTest::environment(const Setup &setup)
{
    // A clean environment: nothing of the machine's own desktop session (its
    // session bus, sound server, input method or theme) reaches the program.
    QProcessEnvironment env;
    // The test's own PATH is used, or /usr/bin:/bin when none is set.
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), setup.home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), setup.home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), setup.home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), setup.home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), setup.home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(setup.display));
    // Forces Qt's X11 platform, so the program draws on the display named just above.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Times in the log, to line it up with the peers' and the mouse's events.
    // Warnings and worse are marked, so a test can tell them from the rest.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
               QStringLiteral("%{time hh:mm:ss.zzz} %{if-warning}warning: %{endif}%{if-critical}critical: %{endif}"
                              "%{if-fatal}fatal: %{endif}%{if-category}%{category}: %{endif}%{message}"));
    // Keeps the accessibility bridges off, so the program does not look for an accessibility bus
    // of the machine's session.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));
    // No sound server is started for the program; it finds none.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + setup.home + QStringLiteral("/runtime/no-pulse"));
    // start() writes this file with autospawn = no, so the sound library does not start a server
    // of its own either.
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), setup.home + QStringLiteral("/pulse-client.conf"));
    // A sanitizer build's options reach the program as they reach the test.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    // Applied after the defaults, so any of them (DISPLAY, PATH, LANG) can be overridden here.
    // LD_PRELOAD and the mouse variables below are set later and take precedence.
    for (const QString &name : setup.extra.keys())
        env.insert(name, setup.extra.value(name));
    if (!setup.preload.isEmpty()) {
        // ASan insists on being the first library loaded.
        const QString runtime = qEnvironmentVariable("VELMORA_SANITIZER_PRELOAD");
        // For example, a runtime of /a/libasan.so and a preload of /b/mouse.so give
        // "/a/libasan.so:/b/mouse.so".
        env.insert(QStringLiteral("LD_PRELOAD"), runtime.isEmpty() ? setup.preload : runtime + ':' + setup.preload);
        env.insert(QStringLiteral("VELMORA_MOUSE_SCRIPT"), setup.mouseScript);
        env.insert(QStringLiteral("VELMORA_MOUSE_EVENTS"), setup.mouseEvents);
    }
    return env;
}

bool ProgramUnderTest::start(const Setup &setup, QString *error)
{
    // The runtime folder is made owner-only, as XDG_RUNTIME_DIR is expected to be.
    QDir().mkpath(setup.home + QStringLiteral("/runtime"));
    QFile::setPermissions(setup.home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile pulse(setup.home + QStringLiteral("/pulse-client.conf"));
    // If the file cannot be written, start() goes on without it.
    if (pulse.open(QIODevice::WriteOnly))
        pulse.write("autospawn = no\n");
    pulse.close();

    mProcess.setProcessEnvironment(environment(setup));
    mProcess.setWorkingDirectory(setup.home);
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs that share the log.
    mProcess.setStandardOutputFile(setup.log, QIODevice::Append);
    // Standard input comes from the null device, so the program never reads the test's input.
    mProcess.setStandardInputFile(QProcess::nullDevice());
    mProcess.start(setup.program, setup.arguments);
    if (!mProcess.waitForStarted(10000)) {
        *error = QStringLiteral("velmora did not start: ") + mProcess.errorString();
        return false;
    }
    return true;
}

bool ProgramUnderTest::waitForExit(int timeoutMs)
{
    // An exit that has already happened counts as success; waitForFinished would return false for
    // a process that is no longer running.
    if (mProcess.state() == QProcess::NotRunning)
        return true;
    return mProcess.waitForFinished(timeoutMs);
}

void ProgramUnderTest::kill()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    // Waits up to 5 s, so that the state and exit status are settled when kill() returns.
    mProcess.waitForFinished(5000);
}

double ProgramUnderTest::cpuSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (!isRunning() || !stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces: fields are counted after its ")".
    const QByteArray text = stat.readAll();
    // For example, "42 (my app) S 1 ..." splits after ") " with the state at index 0. That puts
    // utime, field 14 of the file, at index 11 and stime at index 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    // Ticks are turned into seconds; for example, 250 ticks at 100 per second give 2.5.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

qint64 ProgramUnderTest::residentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!isRunning() || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
