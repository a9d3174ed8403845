#pragma once
// A desktop whose input method composes Chinese, as the people who use the
// mouse run it: a private Xvfb with openbox (or a display the caller has), a
// D-Bus session bus of its own, and fcitx5 with pinyin or ibus with libpinyin
// on them, with a home of their own. Header-only, as XvfbSession.h, for the
// typing tests and benchmark.

#include "XvfbSession.h"

#include "platform/IBusInputMethod.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velmora_x11 {

class InputMethodDesktop
{
public:
    enum Kind { Fcitx5, IBus };

    static QString kindName(Kind kind) { return kind == Fcitx5 ? QStringLiteral("fcitx5") : QStringLiteral("ibus"); }

    // Empty when this kind can run here, else what is missing.
    static QString unavailable(Kind kind)
    {
        const auto missing = [](const char *program, const char *package) {
            return QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()
                ? QStringLiteral("%1 is not installed (package %2; ./test.sh installs it)")
                      .arg(QLatin1String(program), QLatin1String(package))
                : QString();
        };
        QString why = missing("dbus-daemon", "dbus-daemon");
        if (why.isEmpty())
            why = missing("xdotool", "xdotool");
        if (why.isEmpty() && kind == Fcitx5)
            why = missing("fcitx5", "fcitx5");
        if (why.isEmpty() && kind == IBus)
            why = missing("ibus-daemon", "ibus");
        if (why.isEmpty() && kind == IBus && !QFileInfo::exists(QStringLiteral("/usr/libexec/ibus-engine-libpinyin")))
            why = QStringLiteral("ibus-libpinyin is not installed (./test.sh installs it)");
        if (why.isEmpty() && XvfbServer::executable().isEmpty())
            why = QStringLiteral("Xvfb is not installed (package xvfb)");
        return why;
    }

    ~InputMethodDesktop() { stop(); }

    // On display when one is given, else on an Xvfb of its own.
    bool start(Kind kind, QString *error, const QByteArray &display = QByteArray())
    {
        mKind = kind;
        if (!mHome.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        for (const char *folder : {".config/fcitx5", ".local/share", ".cache", "run"})
            QDir(mHome.path()).mkpath(QString::fromLatin1(folder));
        QFile(mHome.filePath(QStringLiteral("run"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ExeOwner);
        if (display.isEmpty() && (!mXvfb.start(error) || !mXvfb.startWindowManager(error)))
            return false;
        mDisplay = display.isEmpty() ? mXvfb.display() : display;
        if (!startBus(error))
            return false;
        return kind == Fcitx5 ? startFcitx5(error) : startIBus(error);
    }

    void stop()
    {
        if (!mBusName.isEmpty())
            QDBusConnection::disconnectFromBus(mBusName);
        if (!mIBusName.isEmpty())
            QDBusConnection::disconnectFromBus(mIBusName);
        mBusName.clear();
        mIBusName.clear();
        for (QProcess *process : {&mInputMethod, &mBus})
            stopGroup(*process);
        mXvfb.stop();
    }

    Kind kind() const { return mKind; }
    QByteArray display() const { return mDisplay; }
    // The Xvfb of its own; null on the caller's display.
    XvfbServer *server() { return mXvfb.display().isEmpty() ? nullptr : &mXvfb; }

    // What the clients typed into and the backend's look for an input method get.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(mDisplay));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBusAddress);
        env.insert(QStringLiteral("HOME"), mHome.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mHome.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), mHome.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), mHome.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mHome.filePath(QStringLiteral("run")));
        // Settings in memory: the engines start from their defaults, Chinese mode for pinyin.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        const QString im = mKind == Fcitx5 ? QStringLiteral("fcitx") : QStringLiteral("ibus");
        env.insert(QStringLiteral("GTK_IM_MODULE"), im);
        env.insert(QStringLiteral("QT_IM_MODULE"), im);
        env.insert(QStringLiteral("XMODIFIERS"), QStringLiteral("@im=") + im);
        return env;
    }

    // Chinese mode (on) or direct input for the focused window: fcitx5's
    // pinyin activated or not, ibus's engine libpinyin or the US layout. Waits
    // until the input method reports it.
    bool setMode(bool chinese, QString *error)
    {
        const QString wanted = chinese ? QStringLiteral("chinese") : QStringLiteral("direct");
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (mKind == Fcitx5) {
                call(QStringLiteral("org.fcitx.Fcitx.Controller1"), chinese ? "Activate" : "Deactivate");
            } else {
                QDBusMessage message = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"),
                    QStringLiteral("org.freedesktop.IBus"), QStringLiteral("SetGlobalEngine"));
                message << (chinese ? QStringLiteral("libpinyin") : QStringLiteral("xkb:us::eng"));
                QDBusConnection(mIBusName).call(message, QDBus::Block, 5000);
            }
            if (mode() == wanted)
                return true;
            QThread::msleep(100);
        }
        *error = QStringLiteral("%1 did not take %2 mode; it reports %3").arg(kindName(mKind), wanted, mode());
        return false;
    }

    // The mode of the focused window as the input method reports it:
    // "chinese", "direct", or what it answers otherwise.
    QString mode()
    {
        if (mKind == Fcitx5) {
            const QDBusMessage state = call(QStringLiteral("org.fcitx.Fcitx.Controller1"), "State");
            const QDBusMessage im = call(QStringLiteral("org.fcitx.Fcitx.Controller1"), "CurrentInputMethod");
            if (state.arguments().isEmpty() || im.arguments().isEmpty())
                return QStringLiteral("no answer");
            const int s = state.arguments().constFirst().toInt();
            const QString name = im.arguments().constFirst().toString();
            if (s == 2 && name == QLatin1String("pinyin"))
                return QStringLiteral("chinese");
            if (s == 1)
                return QStringLiteral("direct");
            return QStringLiteral("state %1 with %2").arg(s).arg(name);
        }
        const QString engine = IBusInputMethod(mIBusAddress, mIBusName + QStringLiteral("-look")).globalEngine();
        if (engine == QLatin1String("libpinyin"))
            return QStringLiteral("chinese");
        if (engine.startsWith(QLatin1String("xkb:")))
            return QStringLiteral("direct");
        return QStringLiteral("engine \"%1\"").arg(engine);
    }

    // Types ASCII text on the keyboard's own keys, as a user at the keyboard does.
    bool typeAsUser(const QString &text)
    {
        QProcess xdotool;
        QProcessEnvironment env = environment();
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), {"type", "--delay", "20", text});
        return xdotool.waitForFinished(20000) && xdotool.exitCode() == 0;
    }

private:
    // Started as the leader of a process group of its own (setsid), so the
    // daemons it starts in turn (ibus's engines, config, XIM server) end with it.
    static void startGroup(QProcess &process, const QString &program, const QStringList &arguments)
    {
        process.start(QStringLiteral("setsid"), QStringList{program} + arguments);
    }

    // Ends the group and waits until none of it runs: an engine still saving
    // its user files would write into the home as it is removed.
    static void stopGroup(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(process.processId());
        ::kill(-group, SIGTERM);
        process.waitForFinished(5000);
        const QDeadlineTimer deadline(5000);
        while (groupRuns(group) && !deadline.hasExpired())
            QThread::msleep(20);
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }

    // Whether a process of the group still runs (zombies left to init do not count).
    static bool groupRuns(pid_t group)
    {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (command) state ppid pgrp ...: the command may hold spaces.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(2).toInt() == group)
                return true;
        }
        return false;
    }

    bool startBus(QString *error)
    {
        mBus.setProcessEnvironment(environment());
        startGroup(mBus, QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--nopidfile", "--print-address=1",
                    "--address=unix:path=" + mHome.filePath(QStringLiteral("bus"))});
        const QDeadlineTimer deadline(10000);
        while (!mBus.canReadLine() && !deadline.hasExpired() && mBus.state() != QProcess::NotRunning)
            mBus.waitForReadyRead(100);
        mBusAddress = QString::fromUtf8(mBus.readLine().trimmed());
        if (mBusAddress.isEmpty()) {
            *error = QStringLiteral("dbus-daemon reported no address: ") + QString::fromLocal8Bit(mBus.readAllStandardError());
            return false;
        }
        mBusName = QStringLiteral("input-method-desktop-%1").arg(quintptr(this));
        if (!QDBusConnection::connectToBus(mBusAddress, mBusName).isConnected()) {
            *error = QStringLiteral("cannot connect to the desktop's session bus");
            return false;
        }
        return true;
    }

    bool startFcitx5(QString *error)
    {
        QFile profile(mHome.filePath(QStringLiteral(".config/fcitx5/profile")));
        if (!profile.open(QIODevice::WriteOnly)
            || profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                             "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                             "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                             "[GroupOrder]\n0=Default\n")
                < 0) {
            *error = QStringLiteral("cannot write the fcitx5 profile");
            return false;
        }
        profile.close();
        mInputMethod.setProcessEnvironment(environment());
        mInputMethod.setProcessChannelMode(QProcess::MergedChannels);
        // Nothing that reaches the network or another desktop's services.
        startGroup(mInputMethod, QStringLiteral("fcitx5"),
                           {"--disable=cloudpinyin,notificationitem,kimpanel,wayland,waylandim,dbusfrontend-portal",
                            "--verbose=*=2"});
        const QDeadlineTimer deadline(30000);
        QDBusConnection bus(mBusName);
        while (!deadline.hasExpired() && mInputMethod.state() != QProcess::NotRunning) {
            if (bus.interface()->isServiceRegistered(QStringLiteral("org.fcitx.Fcitx5")).value()
                && !call(QStringLiteral("org.fcitx.Fcitx.Controller1"), "State").arguments().isEmpty())
                return true;
            QThread::msleep(50);
        }
        *error = QStringLiteral("fcitx5 did not come up: ") + QString::fromLocal8Bit(mInputMethod.readAll());
        return false;
    }

    bool startIBus(QString *error)
    {
        mInputMethod.setProcessEnvironment(environment());
        mInputMethod.setProcessChannelMode(QProcess::MergedChannels);
        // libpinyin needs ibus's config component; the settings it keeps are in memory.
        startGroup(mInputMethod, QStringLiteral("ibus-daemon"), {"--xim", "--panel=disable", "--emoji-extension=disable"});
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && mInputMethod.state() != QProcess::NotRunning) {
            mIBusAddress = IBusInputMethod::addressFor(environment());
            if (!mIBusAddress.isEmpty()) {
                mIBusName = QStringLiteral("input-method-desktop-ibus-%1").arg(quintptr(this));
                QDBusConnection bus = QDBusConnection::connectToBus(mIBusAddress, mIBusName);
                if (bus.isConnected())
                    return setMode(true, error);
                QDBusConnection::disconnectFromBus(mIBusName);
                mIBusName.clear();
            }
            QThread::msleep(50);
        }
        *error = QStringLiteral("ibus-daemon did not come up: ") + QString::fromLocal8Bit(mInputMethod.readAll());
        return false;
    }

    QDBusMessage call(const QString &interface, const char *method)
    {
        return QDBusConnection(mBusName).call(
            QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"), interface,
                                           QString::fromLatin1(method)),
            QDBus::Block, 5000);
    }

    Kind mKind = Fcitx5;
    QTemporaryDir mHome;
    XvfbServer mXvfb;
    QByteArray mDisplay;
    QProcess mBus;
    QProcess mInputMethod;
    QString mBusAddress;
    QString mBusName;
    QString mIBusAddress;
    QString mIBusName;
};

} // namespace velmora_x11
