#pragma once
// A private X server and small X clients with a focused text box, for tests
// and the typing benchmark that need a real display. Header-only so the
// benchmark can use it without the test libraries.

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

#include <xcb/xcb.h>

namespace velmora_x11 {

inline xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Xvfb on a display number it picks itself (-displayfd), so parallel runs never
// collide, with the openbox window manager on it when asked (it reparents and
// focuses windows as a desktop does). -noreset: a server that resets when its
// last client leaves restores the keymap and clears Caps Lock by itself, which
// would hide faults.
class XvfbServer
{
public:
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    ~XvfbServer() { stop(); }

    bool start(QString *error, const QSize &screen = QSize(1280, 800))
    {
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start(executable(), {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
        if (!mProcess.waitForStarted(10000)) {
            *error = QStringLiteral("Xvfb did not start: ") + mProcess.errorString();
            return false;
        }
        return readDisplay(QStringLiteral("Xvfb"), error);
    }

    // Xorg with its dummy video driver instead of Xvfb, for more than one
    // monitor: each of `monitors` (the primary first) an output of its own,
    // switched on through RandR as a desktop does, so clients see them as
    // separate screens. Empty when it can run here, else what is missing.
    static QString monitorsUnavailable()
    {
        if (!QFileInfo(QString::fromLatin1(kXorg)).isExecutable())
            return QStringLiteral("no Xorg (package xserver-xorg-core; ./test.sh installs it)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")))
            return QStringLiteral("no dummy video driver (package xserver-xorg-video-dummy; ./test.sh installs it)");
        if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
            return QStringLiteral("no xrandr (package x11-xserver-utils; ./test.sh installs it)");
        return QString();
    }

    bool startMonitors(const QList<QRect> &monitors, QString *error)
    {
        QRect desktop;
        for (const QRect &monitor : monitors)
            desktop |= monitor;
        const QString config = mHome.filePath(QStringLiteral("xorg.conf"));
        QFile file(config);
        if (!mHome.isValid() || !file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.write(QStringLiteral("Section \"ServerFlags\"\n"
                                  "  Option \"AutoAddDevices\" \"false\"\n"
                                  "  Option \"DontVTSwitch\" \"true\"\n"
                                  "EndSection\n"
                                  "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                  "  VideoRam %1\nEndSection\n"
                                  "Section \"Monitor\"\n  Identifier \"monitor\"\n"
                                  "  HorizSync 5.0 - 1000.0\n  VertRefresh 5.0 - 200.0\nEndSection\n"
                                  "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                  "  Monitor \"monitor\"\n  DefaultDepth 24\n"
                                  "  SubSection \"Display\"\n    Depth 24\n    Virtual %2 %3\n  EndSubSection\n"
                                  "EndSection\n")
                       .arg(desktop.width() * desktop.height() * 4 / 1024 + 8192)
                       .arg(desktop.right() + 1)
                       .arg(desktop.bottom() + 1)
                       .toLatin1());
        file.close();
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start(QString::fromLatin1(kXorg),
                       {"-displayfd", "1", "-config", config, "-noreset", "-nolisten", "tcp", "-novtswitch",
                        "-sharevts", "-logfile", mHome.filePath(QStringLiteral("Xorg.log"))});
        if (!readDisplay(QStringLiteral("Xorg"), error))
            return false;
        // One mode of each monitor's size on output DUMMY<n>; the dummy driver
        // only asks that the pixel clock and refresh be within its ranges.
        QStringList layout{"--fb", QStringLiteral("%1x%2").arg(desktop.right() + 1).arg(desktop.bottom() + 1)};
        for (int i = 0; i < monitors.size(); ++i) {
            const QRect m = monitors.at(i);
            const QString name = QStringLiteral("velmora_%1x%2").arg(m.width()).arg(m.height());
            const QString output = QStringLiteral("DUMMY%1").arg(i);
            const int hTotal = m.width() + 160;
            const int vTotal = m.height() + 30;
            const QString clock = QString::number(hTotal * vTotal * 60 / 1e6, 'f', 3);
            // Refused only when a monitor of the same size defined it already.
            xrandr({"--newmode", name, clock, QString::number(m.width()), QString::number(m.width() + 48),
                    QString::number(m.width() + 80), QString::number(hTotal), QString::number(m.height()),
                    QString::number(m.height() + 3), QString::number(m.height() + 9), QString::number(vTotal),
                    "-hsync", "+vsync"});
            if (!xrandr({"--addmode", output, name})) {
                *error = QStringLiteral("xrandr could not give %1 the mode %2").arg(output, name);
                stop();
                return false;
            }
            layout << "--output" << output << "--mode" << name << "--pos"
                   << QStringLiteral("%1x%2").arg(m.x()).arg(m.y());
            if (i == 0)
                layout << "--primary";
        }
        if (!xrandr(layout)) {
            *error = QStringLiteral("xrandr could not lay out the monitors");
            stop();
            return false;
        }
        // The dummy driver tells a monitor it switched on as connected only
        // once asked to look at its outputs again; until then a client that
        // reads the current state, as Qt does, sees the primary alone.
        QString current;
        if (!xrandr({}) || !xrandr({"--current"}, &current)
            || current.count(QRegularExpression(QStringLiteral("^DUMMY\\d+ connected"),
                                                QRegularExpression::MultilineOption))
                != monitors.size()) {
            *error = QStringLiteral("the monitors do not read as connected:\n") + current;
            stop();
            return false;
        }
        return true;
    }

    // openbox with a configuration of its own: new windows take the focus,
    // the pointer never moves it. Up once it announces what it supports.
    bool startWindowManager(QString *error)
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            *error = QStringLiteral("openbox is not installed (package openbox; ./test.sh installs it)");
            return false;
        }
        const QString config = mHome.filePath(QStringLiteral("openbox-rc.xml"));
        QFile file(config);
        if (!mHome.isValid() || !file.open(QIODevice::WriteOnly)
            || file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                          "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse>"
                          "<underMouse>no</underMouse></focus>\n"
                          "  <placement><policy>Smart</policy><center>yes</center></placement>\n"
                          "  <desktops><number>1</number></desktops>\n"
                          "  <menu><file>/dev/null</file></menu>\n"
                          "</openbox_config>\n")
                < 0) {
            *error = QStringLiteral("cannot write ") + config;
            return false;
        }
        file.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), mHome.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mHome.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), mHome.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(mDisplay));
        mWindowManager.setProcessEnvironment(env);
        mWindowManager.setProcessChannelMode(QProcess::MergedChannels);
        mWindowManager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
        if (!mWindowManager.waitForStarted(10000)) {
            *error = QStringLiteral("openbox did not start: ") + mWindowManager.errorString();
            return false;
        }
        xcb_connection_t *connection = xcb_connect(mDisplay.constData(), nullptr);
        const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        bool up = false;
        const QDeadlineTimer deadline(20000);
        while (supported && !up && !deadline.hasExpired() && mWindowManager.state() == QProcess::Running) {
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 1), nullptr);
            up = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
            if (!up)
                QThread::msleep(20);
        }
        xcb_disconnect(connection);
        if (!up)
            *error = QStringLiteral("openbox did not take the screen: ") + QString::fromLocal8Bit(mWindowManager.readAll());
        return up;
    }

    // Waits until the window manager has handled everything sent to it so far
    // (it answers a _NET_REQUEST_FRAME_EXTENTS after what came before it):
    // each keymap change makes openbox grab its keys again, and thousands of
    // them leave it behind for a while. False when it did not answer in time.
    bool waitForWindowManager(int timeoutMs)
    {
        xcb_connection_t *connection = xcb_connect(mDisplay.constData(), nullptr);
        const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
        const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = request;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        bool answered = false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!answered && !deadline.hasExpired() && !xcb_connection_has_error(connection)) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                    answered = answered || reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == extents;
                std::free(event);
            }
            if (!answered)
                QThread::msleep(10);
        }
        xcb_disconnect(connection);
        return answered;
    }

    void stop()
    {
        for (QProcess *process : {&mWindowManager, &mProcess}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QByteArray display() const { return mDisplay; }

private:
    static constexpr const char *kXorg = "/usr/lib/xorg/Xorg"; // not the setuid wrapper

    // The display number the server writes once it listens (-displayfd 1).
    bool readDisplay(const QString &server, QString *error)
    {
        const QDeadlineTimer deadline(20000);
        while (!mProcess.canReadLine() && !deadline.hasExpired()) {
            if (!mProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
                && mProcess.state() != QProcess::Running)
                break;
        }
        const QByteArray number = mProcess.readLine().trimmed();
        if (number.isEmpty()) {
            *error = server + QStringLiteral(" reported no display: ")
                + QString::fromLocal8Bit(mProcess.readAllStandardError());
            stop();
            return false;
        }
        mDisplay = ":" + number;
        return true;
    }

    bool xrandr(QStringList arguments, QString *output = nullptr)
    {
        QProcess process;
        arguments.prepend(QString::fromLatin1(mDisplay));
        arguments.prepend(QStringLiteral("-display"));
        process.start(QStringLiteral("xrandr"), arguments);
        const bool ran = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return ran;
    }

    QProcess mProcess;
    QProcess mWindowManager;
    QTemporaryDir mHome;
    QByteArray mDisplay;
};

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the machine.
inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes _NET_WM_PING out of a window's WM_PROTOCOLS: a client that does not
// take part in pings, as many older X programs do not. True when it was out already.
inline bool withdrawFromPings(unsigned long window)
{
    bool out = true;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window), protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (property) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(property));
        QVector<xcb_atom_t> kept;
        for (int i = 0; i < xcb_get_property_value_length(property) / 4; ++i) {
            if (values[i] != ping)
                kept << values[i];
            else
                out = false;
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), protocols, XCB_ATOM_ATOM, 32,
                            quint32(kept.size()), kept.constData());
        std::free(property);
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return out;
}

// The child side of DisplayClient: calls `command` with each line read from
// stdin, without its line end; the end of stdin calls it with "quit".
inline void serveLines(QSocketNotifier *notifier, const std::function<void(const QByteArray &)> &command)
{
    auto input = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, input, command] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            command("quit");
            return;
        }
        input->append(buffer, int(n));
        int end;
        while ((end = input->indexOf('\n')) >= 0) {
            const QByteArray line = input->left(end).trimmed();
            input->remove(0, end + 1);
            command(line);
        }
    });
}

// Keeps the text an input method composes in a widget.
class PreeditWatch : public QObject
{
public:
    explicit PreeditWatch(QString *preedit)
        : mPreedit(preedit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethod)
            *mPreedit = static_cast<QInputMethodEvent *>(event)->preeditString();
        return QObject::eventFilter(watched, event);
    }

private:
    QString *mPreedit;
};

// The client side, started as its own process: a focused text box (600x300,
// or the size of --size WxH) that prints "ready" once it has the keyboard focus
// and answers on stdin "text" with "text:<Base64 of the UTF-8 text>", "clear"
// with "cleared" once empty (after the key events it had received), "preedit"
// with "preedit:<Base64 of what an input method composes in it>", "quit" with the text before it quits, and
// "expect <Base64 of a UTF-8 text>" with "arrived <monotonicNs()>" as soon as
// it shows that text (and, until then, "progress <characters>" twice a second
// while its text changes). --no-ping: it does not take part in pings.
inline int runTypingTarget(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    const int size = app.arguments().indexOf(QStringLiteral("--size"));
    const QStringList wh = size > 0 && size + 1 < app.arguments().size()
        ? app.arguments().at(size + 1).split(QLatin1Char('x'))
        : QStringList{QStringLiteral("600"), QStringLiteral("300")};
    edit.resize(wh.value(0).toInt(), wh.value(1).toInt());
    edit.show();
    edit.raise();
    edit.activateWindow();
    edit.setFocus();

    auto reply = [&edit] {
        std::printf("text:%s\n", edit.toPlainText().toUtf8().toBase64().constData());
        std::fflush(stdout);
    };
    QString expected;
    bool expecting = false;
    auto checkArrival = [&] {
        // The count first: comparing the whole text on every key would slow the client down.
        if (!expecting || edit.document()->characterCount() - 1 != expected.size() || edit.toPlainText() != expected)
            return;
        expecting = false;
        std::printf("arrived %lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
    };
    QObject::connect(&edit, &QPlainTextEdit::textChanged, checkArrival);
    // What an input method is composing in the box (not yet in its text).
    QString preedit;
    PreeditWatch preeditWatch(&preedit);
    edit.installEventFilter(&preeditWatch);
    int reported = -1;
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        const int count = edit.document()->characterCount() - 1;
        if (expecting && count != reported) {
            reported = count;
            std::printf("progress %d\n", count);
            std::fflush(stdout);
        }
    });
    progress.start(500);

    bool ready = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ready)
            return;
        if (edit.isActiveWindow() && edit.hasFocus()) {
            // Qt writes the window's protocols on its own connection: ready
            // once a look a tick after the withdrawal finds them without pings.
            if (app.arguments().contains(QStringLiteral("--no-ping")) && !withdrawFromPings(edit.winId()))
                return;
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        } else {
            edit.activateWindow();
            edit.setFocus();
        }
    });
    poll.start(50);

    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    serveLines(&notifier, [&](const QByteArray &line) {
        if (line == "text") {
            reply();
        } else if (line == "clear") {
            QCoreApplication::processEvents();
            edit.clear();
            std::printf("cleared\n");
            std::fflush(stdout);
        } else if (line == "preedit") {
            std::printf("preedit:%s\n", preedit.toUtf8().toBase64().constData());
            std::fflush(stdout);
        } else if (line.startsWith("expect ")) {
            expected = QString::fromUtf8(QByteArray::fromBase64(line.mid(7)));
            expecting = true;
            checkArrival();
        } else if (line == "quit") {
            reply();
            app.quit();
        }
    });
    return app.exec();
}

// A program of the tests on the test's display, as its own process: it prints
// "ready" once it can be asked, then answers each command line with a line,
// and ends on "quit" (serveLines is its side).
class DisplayClient
{
public:
    virtual ~DisplayClient() { stop(); }

    bool start(const QString &program, const QStringList &arguments, const QByteArray &display, QString *error)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        // No input method between the keys and the text box, no accessibility bus.
        env.insert(QStringLiteral("GTK_IM_MODULE"), QStringLiteral("gtk-im-context-simple"));
        env.remove(QStringLiteral("QT_IM_MODULE"));
        env.remove(QStringLiteral("XMODIFIERS"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // No session bus but a desktop's own: GLib would launch one for the
        // display that outlives the test.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(mEnvironment);
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(program, arguments);
        if (!mProcess.waitForStarted(10000)) {
            *error = program + QStringLiteral(" did not start: ") + mProcess.errorString();
            return false;
        }
        const QByteArray first = readLine(30000);
        if (first != "ready") {
            *error = notReady(first);
            stop();
            return false;
        }
        return true;
    }

    // Set for the next start over the defaults, as a user's desktop sets them
    // (QT_SCALE_FACTOR, an input method's settings).
    void setEnvironment(const QProcessEnvironment &env) { mEnvironment = env; }

    bool isRunning() const { return mProcess.state() == QProcess::Running; }

    // Sends one command line; its answer, or an empty line on time-out.
    QByteArray ask(const QByteArray &line, int timeoutMs = 10000)
    {
        mProcess.write(line + '\n');
        mProcess.waitForBytesWritten(timeoutMs);
        return readLine(timeoutMs);
    }

    void stop()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.write("quit\n");
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(5000)) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
    }

protected:
    // Why a start failed, from the first line the client printed.
    virtual QString notReady(const QByteArray &first)
    {
        return QStringLiteral("the client did not start: ") + QString::fromUtf8(first);
    }

    QByteArray readLine(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!mProcess.canReadLine() && !deadline.hasExpired()) {
            if (!mProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
                && mProcess.state() != QProcess::Running)
                break;
        }
        return mProcess.readLine().trimmed();
    }

    QProcess mProcess;
    QProcessEnvironment mEnvironment;
};

// The parent side of runTypingTarget.
class TypingTarget : public DisplayClient
{
public:
    ~TypingTarget() override { stop(); }

    // True when the last start failed because the client's toolkit is not installed.
    bool unavailable() const { return mUnavailable; }

    // Empties the text box; false when the client did not confirm.
    bool clear(int timeoutMs = 10000)
    {
        mProcess.write("clear\n");
        mProcess.waitForBytesWritten(timeoutMs);
        return reply("cleared", timeoutMs) == "cleared";
    }

    // The line edit's text as the client sees it now; a null text on failure.
    QString text(int timeoutMs = 10000)
    {
        mProcess.write("text\n");
        mProcess.waitForBytesWritten(timeoutMs);
        const QByteArray line = reply("text:", timeoutMs);
        if (!line.startsWith("text:"))
            return QString();
        return QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
    }

    // What an input method composes in the text box now (not in its text yet); null on failure.
    QString preedit(int timeoutMs = 10000)
    {
        mProcess.write("preedit\n");
        mProcess.waitForBytesWritten(timeoutMs);
        const QByteArray line = reply("preedit:", timeoutMs);
        if (!line.startsWith("preedit:"))
            return QString();
        return QString::fromUtf8(QByteArray::fromBase64(line.mid(8)));
    }

    // Asks the client to tell when it shows text; see arrival().
    void expect(const QString &text)
    {
        mProcess.write("expect " + text.toUtf8().toBase64() + "\n");
        mProcess.waitForBytesWritten(10000);
    }
    // When (monotonicNs()) the client showed the text of expect(); -1 when not within timeoutMs.
    qint64 arrival(int timeoutMs)
    {
        const QByteArray line = reply("arrived ", timeoutMs);
        return line.startsWith("arrived ") ? line.mid(8).toLongLong() : -1;
    }
    // When (monotonicNs()) the client last reported that its text grew towards expect()'s.
    qint64 lastProgress() const { return mLastProgress; }

    // Stops the client as a busy or frozen application stops answering, and lets it go on.
    void pause() { ::kill(pid_t(mProcess.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(mProcess.processId()), SIGCONT); }

    // A paused client is let go on first, so it can quit.
    void stop()
    {
        if (mProcess.state() != QProcess::NotRunning)
            resume();
        DisplayClient::stop();
    }

protected:
    QString notReady(const QByteArray &first) override
    {
        mUnavailable = first.startsWith("unavailable");
        return mUnavailable ? QString::fromUtf8(first) : QStringLiteral("typing target never got the keyboard focus");
    }

private:
    // The next line that starts with prefix; progress lines, and a late
    // "arrived" line before another answer, are passed over.
    QByteArray reply(const QByteArray &prefix, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray line;
        for (;;) {
            line = readLine(int(qMax<qint64>(1, deadline.remainingTime())));
            if (line.startsWith("progress ")) {
                mLastProgress = monotonicNs();
                continue;
            }
            if (line.startsWith("arrived ") && !prefix.startsWith("arrived"))
                continue;
            return line;
        }
    }

    bool mUnavailable = false;
    qint64 mLastProgress = 0;
};

// The Qt typing target (runTypingTarget), built next to the tests.
inline QString typingTargetProgram()
{
    return qEnvironmentVariable("VELMORA_TEST_BIN_DIR", QCoreApplication::applicationDirPath())
        + QStringLiteral("/velmora_typing_target");
}

// The GTK 3 clients (typing_target/gtk_target.py): a text view, and with
// "--slow" one long unwrapped line laid out again on every insertion.
inline QString gtkTargetScript(const QString &sourceDir)
{
    return sourceDir + QStringLiteral("/tests/platform/typing_target/gtk_target.py");
}

// The display's whole XKB keymap as xkbcomp writes it; empty when xkbcomp is
// missing (package x11-xkb-utils) or the display cannot be read.
inline QByteArray xkbDump(const QByteArray &display)
{
    QProcess xkbcomp;
    xkbcomp.start(QStringLiteral("xkbcomp"), {QStringLiteral("-xkb"), QString::fromLatin1(display), QStringLiteral("-")});
    if (!xkbcomp.waitForFinished(20000) || xkbcomp.exitCode() != 0)
        return QByteArray();
    return xkbcomp.readAllStandardOutput();
}

// The core keyboard map and modifier map of a display, to tell whether typing
// left the map as it found it; empty when the display cannot be opened.
inline QVector<quint32> keyboardMap(const QByteArray &display)
{
    QVector<quint32> all;
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        const quint8 count = quint8(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
        if (map) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(map); ++i)
                all << syms[i];
            std::free(map);
        }
        xcb_get_modifier_mapping_reply_t *mods
            = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (mods) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mods);
            for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mods); ++i)
                all << codes[i];
            std::free(mods);
        }
    }
    xcb_disconnect(connection);
    return all;
}

// The system's Python, where Debian's python3-gi lives; a Python installed
// for the user may come first on PATH without it.
inline QString gtkPython()
{
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace velmora_x11
