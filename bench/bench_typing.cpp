// Types a 2,000-character mixed Chinese/ASCII text into an X client under a
// private Xvfb and prints characters per second and whether the client
// received exactly that text. Prints figures only; asserts nothing about time.
// "--display :0" uses that display instead of a private Xvfb, to watch it type.
#include "../tests/platform/XvfbSession.h"

#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {

QString mixedText(int length)
{
    const QString chinese = QString::fromUtf8("语音输入鼠标识别翻译设置快捷键命令文字电池蓝牙接收器麦克风桌面选择复制剪切删除");
    const QStringList words = {"mouse", "Voice", "test", "123", "OK", "x", "Qt5"};
    QString text;
    int i = 0;
    while (text.size() < length) {
        text += chinese.mid((i * 7) % chinese.size(), 3 + i % 4);
        text += ' ';
        text += words.at(i % words.size());
        text += (i % 5 == 4) ? QString::fromUtf8("，") : QStringLiteral(" ");
        ++i;
    }
    return text.left(length);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--typing-target")
        return velmora_x11::runTypingTarget(argc, argv);

    QCoreApplication app(argc, argv);
    QByteArray display;
    const QStringList args = QCoreApplication::arguments();
    const int displayArg = args.indexOf(QStringLiteral("--display"));
    if (displayArg >= 0 && displayArg + 1 < args.size())
        display = args.at(displayArg + 1).toLocal8Bit();

    velmora_x11::XvfbServer xvfb;
    velmora_x11::TypingTarget target;
    QString error;
    if (display.isEmpty()) {
        if (velmora_x11::XvfbServer::executable().isEmpty()) {
            std::printf("bench_typing: Xvfb is not installed; nothing measured\n");
            return 0;
        }
        if (!xvfb.start(&error)) {
            std::printf("bench_typing: %s\n", qPrintable(error));
            return 1;
        }
        display = xvfb.display();
    }
    if (!target.start(QCoreApplication::applicationFilePath(), {"--typing-target"}, display, &error)) {
        std::printf("bench_typing: %s\n", qPrintable(error));
        return 1;
    }
    std::unique_ptr<X11InputBackend> backend = X11InputBackend::open(display);
    if (!backend) {
        std::printf("bench_typing: cannot open %s\n", display.constData());
        return 1;
    }
    const int spare = backend->spareKeycodes();
    std::unique_ptr<InputBackend> previous = WinUtils::getInstance()->setInputBackend(std::move(backend));

    const QString text = mixedText(2000);
    QElapsedTimer clock;
    clock.start();
    WinUtils::getInstance()->sendInput(text);
    const qint64 sentMs = clock.elapsed();

    // Wait until the client shows the whole text, or until it stops changing.
    QString received;
    QString last;
    QElapsedTimer still;
    still.start();
    qint64 receivedMs = -1;
    while (still.elapsed() < 10000) {
        received = target.text();
        if (received == text) {
            receivedMs = clock.elapsed();
            break;
        }
        if (received != last) {
            last = received;
            still.restart();
        }
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    const bool matched = received == text;
    const qint64 totalMs = matched ? receivedMs : clock.elapsed();

    std::printf("characters typed:        %d (%d distinct)\n", text.size(),
                int(QSet<QChar>(text.cbegin(), text.cend()).size()));
    std::printf("spare keycodes used:     %d\n", spare);
    std::printf("events sent in:          %lld ms\n", static_cast<long long>(sentMs));
    std::printf("text complete in client: %lld ms\n", static_cast<long long>(totalMs));
    std::printf("characters per second:   %.1f\n", totalMs > 0 ? text.size() * 1000.0 / double(totalMs) : 0.0);
    std::printf("received text matched:   %s (%d of %d characters received)\n", matched ? "yes" : "no",
                received.size(), text.size());

    WinUtils::getInstance()->setInputBackend(std::move(previous));
    target.stop();
    xvfb.stop();
    return 0;
}
