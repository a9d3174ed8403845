#pragma once
// A private X server and a small X client with a focused line edit, for tests
// and the typing benchmark that need a real display. Header-only so the
// benchmark can use it without the test libraries.

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace velmora_x11 {

// Xvfb on a display number it picks itself (-displayfd), so parallel runs never collide.
class XvfbServer
{
public:
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    ~XvfbServer() { stop(); }

    bool start(QString *error)
    {
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start(executable(), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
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

// The client side, started as its own process: a focused line edit that
// prints "ready" once it has the keyboard focus and answers "text" on stdin
// with "text:<Base64 of the UTF-8 text>".
inline int runTypingTarget(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("typing target"));
    edit.resize(600, 40);
    edit.show();
    edit.raise();
    edit.activateWindow();
    edit.setFocus();

    auto reply = [&edit] {
        std::printf("text:%s\n", edit.text().toUtf8().toBase64().constData());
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
            if (line == "text")
                reply();
            else if (line == "quit") {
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
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(program, arguments);
        if (!mProcess.waitForStarted(10000)) {
            *error = QStringLiteral("typing target did not start: ") + mProcess.errorString();
            return false;
        }
        if (readLine(30000) != "ready") {
            *error = QStringLiteral("typing target never got the keyboard focus");
            return false;
        }
        return true;
    }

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
};

} // namespace velmora_x11
