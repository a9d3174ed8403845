// What the program costs while it sits in the tray doing nothing, and how long
// it takes to show its main window, next to bare Qt windows measured in the
// same run. The real program runs as the whole-program test runs it: over the
// simulated mouse (the test's preload library), with the test's fake maker's
// server and relay, on a private Xvfb with openbox.
//
// Two bare windows: one as Qt makes it by default (it loads the OpenGL driver
// stack for its first window) and one drawn by the CPU only, as the program's
// windows are.
//
// Each run: a start in a fresh home (to the first window on the screen), then a
// warm start in the same home; once the mouse is authenticated and the program
// has settled, it and the bare windows (started alike) are watched side by
// side: wake-ups (context switches of all threads, from /proc/<pid>/task/*/status),
// CPU time (schedstat), resident memory and threads. Prints the median of the
// runs as a table, and the velmora threads that woke in the last run. Prints
// figures only; asserts nothing.
//
//   idle_costs [--runs 3] [--seconds 30] [--settle 10]
//   idle_costs --bare-window          the bare window itself (started by the bench)
//   idle_costs --bare-raster-window   the same without OpenGL
#include "JsonEvents.h"
#include "PeerProcess.h"
#include "ProgramUnderTest.h"
#include "XDesktop.h"
#include "mouse/TestAuthentication.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 60000;

int bareWindow(int argc, char **argv, bool raster)
{
    // As the program does it: drawn by the CPU, without the OpenGL driver stack.
    if (raster)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(504, 600);
    window.show();
    return app.exec();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One look at a process: context switches and CPU time per thread, memory.
struct Sample {
    QMap<QString, qint64> switches; // "tid name" -> voluntary + involuntary
    QMap<QString, qint64> cpuNs;
    qint64 residentKiB = 0;
    int threads = 0;
};

qint64 statusField(const QByteArray &status, const char *name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

Sample sample(const ProgramUnderTest &program)
{
    Sample s;
    const QString proc = QStringLiteral("/proc/%1").arg(program.pid());
    s.residentKiB = program.residentKiB();
    const QStringList tids = QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    s.threads = tids.size();
    for (const QString &tid : tids) {
        const QString task = proc + QStringLiteral("/task/") + tid;
        const QString key = tid + QLatin1Char(' ') + QString::fromUtf8(readFile(task + QStringLiteral("/comm"))).trimmed();
        const QByteArray status = readFile(task + QStringLiteral("/status"));
        s.switches[key] = statusField(status, "voluntary_ctxt_switches:") + statusField(status, "nonvoluntary_ctxt_switches:");
        s.cpuNs[key] = readFile(task + QStringLiteral("/schedstat")).split(' ').first().toLongLong();
    }
    return s;
}

// Growth per second between two looks, thread by thread (a thread that came
// meanwhile counts from zero; one that went is lost).
QMap<QString, double> ratePerThread(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after,
                                    double seconds)
{
    QMap<QString, double> rates;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        rates[it.key()] = double(it.value() - before.value(it.key(), 0)) / seconds;
    return rates;
}

double sum(const QMap<QString, double> &values)
{
    double total = 0;
    for (double v : values)
        total += v;
    return total;
}

struct Figures {
    double wakeups = 0;
    double cpuPercent = 0;
    double residentMiB = 0;
    int threads = 0;
    double warmMs = 0;
    double freshMs = 0;
    QMap<QString, double> wakeupsByThread;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

class Bench
{
public:
    bool setUp(QString *error);
    // Starts the program (velmora, or the bare window) and answers the time to
    // its first window on the screen, in ms; -1 on failure.
    double start(ProgramUnderTest *program, const ProgramUnderTest::Setup &setup, QString *error);
    ProgramUnderTest::Setup velmoraSetup(const QString &home, const QString &tag);
    ProgramUnderTest::Setup bareSetup(const QString &home, const QString &tag, bool raster);
    bool waitAuthenticated(const ProgramUnderTest::Setup &setup);
    void stop(ProgramUnderTest *program);
    QString root() const { return mRoot.path(); }

private:
    QTemporaryDir mRoot;
    XDesktop mDesktop;
    PeerProcess mRelay{QStringLiteral("relay")};
    PeerProcess mServer{QStringLiteral("maker server")};
    QByteArray mServiceIni;
};

bool Bench::setUp(QString *error)
{
    if (!XDesktop::available(error) || !mRoot.isValid())
        return false;
    if (!mDesktop.start(mRoot.filePath(QStringLiteral("desktop")), error))
        return false;
    const QString relayScript = mRoot.filePath(QStringLiteral("relay.script"));
    writeFile(relayScript, "session\nfinal 你好\n");
    if (!mRelay.start(QStringLiteral(VELMORA_FAKE_RELAY), relayScript, error))
        return false;
    const QJsonObject server{{"version", "2.8.1.0"},
                             {"openDelay", 0},
                             {"models", QJsonArray{QJsonObject{{"vid", "248a"}, {"pid", "8266"}, {"customerCode", "0A1B2C"}}}}};
    const QString serverScript = mRoot.filePath(QStringLiteral("server.json"));
    writeFile(serverScript, QJsonDocument(server).toJson());
    if (!mServer.start(QStringLiteral(VELMORA_FAKE_SERVER), serverScript, error))
        return false;
    mServiceIni = QStringLiteral("server_url=http://127.0.0.1:%1\n"
                                 "relay_control_port=%2\n"
                                 "device_auth_table=\"%3\"\n"
                                 "device_auth_modulus=%4\n")
                      .arg(mServer.port())
                      .arg(mRelay.port())
                      .arg(QString::fromLatin1(TestAuthentication::kTable), QString::fromLatin1(TestAuthentication::kModulus))
                      .toUtf8();
    return true;
}

ProgramUnderTest::Setup Bench::velmoraSetup(const QString &home, const QString &tag)
{
    ProgramUnderTest::Setup setup;
    setup.program = QStringLiteral(VELMORA_PROGRAM);
    setup.preload = QStringLiteral(VELMORA_MOUSE_PRELOAD);
    setup.home = home;
    setup.display = mDesktop.display();
    setup.mouseScript = mRoot.filePath(tag + QStringLiteral(".script"));
    setup.mouseEvents = mRoot.filePath(tag + QStringLiteral(".events"));
    setup.log = mRoot.filePath(QStringLiteral("velmora.log"));
    // The service configuration is not the user's state: a fresh home has it too.
    const QString ini = ProgramUnderTest::dataFolder(home) + QStringLiteral("/service.ini");
    if (!QFile::exists(ini)) {
        writeFile(ini, mServiceIni);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    }
    writeFile(setup.mouseScript, "plug 248a:8266 keytype=0\nwait authenticated\n");
    return setup;
}

ProgramUnderTest::Setup Bench::bareSetup(const QString &home, const QString &tag, bool raster)
{
    ProgramUnderTest::Setup setup;
    setup.program = QCoreApplication::applicationFilePath();
    setup.arguments = QStringList{raster ? QStringLiteral("--bare-raster-window") : QStringLiteral("--bare-window")};
    setup.home = home;
    setup.display = mDesktop.display();
    setup.log = mRoot.filePath(tag + QStringLiteral(".log"));
    return setup;
}

double Bench::start(ProgramUnderTest *program, const ProgramUnderTest::Setup &setup, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    if (!program->start(setup, error))
        return -1;
    const qint64 pid = program->pid();
    for (;;) {
        const QList<XDesktop::Window> clients = mDesktop.clients();
        if (std::any_of(clients.cbegin(), clients.cend(),
                        [pid](const XDesktop::Window &w) { return w.pid == pid && w.viewable; }))
            return double(clock.nsecsElapsed()) / 1e6;
        if (!program->isRunning() || clock.elapsed() > kWaitMs) {
            *error = QStringLiteral("%1 showed no window").arg(setup.program);
            return -1;
        }
        QThread::msleep(2);
    }
}

bool Bench::waitAuthenticated(const ProgramUnderTest::Setup &setup)
{
    JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWaitMs) {
        const int at = events.indexOf(QStringLiteral("wait"));
        if (at >= 0)
            return events.find(QStringLiteral("wait")).value(QStringLiteral("reached")).toBool();
        QThread::msleep(50);
    }
    return false;
}

void Bench::stop(ProgramUnderTest *program)
{
    if (!program->isRunning())
        return;
    ::kill(pid_t(program->pid()), SIGTERM);
    if (!program->waitForExit(10000))
        program->kill();
}

QString cell(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return bareWindow(argc, argv, false);
        if (qstrcmp(argv[i], "--bare-raster-window") == 0)
            return bareWindow(argc, argv, true);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the bench itself shows nothing
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs to take the median of."), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Idle time watched per run."), QStringLiteral("s"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Wait after authentication before watching."), QStringLiteral("s"), QStringLiteral("10")});
    parser.process(app);
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    const int seconds = qMax(1, parser.value(QStringLiteral("seconds")).toInt());
    const int settle = qMax(0, parser.value(QStringLiteral("settle")).toInt());

    Bench bench;
    QString error;
    if (!bench.setUp(&error)) {
        std::fprintf(stderr, "idle_costs: %s\n", qPrintable(error));
        return 1;
    }

    // Column 0 is the program, 1 a bare Qt window as Qt makes it by default
    // (OpenGL driver stack loaded for the first window), 2 a bare window drawn
    // by the CPU as the program's windows are.
    constexpr int kColumns = 3;
    const char *const names[kColumns] = {"velmora", "bare Qt window", "bare Qt window, no OpenGL"};
    std::vector<Figures> figures[kColumns];
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "run %d of %d...\n", run, runs);
        Figures f[kColumns];
        QString homes[kColumns];
        for (int c = 0; c < kColumns; ++c)
            homes[c] = bench.root() + QStringLiteral("/home-%1-%2").arg(c).arg(run);
        const auto setupOf = [&](int c, const QString &tag) {
            return c == 0 ? bench.velmoraSetup(homes[c], tag) : bench.bareSetup(homes[c], tag, c == 2);
        };

        // Fresh homes: the very first start of each.
        for (int c = 0; c < kColumns; ++c) {
            ProgramUnderTest program;
            f[c].freshMs = bench.start(&program, setupOf(c, QStringLiteral("fresh-%1-%2").arg(c).arg(run)), &error);
            bench.stop(&program);
            if (f[c].freshMs < 0) {
                std::fprintf(stderr, "idle_costs: %s\n", qPrintable(error));
                return 1;
            }
        }
        // The start-at-login prompt was asked once: a warm start sits in the tray.
        QSettings(ProgramUnderTest::dataFolder(homes[0]) + QStringLiteral("/preferences.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("config/autoRunAsked"), 1);

        // Warm starts in the same homes, then all watched side by side. The
        // program last: what it does after its first window does not slow the others.
        ProgramUnderTest programs[kColumns];
        ProgramUnderTest::Setup setups[kColumns];
        for (int c = kColumns - 1; c >= 0; --c) {
            setups[c] = setupOf(c, QStringLiteral("warm-%1-%2").arg(c).arg(run));
            f[c].warmMs = bench.start(&programs[c], setups[c], &error);
            if (f[c].warmMs < 0) {
                std::fprintf(stderr, "idle_costs: %s\n", qPrintable(error));
                return 1;
            }
        }
        if (!bench.waitAuthenticated(setups[0])) {
            std::fprintf(stderr, "idle_costs: no authentication\n");
            return 1;
        }
        QThread::sleep(ulong(settle));
        Sample before[kColumns];
        for (int c = 0; c < kColumns; ++c)
            before[c] = sample(programs[c]);
        QElapsedTimer watched;
        watched.start();
        QThread::sleep(ulong(seconds));
        Sample after[kColumns];
        for (int c = 0; c < kColumns; ++c)
            after[c] = sample(programs[c]);
        const double elapsed = double(watched.nsecsElapsed()) / 1e9;
        for (int c = 0; c < kColumns; ++c) {
            f[c].wakeupsByThread = ratePerThread(before[c].switches, after[c].switches, elapsed);
            f[c].wakeups = sum(f[c].wakeupsByThread);
            f[c].cpuPercent = sum(ratePerThread(before[c].cpuNs, after[c].cpuNs, elapsed)) / 1e7;
            f[c].residentMiB = double(after[c].residentKiB) / 1024.0;
            f[c].threads = after[c].threads;
        }
        for (int c = 0; c < kColumns; ++c) {
            bench.stop(&programs[c]);
            figures[c].push_back(f[c]);
        }
    }

    const auto med = [](const std::vector<Figures> &all, const std::function<double(const Figures &)> &of) {
        std::vector<double> values;
        for (const Figures &f : all)
            values.push_back(of(f));
        return median(values);
    };
    struct Row {
        const char *name;
        std::function<double(const Figures &)> of;
        int decimals;
    };
    const Row rows[] = {
        {"wake-ups per second, idle (all threads)", [](const Figures &f) { return f.wakeups; }, 1},
        {"CPU, % of one core, idle", [](const Figures &f) { return f.cpuPercent; }, 3},
        {"resident memory, MiB", [](const Figures &f) { return f.residentMiB; }, 1},
        {"threads", [](const Figures &f) { return double(f.threads); }, 0},
        {"start-up to the first window on the screen, warm, ms", [](const Figures &f) { return f.warmMs; }, 0},
        {"start-up to the first window on the screen, fresh home, ms", [](const Figures &f) { return f.freshMs; }, 0},
    };
    std::printf("Median of %d runs, idle watched for %d s after authentication and %d s of settling.\n\n", runs,
                seconds, settle);
    std::printf("|");
    for (const char *name : names)
        std::printf(" | %s", name);
    std::printf(" |\n|---|---|---|---|\n");
    for (const Row &row : rows) {
        std::printf("| %s", row.name);
        for (const std::vector<Figures> &column : figures)
            std::printf(" | %s", qPrintable(cell(med(column, row.of), row.decimals)));
        std::printf(" |\n");
    }

    const std::vector<Figures> &velmora = figures[0];
    const double wakeups = med(velmora, rows[0].of);
    const double cpu = med(velmora, rows[1].of);
    std::printf("\nAims: at most 10 wake-ups/s: %s; at most 0.2 %% of a core: %s\n", wakeups <= 10 ? "met" : "missed",
                cpu <= 0.2 ? "met" : "missed");
    for (int c = 1; c < kColumns; ++c) {
        const double warm = med(velmora, rows[4].of) / qMax(1.0, med(figures[c], rows[4].of));
        const double fresh = med(velmora, rows[5].of) / qMax(1.0, med(figures[c], rows[5].of));
        std::printf("start-up at most 2x the %s: warm %.2fx %s, fresh %.2fx %s\n", names[c], warm,
                    warm <= 2 ? "met" : "missed", fresh, fresh <= 2 ? "met" : "missed");
    }

    std::printf("\nvelmora threads that woke in the last run (per second):\n");
    QList<QPair<double, QString>> busy;
    for (auto it = velmora.back().wakeupsByThread.cbegin(); it != velmora.back().wakeupsByThread.cend(); ++it) {
        if (it.value() > 0)
            busy.append({it.value(), it.key()});
    }
    std::sort(busy.begin(), busy.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &entry : busy)
        std::printf("  %6.2f  %s\n", entry.first, qPrintable(entry.second));
    return 0;
}
