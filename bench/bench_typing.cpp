// Types texts into X clients of an ordinary window's size under a private Xvfb
// with the openbox window manager, and prints for each client, text and typer
// the time until the client shows the whole text (the client reports the
// moment itself, so nothing polls it meanwhile), characters per second, whether
// the text arrived exactly, and whether the keyboard map is back as it was
// afterwards: for our backend and for xdotool in the same run, each measured
// several times in turns, with the machine's load. Prints figures only;
// asserts nothing about time.
//
// Clients: "qt" (a Qt text box), "gtk" (a GTK 3 text view), "gtk-slow" (one
// long unwrapped line laid out again on every insertion). Texts: "mixed"
// (Chinese and ASCII, more distinct characters than the spare keycodes hold
// at once), "mixed-fit" (the same with fewer, held at once: the client's own
// pace), "ascii", "wide" (400 distinct Chinese characters), "special" (tabs,
// newlines, combining marks, characters beyond U+FFFF).
//
//   bench_typing [--display :0] [--clients qt,gtk,gtk-slow] [--texts mixed,mixed-fit,ascii,wide]
//                [--typers ours,xdotool-0] [--length 2000] [--runs 3] [--size 1000x700]
// "--display :0" types into that display instead of a private Xvfb, to watch it.
// "xdotool-12" is xdotool with its default delay of 12 ms.
//
// Then the same with an input method in Chinese mode (fcitx5 with pinyin, ibus
// with libpinyin, each on a desktop of its own): the cost of typing past it
// beside xdotool, which the input method garbles; and a short text typed into
// a window that has just taken the focus, at each delay, with the input method
// looked for and not:
//   [--input-methods fcitx5,ibus|none] [--im-clients qt,gtk] [--focus-delays 500,3000] [--focus-runs 4]
//
// Then, for windows that take no part in pings (many older X programs; the
// clients above with "-no-ping"): the first text alone, and the same text after
// a day's dictation in small: --earlier ASCII characters in sentences of
// --sentence characters every --every ms, and a pause of --pause ms. Both times
// side by side, from the same run:
//   [--no-ping-clients gtk-no-ping,qt-no-ping|none] [--earlier 6000] [--sentence 100] [--every 1500] [--pause 3000]
#include "../tests/platform/InputMethodDesktop.h"
#include "../tests/platform/TypingTexts.h"
#include "../tests/platform/XvfbSession.h"

#include "platform/DesktopInputMethod.h"
#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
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

QString characterCount(const QString &text)
{
    const QVector<uint> points = text.toUcs4();
    return QStringLiteral("%1 (%2 distinct)")
        .arg(points.size())
        .arg(QSet<uint>(points.cbegin(), points.cend()).size());
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString processorName()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("model name"))
            return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return QString();
}

// One measurement: the milliseconds until the client showed the whole text
// (-1 when it never did), and what it showed then.
struct Run
{
    double ms = -1;
    bool mapBack = false;
    QString received;
    X11InputBackend::Counters counters;
};

struct Cell
{
    QVector<Run> runs;
};

const char *const kTableHead = "| client | text | typer | ms to the last character | chars/s | exact | similarity | "
                               "keymap back | notes |\n|---|---|---|---:|---:|---|---:|---|---|\n";

// Where and with what one table's texts are typed.
struct Typing
{
    QByteArray display;
    X11InputBackend *backend = nullptr;
    QProcessEnvironment xdotoolEnv;
    // The desktop's server, whose window manager is waited for between typers; null for another display.
    velmora_x11::XvfbServer *server = nullptr;
    QVector<quint32> mapAtStart;
    // Before each typer: puts an input method back as the user left it, nothing composed.
    std::function<bool()> reset;
};

// The window that has the focus, or its nearest ancestor that lists protocols; 0 for none.
xcb_window_t focusedWithProtocols(const QByteArray &display)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const xcb_atom_t protocols = velmora_x11::internAtom(connection, "WM_PROTOCOLS");
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    xcb_window_t window = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    while (window != XCB_NONE && window != root) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        const bool lists = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
        if (lists)
            break;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        window = tree ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    xcb_disconnect(connection);
    return window == root ? XCB_NONE : window;
}

// Takes _NET_WM_PING out of the focused window's protocols, until a look a
// moment later finds it out: the toolkit may write them again meanwhile.
bool withdrawFocusedFromPings(const QByteArray &display)
{
    qputenv("DISPLAY", display);
    for (int look = 0; look < 50; ++look) {
        const xcb_window_t window = focusedWithProtocols(display);
        if (window != XCB_NONE && velmora_x11::withdrawFromPings(window))
            return true;
        QThread::msleep(100);
    }
    return false;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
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
    const QStringList textNames = option("--texts", "mixed,mixed-fit,ascii,wide").split(',');
    const QStringList typers = option("--typers", "ours,xdotool-0").split(',');
    const int length = option("--length", "2000").toInt();
    const int runs = qMax(1, option("--runs", "3").toInt());
    const QString size = option("--size", "1000x700");

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("machine: %d processors, %s\n", QThread::idealThreadCount(), qPrintable(processorName()));
    std::printf("load average (1, 5, 15 min) at the start: %s\n", qPrintable(loadAverage()));

    velmora_x11::XvfbServer xvfb;
    QString error;
    if (display.isEmpty()) {
        if (velmora_x11::XvfbServer::executable().isEmpty()) {
            std::printf("bench_typing: Xvfb is not installed; nothing measured\n");
            return 0;
        }
        if (!xvfb.start(&error) || !xvfb.startWindowManager(&error)) {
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
    std::printf("spare keycodes: %d; client windows %s\n", backend->spareKeycodes(), qPrintable(size));
    std::unique_ptr<InputBackend> previous = WinUtils::getInstance()->setInputBackend(std::move(owned));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QProcessEnvironment xdotoolEnv = QProcessEnvironment::systemEnvironment();
    xdotoolEnv.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));

    QMap<QString, QString> texts;
    texts["mixed"] = velmora_x11::mixedText(length);
    // The same kind of text with few enough distinct characters for the spare
    // keycodes to hold them all at once: one keymap change, so its time is
    // the client's own pace for such text, the mark for "mixed".
    texts["mixed-fit"] = velmora_x11::mixedText(length, 30);
    texts["ascii"] = velmora_x11::asciiText(length);
    texts["wide"] = velmora_x11::wideText(length, 400);
    texts["special"] = velmora_x11::specialText();
    for (const QString &name : textNames)
        std::printf("text %-8s %s characters\n", qPrintable(name), qPrintable(characterCount(texts.value(name))));
    std::printf("each figure: the median of %d runs, typers taking turns\n", runs);

    std::printf("\n%s", kTableHead);
    // Types every text with every typer into a client that has the focus and
    // prints a row for each; false when the client stopped answering.
    const auto measureClient = [&](velmora_x11::TypingTarget &target, const QString &client, const Typing &typing) {
        for (const QString &name : textNames) {
            const QString text = texts.value(name);
            QMap<QString, Cell> cells;
            for (int run = 0; run < runs; ++run) {
                for (const QString &typer : typers) {
                    if (typer.startsWith("xdotool") && xdotool.isEmpty())
                        continue;
                    // xdotool maps and unmaps a keycode for every character
                    // the keyboard lacks; the window manager, which grabs its
                    // keys again on each change, must not still be busy with
                    // that while the next typer is measured.
                    if (typing.server && !typing.server->waitForWindowManager(600000))
                        std::printf("bench_typing: the window manager did not catch up\n");
                    // An input method switched for our text is back before anyone types again,
                    // and what the typer before left composing (xdotool's pinyin) is gone.
                    const QDeadlineTimer switchedBack(30000);
                    while (typing.backend->inputMethodSwitched() && !switchedBack.hasExpired())
                        QThread::msleep(10);
                    if (typing.reset && !typing.reset()) {
                        std::printf("bench_typing: the input method did not go back to Chinese mode\n");
                        return false;
                    }
                    if (!target.clear(30000)) {
                        std::printf("bench_typing: the %s client did not clear its text\n", qPrintable(client));
                        return false;
                    }
                    target.expect(text);
                    const X11InputBackend::Counters before = typing.backend->counters();
                    QProcess process;
                    QTemporaryFile file;
                    const qint64 start = velmora_x11::monotonicNs();
                    if (typer == "ours") {
                        WinUtils::getInstance()->sendInput(text);
                    } else {
                        file.open();
                        file.write(text.toUtf8());
                        file.flush();
                        process.setProcessEnvironment(typing.xdotoolEnv);
                        process.setProcessChannelMode(QProcess::ForwardedChannels);
                        process.start(xdotool, {"type", "--delay", typer.section('-', 1), "--file", file.fileName()});
                    }
                    // Until the client shows the text, or until it has shown
                    // no progress for 5 s once the typer has sent everything.
                    qint64 arrived = -1;
                    qint64 sentAt = 0;
                    while (arrived < 0) {
                        arrived = target.arrival(100);
                        const bool sent = typer == "ours" ? typing.backend->waitUntilIdle(0)
                                                          : process.state() == QProcess::NotRunning
                                || process.waitForFinished(0);
                        const qint64 now = velmora_x11::monotonicNs();
                        if (sent && !sentAt)
                            sentAt = now;
                        if (sentAt && now - qMax(sentAt, target.lastProgress()) > 5000000000LL)
                            break;
                    }
                    Run result;
                    if (typer == "ours") {
                        typing.backend->waitUntilIdle(-1);
                        const X11InputBackend::Counters after = typing.backend->counters();
                        // The give-back that idling or quitting would do.
                        typing.backend->restoreKeymap();
                        result.counters.keymapChanges = after.keymapChanges - before.keymapChanges;
                        result.counters.pingsAnswered = after.pingsAnswered - before.pingsAnswered;
                        result.counters.guardWaits = after.guardWaits - before.guardWaits;
                        result.counters.msWaitingForClients = after.msWaitingForClients - before.msWaitingForClients;
                        result.counters.inputMethodSwitches = after.inputMethodSwitches - before.inputMethodSwitches;
                    } else {
                        process.waitForFinished(120000);
                    }
                    if (arrived > 0)
                        result.ms = double(arrived - start) / 1e6;
                    else
                        result.received = target.text(30000);
                    result.mapBack = velmora_x11::keyboardMap(typing.display) == typing.mapAtStart;
                    cells[typer].runs.append(result);
                }
            }
            const int characters = text.toUcs4().size();
            for (const QString &typer : typers) {
                const Cell cell = cells.value(typer);
                if (cell.runs.isEmpty()) {
                    std::printf("| %s | %s | %s | | | | | | xdotool is not installed |\n", qPrintable(client),
                                qPrintable(name), qPrintable(typer));
                    continue;
                }
                QVector<double> times;
                double worst = 100.0;
                bool mapBack = true;
                X11InputBackend::Counters sum;
                for (const Run &run : cell.runs) {
                    if (run.ms >= 0)
                        times << run.ms;
                    else
                        worst = qMin(worst, similarity(run.received, text));
                    mapBack = mapBack && run.mapBack;
                    sum.keymapChanges += run.counters.keymapChanges;
                    sum.pingsAnswered += run.counters.pingsAnswered;
                    sum.guardWaits += run.counters.guardWaits;
                    sum.msWaitingForClients += run.counters.msWaitingForClients;
                    sum.inputMethodSwitches += run.counters.inputMethodSwitches;
                }
                const double ms = median(times);
                QString notes;
                if (typer == "ours") {
                    const int n = cell.runs.size();
                    double total = 0;
                    for (const double t : times)
                        total += t;
                    notes = QStringLiteral("%1 keymap changes, %2 pings, %3 guard waits; %4% of the time waiting "
                                           "for the client")
                                .arg(sum.keymapChanges / n)
                                .arg(sum.pingsAnswered / n)
                                .arg(sum.guardWaits / n)
                                .arg(total > 0 ? qRound(100.0 * double(sum.msWaitingForClients) / total) : 0);
                    if (sum.inputMethodSwitches > 0)
                        notes += QStringLiteral("; input method switched %1 times").arg(sum.inputMethodSwitches / n);
                }
                std::printf("| %s | %s | %s | %s | %s | %d/%d | %.1f%% | %s | %s |\n", qPrintable(client),
                            qPrintable(name), qPrintable(typer),
                            ms >= 0 ? qPrintable(QString::number(qRound(ms))) : "never",
                            ms > 0 ? qPrintable(QString::number(qRound(characters * 1000.0 / ms))) : "-",
                            int(times.size()), int(cell.runs.size()), worst, mapBack ? "yes" : "no",
                            qPrintable(notes));
                std::fflush(stdout);
            }
        }
        return true;
    };
    // A client that has the focus on display, started with env over the defaults.
    const auto startClient = [&](velmora_x11::TypingTarget &target, const QString &client, const QByteArray &on,
                                 const QProcessEnvironment &env) {
        QString program = QCoreApplication::applicationFilePath();
        QStringList arguments = {"--typing-target", "--size", size};
        if (client.startsWith("gtk")) {
            program = velmora_x11::gtkPython();
            arguments = QStringList{velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR)), "--size", size};
            if (client == "gtk-slow")
                arguments << "--slow";
        }
        target.setEnvironment(env);
        return target.start(program, arguments, on, &error);
    };

    const Typing plain{display, backend, xdotoolEnv, xvfb.display().isEmpty() ? nullptr : &xvfb,
                       velmora_x11::keyboardMap(display), nullptr};
    for (const QString &client : clients) {
        velmora_x11::TypingTarget target;
        if (!startClient(target, client, display, QProcessEnvironment())) {
            std::printf("| %s | | | | | | | | not measured: %s |\n", qPrintable(client), qPrintable(error));
            continue;
        }
        if (!measureClient(target, client, plain))
            return 1;
        target.stop();
    }

    // Where no input method runs, each text first looks for one.
    {
        DesktopInputMethod none(xdotoolEnv);
        QVector<double> looks;
        for (int i = 0; i < 200; ++i) {
            const qint64 start = velmora_x11::monotonicNs();
            none.composes();
            looks << double(velmora_x11::monotonicNs() - start) / 1e3;
        }
        std::printf("\nthe look for an input method before each text, none running: %.0f us (median of 200)\n",
                    median(looks));
    }

    // The same texts with an input method in Chinese mode, on a desktop of its own.
    const QStringList inputMethods = option("--input-methods", "fcitx5,ibus").split(',');
    const QStringList imClients = option("--im-clients", "qt,gtk").split(',');
    const int focusRuns = option("--focus-runs", "4").toInt();
    for (const QString &im : inputMethods) {
        if (im == QLatin1String("none"))
            break;
        const auto kind = im == QLatin1String("ibus") ? velmora_x11::InputMethodDesktop::IBus
                                                      : velmora_x11::InputMethodDesktop::Fcitx5;
        const QString missing = velmora_x11::InputMethodDesktop::unavailable(kind);
        velmora_x11::InputMethodDesktop desktop;
        if (!missing.isEmpty() || !desktop.start(kind, &error)) {
            std::printf("| (%s) | | | | | | | | not measured: %s |\n", qPrintable(im),
                        qPrintable(missing.isEmpty() ? error : missing));
            continue;
        }
        std::unique_ptr<X11InputBackend> past = X11InputBackend::open(
            desktop.display(), X11InputBackend::Limits(), std::make_unique<DesktopInputMethod>(desktop.environment()));
        X11InputBackend *pastBackend = past.get();
        std::unique_ptr<InputBackend> plainBackend = WinUtils::getInstance()->setInputBackend(std::move(past));
        const Typing chinese{desktop.display(), pastBackend, desktop.environment(), desktop.server(),
                             velmora_x11::keyboardMap(desktop.display()),
                             [&desktop, &error] { return desktop.setMode(false, &error) && desktop.setMode(true, &error); }};
        std::printf("\n%s in Chinese mode, %d spare keycodes:\n\n%s", qPrintable(im), pastBackend->spareKeycodes(),
                    kTableHead);
        for (const QString &client : imClients) {
            velmora_x11::TypingTarget target;
            const QString label = QStringLiteral("%1, %2 Chinese").arg(client, im);
            if (!startClient(target, client, desktop.display(), desktop.environment())
                || !desktop.setMode(true, &error)) {
                std::printf("| %s | | | | | | | | not measured: %s |\n", qPrintable(label), qPrintable(error));
                continue;
            }
            measureClient(target, label, chinese);
            // What the look and the switch cost a text on their own, asked as the backend asks.
            const QDeadlineTimer switchedBack(30000);
            while (pastBackend->inputMethodSwitched() && !switchedBack.hasExpired())
                QThread::msleep(10);
            DesktopInputMethod asked(desktop.environment());
            QVector<double> looks, switches;
            for (int i = 0; i < 50 && chinese.reset(); ++i) {
                qint64 start = velmora_x11::monotonicNs();
                const bool composes = asked.composes();
                looks << double(velmora_x11::monotonicNs() - start) / 1e3;
                start = velmora_x11::monotonicNs();
                if (composes && asked.suspend()) {
                    asked.resume();
                    switches << double(velmora_x11::monotonicNs() - start) / 1e3;
                }
            }
            std::printf("| %s | | | | | | | | the look for the input method %.0f us; %s (medians of 50) |\n",
                        qPrintable(label), median(looks),
                        switches.isEmpty()
                            ? "nothing switched"
                            : qPrintable(QStringLiteral("the switch and back %1 us").arg(qRound(median(switches)))));
            target.stop();
        }

        // A window that has just taken the focus: its input context may still
        // be in the making. A short text at each delay after the window shows
        // it has the focus, into a new window every time, with this backend and
        // with one that does not look for the input method (as before).
        const QString shortText = QStringLiteral("hello world 123");
        std::printf("\n| client | typed | backend | exact | what arrived otherwise |\n|---|---|---|---|---|\n");
        for (const QString &client : imClients) {
            for (const QString &delay : option("--focus-delays", "500,3000").split(',')) {
                for (const bool looks : {false, true}) {
                    std::unique_ptr<X11InputBackend> opened = X11InputBackend::open(
                        desktop.display(), X11InputBackend::Limits(),
                        looks ? std::make_unique<DesktopInputMethod>(desktop.environment()) : nullptr);
                    WinUtils::getInstance()->setInputBackend(std::move(opened));
                    int exact = 0;
                    int tried = 0;
                    QStringList received;
                    for (int run = 0; run < focusRuns; ++run) {
                        velmora_x11::TypingTarget fresh;
                        if (!startClient(fresh, client, desktop.display(), desktop.environment()))
                            break;
                        ++tried;
                        QThread::msleep(delay.toULong());
                        fresh.expect(shortText);
                        WinUtils::getInstance()->sendInput(shortText);
                        if (fresh.arrival(5000) > 0)
                            ++exact;
                        else
                            received << QStringLiteral("\"%1\"").arg(fresh.text());
                        fresh.stop();
                    }
                    std::printf("| %s, %s | %s ms after the focus | %s | %d/%d exact | %s |\n", qPrintable(client),
                                qPrintable(im), qPrintable(delay),
                                looks ? "ours" : "ours, not looking for the input method", exact, tried,
                                qPrintable(received.join(QStringLiteral(", "))));
                    std::fflush(stdout);
                }
            }
        }
        WinUtils::getInstance()->setInputBackend(std::move(plainBackend));
    }

    // Windows without pings: the guard's time for a text should not grow with
    // what the window was sent long before.
    const QStringList noPingClients = option("--no-ping-clients", "gtk-no-ping").split(',');
    const int earlier = option("--earlier", "6000").toInt();
    const int sentence = qMax(1, option("--sentence", "100").toInt());
    const int every = option("--every", "1500").toInt();
    const int pause = option("--pause", "3000").toInt();
    if (!noPingClients.contains(QStringLiteral("none"))) {
        const QString text = texts.contains("mixed") ? texts.value("mixed") : velmora_x11::mixedText(length);
        std::printf("\nwindows without pings: the mixed text alone, and after %d ASCII characters (sentences of %d "
                    "every %d ms) and a pause of %d ms; the median of %d runs\n",
                    earlier, sentence, every, pause, runs);
        std::printf("\n| client | alone, ms | after, ms | after / alone | exact | guard waits | ms the guards set out "
                    "to wait (alone / after) |\n");
        std::printf("|---|---:|---:|---:|---|---:|---|\n");
        // Types text and waits until the client shows it; its time, or -1.
        const auto measure = [&](velmora_x11::TypingTarget &target, const QString &what, Run *run) {
            if (!target.clear(30000))
                return false;
            target.expect(what);
            const X11InputBackend::Counters before = backend->counters();
            const qint64 start = velmora_x11::monotonicNs();
            WinUtils::getInstance()->sendInput(what);
            qint64 arrived = -1;
            while (arrived < 0) {
                arrived = target.arrival(100);
                if (backend->waitUntilIdle(0) && velmora_x11::monotonicNs() - qMax(start, target.lastProgress())
                        > 5000000000LL)
                    break;
            }
            backend->waitUntilIdle(-1);
            const X11InputBackend::Counters after = backend->counters();
            run->ms = arrived > 0 ? double(arrived - start) / 1e6 : -1;
            if (arrived < 0)
                run->received = target.text(30000);
            run->counters.guardWaits = after.guardWaits - before.guardWaits;
            run->counters.msGuarded = after.msGuarded - before.msGuarded;
            return true;
        };
        for (const QString &client : noPingClients) {
            const QString kind = client.section(QStringLiteral("-no-ping"), 0, 0);
            velmora_x11::TypingTarget target;
            QString program = QCoreApplication::applicationFilePath();
            QStringList arguments = {"--typing-target", "--size", size};
            if (kind.startsWith("gtk")) {
                program = velmora_x11::gtkPython();
                arguments = QStringList{velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR)), "--size",
                                        size};
                if (kind == "gtk-slow")
                    arguments << "--slow";
            } else {
                arguments << "--no-ping";
            }
            if (!target.start(program, arguments, display, &error)
                || (kind.startsWith("gtk") && !withdrawFocusedFromPings(display))) {
                std::printf("| %s | | | | | | not measured: %s |\n", qPrintable(client), qPrintable(error));
                continue;
            }
            QVector<double> alone, after;
            bool exact = true;
            X11InputBackend::Counters sumAlone, sumAfter;
            for (int run = 0; run < runs; ++run) {
                Run first, second;
                backend->restoreKeymap();
                if (!measure(target, text, &first))
                    break;
                backend->restoreKeymap();
                // The earlier text, as dictation brings it: a sentence now and then.
                target.clear(30000);
                for (int sent = 0; sent < earlier; sent += sentence) {
                    WinUtils::getInstance()->sendInput(velmora_x11::asciiText(qMin(sentence, earlier - sent)));
                    QThread::msleep(every);
                }
                backend->waitUntilIdle(-1);
                QThread::msleep(pause);
                if (!measure(target, text, &second))
                    break;
                backend->restoreKeymap();
                exact = exact && first.ms >= 0 && second.ms >= 0;
                if (first.ms >= 0)
                    alone << first.ms;
                if (second.ms >= 0)
                    after << second.ms;
                sumAlone.guardWaits += first.counters.guardWaits;
                sumAlone.msGuarded += first.counters.msGuarded;
                sumAfter.msGuarded += second.counters.msGuarded;
            }
            const double a = median(alone);
            const double b = median(after);
            const int n = qMax(1, runs);
            std::printf("| %s | %s | %s | %s | %s | %d | %lld / %lld |\n", qPrintable(client),
                        a >= 0 ? qPrintable(QString::number(qRound(a))) : "never",
                        b >= 0 ? qPrintable(QString::number(qRound(b))) : "never",
                        a > 0 && b > 0 ? qPrintable(QString::number(b / a, 'f', 2)) : "-", exact ? "yes" : "no",
                        sumAlone.guardWaits / n, static_cast<long long>(sumAlone.msGuarded / n),
                        static_cast<long long>(sumAfter.msGuarded / n));
            std::fflush(stdout);
            target.stop();
        }
    }
    std::printf("\nload average (1, 5, 15 min) at the end: %s\n", qPrintable(loadAverage()));

    WinUtils::getInstance()->setInputBackend(std::move(previous));
    xvfb.stop();
    return 0;
}
