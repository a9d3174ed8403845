#pragma once
// A private X server and small X clients with a focused text box, for tests
// and the typing benchmark that need a real display. Header-only so the
// benchmark can use it without the test libraries.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <xcb/xcb.h>

namespace velmora_x11 {

// Xvfb on a display number it picks itself (-displayfd), so parallel runs never
// collide. -noreset: a server that resets when its last client leaves restores
// the keymap and clears Caps Lock by itself, which would hide faults.
class XvfbServer
{
public:
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    ~XvfbServer() { stop(); }

    bool start(QString *error)
    {
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start(executable(), {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        if (!mProcess.waitForStarted(10000)) {
            *error = QStringLiteral("Xvfb did not start: ") + mProcess.errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (!mProcess.canReadLine() && !deadline.hasExpired()) {
            if (!mProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
                && mProcess.state() != QProcess::Running)
                break;
        }
        const QByteArray number = mProcess.readLine().trimmed();
        if (number.isEmpty()) {
            *error = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(mProcess.readAllStandardError());
            stop();
            return false;
        }
        mDisplay = ":" + number;
        return true;
    }

    void stop()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(5000)) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
    }

    QByteArray display() const { return mDisplay; }

private:
    QProcess mProcess;
    QByteArray mDisplay;
};

// Drops every _NET_WM_PING before Qt sees it: a client that never answers pings.
class PingSwallower : public QAbstractNativeEventFilter
{
public:
    explicit PingSwallower(unsigned long pingAtom)
        : mPing(pingAtom)
    {
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<xcb_client_message_event_t *>(message);
        return client->format == 32 && client->data.data32[0] == mPing;
    }

private:
    unsigned long mPing;
};

// The client side, started as its own process: a focused text box that prints
// "ready" once it has the keyboard focus and answers on stdin "text" with
// "text:<Base64 of the UTF-8 text>", "clear" with "cleared" once empty, and
// "quit" with the text before it quits. --no-ping: it never answers pings.
inline int runTypingTarget(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<PingSwallower> swallower;
    if (app.arguments().contains(QStringLiteral("--no-ping"))) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const char name[] = "_NET_WM_PING";
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            swallower = std::make_unique<PingSwallower>(atom->atom);
            app.installNativeEventFilter(swallower.get());
            std::free(atom);
        }
        xcb_disconnect(connection);
    }
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    edit.resize(600, 300);
    edit.show();
    edit.raise();
    edit.activateWindow();
    edit.setFocus();

    auto reply = [&edit] {
        std::printf("text:%s\n", edit.toPlainText().toUtf8().toBase64().constData());
        std::fflush(stdout);
    };

    bool ready = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ready)
            return;
        if (edit.isActiveWindow() && edit.hasFocus()) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        } else {
            edit.activateWindow();
            edit.setFocus();
        }
    });
    poll.start(50);

    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            reply();
            notifier.setEnabled(false);
            app.quit();
            return;
        }
        input.append(buffer, int(n));
        int end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QByteArray line = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (line == "text") {
                reply();
            } else if (line == "clear") {
                edit.clear();
                std::printf("cleared\n");
                std::fflush(stdout);
            } else if (line == "quit") {
                reply();
                app.quit();
            }
        }
    });
    return app.exec();
}

// The parent side of runTypingTarget.
class TypingTarget
{
public:
    ~TypingTarget() { stop(); }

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
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(program, arguments);
        if (!mProcess.waitForStarted(10000)) {
            *error = QStringLiteral("typing target did not start: ") + mProcess.errorString();
            return false;
        }
        const QByteArray first = readLine(30000);
        if (first != "ready") {
            mUnavailable = first.startsWith("unavailable");
            *error = mUnavailable ? QString::fromUtf8(first)
                                  : QStringLiteral("typing target never got the keyboard focus");
            stop();
            return false;
        }
        return true;
    }

    // True when the last start failed because the client's toolkit is not installed.
    bool unavailable() const { return mUnavailable; }

    // Empties the text box; false when the client did not confirm.
    bool clear(int timeoutMs = 10000)
    {
        mProcess.write("clear\n");
        mProcess.waitForBytesWritten(timeoutMs);
        return readLine(timeoutMs) == "cleared";
    }

    bool isRunning() const { return mProcess.state() == QProcess::Running; }

    // The line edit's text as the client sees it now; a null text on failure.
    QString text(int timeoutMs = 10000)
    {
        mProcess.write("text\n");
        mProcess.waitForBytesWritten(timeoutMs);
        const QByteArray line = readLine(timeoutMs);
        if (!line.startsWith("text:"))
            return QString();
        return QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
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

private:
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
    bool mUnavailable = false;
};

// The GTK 3 clients (typing_target/gtk_target.py): a text view, and with
// "--slow" one long unwrapped line laid out again on every insertion.
inline QString gtkTargetScript(const QString &sourceDir)
{
    return sourceDir + QStringLiteral("/tests/platform/typing_target/gtk_target.py");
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
