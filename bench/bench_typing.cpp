// Types texts into X clients under a private Xvfb and prints, for each client
// and text, characters per second until the client shows the whole text,
// whether it shows exactly that text, and whether the keyboard map is back to
// its start afterwards: for our backend and for xdotool at delay 0 and 12 ms
// in the same run. Prints figures only; asserts nothing about time.
//
// Clients: "qt" (a Qt text box), "gtk" (a GTK 3 text view), "gtk-slow" (one
// long unwrapped line laid out again on every insertion). Texts: "mixed"
// (Chinese and ASCII), "ascii", "special" (tabs, newlines, combining marks,
// characters beyond U+FFFF), "wide" (400 distinct Chinese characters).
//
//   bench_typing [--display :0] [--clients qt,gtk,gtk-slow] [--texts mixed,ascii,special,wide]
//                [--typers ours,xdotool-0,xdotool-12] [--length 2000]
// "--display :0" types into that display instead of a private Xvfb, to watch it.
#include "../tests/platform/TypingTexts.h"
#include "../tests/platform/XvfbSession.h"

#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

namespace {

// 1 - edit distance / longer length, in per cent.
double similarity(const QString &a, const QString &b)
{
    const QVector<uint> x = a.toUcs4();
    const QVector<uint> y = b.toUcs4();
    if (x.isEmpty() && y.isEmpty())
        return 100.0;
    QVector<int> previous(y.size() + 1);
    QVector<int> row(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= x.size(); ++i) {
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            const int substitute = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[j] = qMin(substitute, qMin(previous[j] + 1, row[j - 1] + 1));
        }
        std::swap(previous, row);
    }
    return 100.0 * (1.0 - double(previous[y.size()]) / double(qMax(x.size(), y.size())));
}

struct Result
{
    qint64 ms = 0;
    QString received;
};

// Polls the client until it shows text, or until its text has not changed
// for stallMs; the time is that of the last change.
Result waitForArrival(velmora_x11::TypingTarget &target, const QString &text, const QElapsedTimer &clock,
                      int stallMs = 5000)
{
    Result result;
    QString last;
    qint64 lastChange = 0;
    for (;;) {
        const QString received = target.text(30000);
        const qint64 now = clock.elapsed();
        if (received == text)
            return {now, received};
        if (received != last) {
            last = received;
            lastChange = now;
        } else if (now - lastChange > stallMs) {
            return {lastChange, received};
        }
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

QString characterCount(const QString &text)
{
    const QVector<uint> points = text.toUcs4();
    return QStringLiteral("%1 (%2 distinct)")
        .arg(points.size())
        .arg(QSet<uint>(points.cbegin(), points.cend()).size());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--typing-target")
        return velmora_x11::runTypingTarget(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&args](const char *name, const QString &fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    QByteArray display = option("--display", QString()).toLocal8Bit();
    const QStringList clients = option("--clients", "qt,gtk,gtk-slow").split(',');
    const QStringList textNames = option("--texts", "mixed,ascii,special,wide").split(',');
    const QStringList typers = option("--typers", "ours,xdotool-0,xdotool-12").split(',');
    const int length = option("--length", "2000").toInt();

    velmora_x11::XvfbServer xvfb;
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
    std::unique_ptr<X11InputBackend> owned = X11InputBackend::open(display);
    if (!owned) {
        std::printf("bench_typing: cannot open %s\n", display.constData());
        return 1;
    }
    X11InputBackend *backend = owned.get();
    std::printf("spare keycodes: %d\n", backend->spareKeycodes());
    std::unique_ptr<InputBackend> previous = WinUtils::getInstance()->setInputBackend(std::move(owned));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QProcessEnvironment xdotoolEnv = QProcessEnvironment::systemEnvironment();
    xdotoolEnv.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));

    QMap<QString, QString> texts;
    texts["mixed"] = velmora_x11::mixedText(length);
    texts["ascii"] = velmora_x11::asciiText(length);
    texts["special"] = velmora_x11::specialText();
    texts["wide"] = velmora_x11::wideText(length, 400);
    for (const QString &name : textNames)
        std::printf("text %-8s %s characters\n", qPrintable(name), qPrintable(characterCount(texts.value(name))));

    std::printf("\n| client | text | typer | chars/s to arrival | exact | similarity | keymap back | notes |\n");
    std::printf("|---|---|---|---:|---|---:|---|---|\n");
    const QVector<quint32> mapAtStart = velmora_x11::keyboardMap(display);
    for (const QString &client : clients) {
        velmora_x11::TypingTarget target;
        QString program = QCoreApplication::applicationFilePath();
        QStringList arguments = {"--typing-target"};
        if (client.startsWith("gtk")) {
            program = velmora_x11::gtkPython();
            arguments = QStringList{velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR))};
            if (client == "gtk-slow")
                arguments << "--slow";
        }
        if (!target.start(program, arguments, display, &error)) {
            std::printf("| %s | | | | | | | not measured: %s |\n", qPrintable(client), qPrintable(error));
            continue;
        }
        for (const QString &name : textNames) {
            const QString text = texts.value(name);
            for (const QString &typer : typers) {
                if (typer.startsWith("xdotool") && xdotool.isEmpty()) {
                    std::printf("| %s | %s | %s | | | | | xdotool is not installed |\n", qPrintable(client),
                                qPrintable(name), qPrintable(typer));
                    continue;
                }
                if (!target.clear()) {
                    std::printf("bench_typing: the %s client did not clear its text\n", qPrintable(client));
                    return 1;
                }
                const X11InputBackend::Counters before = backend->counters();
                QProcess process;
                QTemporaryFile file;
                QElapsedTimer clock;
                if (typer == "ours") {
                    clock.start();
                    WinUtils::getInstance()->sendInput(text);
                } else {
                    file.open();
                    file.write(text.toUtf8());
                    file.flush();
                    process.setProcessEnvironment(xdotoolEnv);
                    process.setProcessChannelMode(QProcess::ForwardedChannels);
                    const QString delay = typer.section('-', 1);
                    clock.start();
                    process.start(xdotool, {"type", "--delay", delay, "--file", file.fileName()});
                }
                const Result result = waitForArrival(target, text, clock);
                QString notes;
                if (typer == "ours") {
                    backend->waitUntilIdle(60000);
                    // The give-back that idling or quitting would do.
                    backend->restoreKeymap();
                    const X11InputBackend::Counters after = backend->counters();
                    notes = QStringLiteral("%1 keymap changes, %2 pings answered, %3 unanswered, %4 guard waits")
                                .arg(after.keymapChanges - before.keymapChanges)
                                .arg(after.pingsAnswered - before.pingsAnswered)
                                .arg(after.pingsMissed - before.pingsMissed)
                                .arg(after.guardWaits - before.guardWaits);
                } else {
                    process.waitForFinished(120000);
                }
                const bool exact = result.received == text;
                const bool mapBack = velmora_x11::keyboardMap(display) == mapAtStart;
                const int characters = text.toUcs4().size();
                std::printf("| %s | %s | %s | %.0f | %s | %.1f%% | %s | %s |\n", qPrintable(client), qPrintable(name),
                            qPrintable(typer), result.ms > 0 ? characters * 1000.0 / double(result.ms) : 0.0,
                            exact ? "yes" : "no", similarity(result.received, text), mapBack ? "yes" : "no",
                            qPrintable(notes));
                std::fflush(stdout);
            }
        }
        target.stop();
    }

    WinUtils::getInstance()->setInputBackend(std::move(previous));
    xvfb.stop();
    return 0;
}
