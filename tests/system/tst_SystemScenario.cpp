#include "VelmoraTest.h"

#include "ChildProcess.h"
#include "JsonEvents.h"
#include "PeerProcess.h"
#include "ProgramUnderTest.h"
#include "Screenshots.h"
#include "XDesktop.h"
#include "mouse/TestAuthentication.h"
#include "platform/AppAutoRunUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>

#include <memory>

#include <csignal>

namespace {

constexpr int kWait = 30000;       // generous: CI runs this on two busy cores
constexpr int kHoldMs = 1200;      // a voice key held this long is no click
constexpr int kQuitLimitMs = 5000; // the close button ends the program within this

const QString kMouseIds = QStringLiteral("248a:8266");
// A mouse with two voice keys: 5 voice command, 6 dictation.
const QString kPlug = QStringLiteral("plug ") + kMouseIds + QStringLiteral(" keytype=0");
const QString kTranslateAppId = QStringLiteral("system-test-app");
const QString kTranslateSecret = QStringLiteral("system-test-secret");

// What the recogniser hears in the sessions, in order: dictation (with a
// correction between the last partial and the final), voice translation, and
// the voice command.
const QString kDictated = QStringLiteral("你好 world!");
const QString kSpokenForTranslation = QStringLiteral("早上好");
const QString kTranslation = QStringLiteral("Good morning");
const QString kCommand = QStringLiteral("桌面"); // the built-in "show the desktop"
const QString kRelayScript = QStringLiteral("session\n"
                                            "partial 你好\n"
                                            "partial 你好 word\n"
                                            "final %1\n"
                                            "session\n"
                                            "partial 早上\n"
                                            "final %2\n"
                                            "session\n"
                                            "final %3\n")
                                 .arg(kDictated, kSpokenForTranslation, kCommand);

const int kEnglishRow = 4; // "英语" in the translation languages

// The last run has a fresh home of its own and no receiver plugged in.
const int kRunWithoutReceiver = 4;
const QSize kGuideQuestionSize(300, 168); // the pairing guide's first page

} // namespace

// The whole program as a user meets it: the real velmora binary, installed
// with `cmake --install` into a folder of its own, on its own X display with a
// window manager, a simulated mouse behind the real hidapi calls, the relay and
// the maker's server as loopback programs, and a text box of another
// application receiving the typed text. The steps run in order and share one
// program run; step 7 ends it and runs the program a second time, step 8 a
// third. The last test starts it once more in another fresh home, without a
// receiver.
class tst_SystemScenario : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void step1_start();
    void step2_dictation();
    void step3_voiceTranslation();
    void step4_voiceCommandShowsDesktop();
    void step5_lowBattery();
    void step6_unplugAndReplug();
    void step7_quitAndStartAgain();
    void step8_terminationSignalEndsCleanly();
    void firstStartWithoutReceiver();

private:
    ProgramUnderTest::Setup setupFor(int run);
    bool startProgram(ProgramUnderTest *program, int run, qint64 *startupMs, QString *error);
    // Appends lines to the current run's mouse script.
    void mouse(const QString &lines);
    JsonEvents &mouseEvents() { return *mMouseEvents; }
    // Asks the program's widget probe about a widget; an empty object when no
    // answer came.
    QJsonObject probe(const QString &objectName, const QStringList &properties = {});
    QPoint centre(const QJsonObject &widget) const;
    // Waits until a window has stopped moving and growing (its slide-in is
    // over), for a picture that shows it whole.
    void waitUntilSettled(const QString &objectName);
    // Installs the build into a folder of the test's own and checks what went there.
    bool install(QString *error);
    // A key's value in a desktop entry, as written.
    static QString entryValue(const QString &path, const QByteArray &key);
    void shoot(const QString &step);
    // The program's log of the current run.
    QByteArray runLog();
    // The viewable window of this size that X has for the running program, or a
    // default Window.
    XDesktop::Window windowOnScreen(const QSize &size);
    // Clicks the middle of a button of a window where X has that window.
    void clickButton(const QString &windowName, const QString &buttonName);
    // The program's log and what the mouse and the peers saw, kept in
    // build/system-logs/; answers the program's log.
    QByteArray keepLogs();
    QString logDir() const;
    XDesktop::Window findClient(const std::function<bool(const XDesktop::Window &)> &match);
    // Starts the program once more: the running one raises its main window.
    bool raiseMainWindow();
    // On the main window's application settings, picks this row of the voice
    // translation's target languages with the keyboard, as a user would.
    void chooseTranslationTarget(int row);
    QString targetText() { return mTarget ? mTarget->text() : QString(); }
    // Holds a voice key until `until` holds (and at least past the click
    // limit), then runs `whileHeld` (a picture) before the release; answers
    // when `until` first held (milliseconds since the epoch), -1 when it never did.
    double holdKey(int key, const std::function<bool()> &until, const std::function<void()> &whileHeld = {});
    // The steps share one run of the program: each needs the ones before it.
    bool earlierStepsPassed() const { return mStarted && !mFailed; }

    QTemporaryDir mRoot;
    QString mProgramPath; // the installed program
    QString mHome;
    QString mHomeWithoutReceiver;
    QString mLogPath;
    XDesktop mDesktop;
    PeerProcess mRelay{QStringLiteral("relay")};
    PeerProcess mServer{QStringLiteral("maker server")};
    std::unique_ptr<ProgramUnderTest> mProgram;
    std::unique_ptr<JsonEvents> mMouseEvents;
    int mRun = 0;
    std::unique_ptr<velmora_x11::TypingTarget> mTarget;
    bool mStarted = false;
    bool mFailed = false;
    int mProbeCount = 0;
    QStringList mFigures;
};

// ---- fixture -----------------------------------------------------------------

bool tst_SystemScenario::install(QString *error)
{
    // A blank in the prefix: the menu entry's and the autostart entry's Exec quote it.
    const QString prefix = mRoot.filePath(QStringLiteral("installed prefix"));
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(VELMORA_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(VELMORA_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    if (!cmake.waitForFinished(kWait) || cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0) {
        *error = QStringLiteral("cmake --install failed: ") + QString::fromLocal8Bit(cmake.readAll());
        return false;
    }
    mProgramPath = QFileInfo(prefix + QStringLiteral("/bin/velmora")).canonicalFilePath();
    if (mProgramPath.isEmpty()) {
        *error = QStringLiteral("no bin/velmora in the installed prefix");
        return false;
    }
    const QString entry = prefix + QStringLiteral("/share/applications/velmora.desktop");
    const QString exec = entryValue(entry, "Exec");
    if (entryValue(entry, "Categories") != QLatin1String("Utility;") || entryValue(entry, "Icon") != QLatin1String("velmora")
        || exec != AppAutoRunUtils::execValue(mProgramPath)) {
        *error = QStringLiteral("the installed velmora.desktop is not as expected (Exec %1)").arg(exec);
        return false;
    }
    for (const QString &icon : {QStringLiteral("scalable/apps/velmora.svg"), QStringLiteral("48x48/apps/velmora.png")}) {
        if (QImage(prefix + QStringLiteral("/share/icons/hicolor/") + icon).isNull()) {
            *error = QStringLiteral("the installed icon %1 does not load").arg(icon);
            return false;
        }
    }
    return true;
}

QString tst_SystemScenario::entryValue(const QString &path, const QByteArray &key)
{
    // Read as it stands: QSettings would take the backslashes of a quoted Exec as escapes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return QString();
}

void tst_SystemScenario::initTestCase()
{
    QString why;
    if (!XDesktop::available(&why))
        QSKIP(qPrintable(why));
    QVERIFY(mRoot.isValid());
    mHome = mRoot.filePath(QStringLiteral("home"));
    mHomeWithoutReceiver = mRoot.filePath(QStringLiteral("home without receiver"));
    mLogPath = mRoot.filePath(QStringLiteral("velmora.log"));

    QString error;
    QVERIFY2(install(&error), qPrintable(error));
    QVERIFY2(mDesktop.start(mRoot.filePath(QStringLiteral("desktop")), &error), qPrintable(error));

    const QString relayScript = mRoot.filePath(QStringLiteral("relay.script"));
    QVERIFY(ProgramUnderTest::writeFile(relayScript, kRelayScript.toUtf8()));
    QVERIFY2(mRelay.start(QStringLiteral(VELMORA_FAKE_RELAY), relayScript, &error), qPrintable(error));

    const QJsonObject server{
        {"version", "2.8.1.0"},
        {"openDelay", 0},
        {"models", QJsonArray{QJsonObject{{"vid", kMouseIds.section(':', 0, 0)},
                                          {"pid", kMouseIds.section(':', 1, 1)},
                                          {"customerCode", "0A1B2C"}}}},
        {"translate", QJsonObject{{"appId", kTranslateAppId},
                                  {"secret", kTranslateSecret},
                                  {"texts", QJsonObject{{kSpokenForTranslation, kTranslation}}}}}};
    const QString serverScript = mRoot.filePath(QStringLiteral("server.json"));
    QVERIFY(ProgramUnderTest::writeFile(serverScript, QJsonDocument(server).toJson()));
    QVERIFY2(mServer.start(QStringLiteral(VELMORA_FAKE_SERVER), serverScript, &error), qPrintable(error));

    const QString serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(mServer.port());
    const QByteArray serviceIni = QStringLiteral("server_url=%1\n"
                                                 "relay_control_port=%2\n"
                                                 "translate_url=%1\n"
                                                 "translate_app_id=%3\n"
                                                 "translate_secret=%4\n"
                                                 "device_auth_table=\"%5\"\n"
                                                 "device_auth_modulus=%6\n")
                                      .arg(serverUrl)
                                      .arg(mRelay.port())
                                      .arg(kTranslateAppId, kTranslateSecret, QString::fromLatin1(TestAuthentication::kTable),
                                           QString::fromLatin1(TestAuthentication::kModulus))
                                      .toUtf8();
    for (const QString &home : {mHome, mHomeWithoutReceiver})
        QVERIFY(ProgramUnderTest::writeFile(ProgramUnderTest::dataFolder(home) + QStringLiteral("/service.ini"), serviceIni,
                          QFile::ReadOwner | QFile::WriteOwner));
}

QString tst_SystemScenario::logDir() const
{
    return QDir::cleanPath(QDir(velmora_test::screenshotDir()).absoluteFilePath(QStringLiteral("../system-logs")));
}

QByteArray tst_SystemScenario::keepLogs()
{
    QFile log(mLogPath);
    const QByteArray programLog = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    const QString keep = logDir();
    QDir().mkpath(keep);
    ProgramUnderTest::writeFile(keep + QStringLiteral("/velmora.log"), programLog);
    for (int run = 1; run <= mRun; ++run) {
        QFile events(setupFor(run).mouseEvents);
        ProgramUnderTest::writeFile(keep + QStringLiteral("/mouse-%1.events").arg(run),
                  events.open(QIODevice::ReadOnly) ? events.readAll() : QByteArray());
    }
    ProgramUnderTest::writeFile(keep + QStringLiteral("/relay.out"), mRelay.events().raw());
    ProgramUnderTest::writeFile(keep + QStringLiteral("/server.out"), mServer.events().raw());
    return programLog;
}

void tst_SystemScenario::cleanupTestCase()
{
    if (mRoot.isValid())
        keepLogs();
    if (!mFigures.isEmpty())
        qInfo().noquote() << "Figures:\n  " + mFigures.join(QStringLiteral("\n  "));
    mTarget.reset();
    if (mProgram)
        mProgram->kill();
    mRelay.stop();
    mServer.stop();
    mDesktop.stop();
}

void tst_SystemScenario::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    mFailed = true;
    // The program's log goes with the failure, with what the peers saw.
    auto tail = [](const QByteArray &text, int lines) {
        QList<QByteArray> all = text.split('\n');
        return all.mid(qMax(0, all.size() - lines)).join('\n');
    };
    const QByteArray programLog = keepLogs();
    const QString keep = logDir();
    qInfo().noquote() << "---- velmora log (last 200 lines; all of it in" << keep << ") ----\n"
                      << tail(programLog, 200);
    // Without the probes' answers, which a waiting step repeats many times.
    QByteArray mouseLog;
    for (const QByteArray &line : (mMouseEvents ? mMouseEvents->raw() : QByteArray()).split('\n')) {
        if (!line.contains("\"event\":\"probe\""))
            mouseLog += line + '\n';
    }
    qInfo().noquote() << "---- simulated mouse (last 60 events but probes) ----\n" << tail(mouseLog, 60);
    qInfo().noquote() << "---- relay ----\n" << tail(mRelay.events().raw(), 40);
    qInfo().noquote() << "---- maker server ----\n" << tail(mServer.events().raw(), 40);
    shoot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
}

ProgramUnderTest::Setup tst_SystemScenario::setupFor(int run)
{
    ProgramUnderTest::Setup setup;
    setup.program = mProgramPath;
    setup.preload = QStringLiteral(VELMORA_MOUSE_PRELOAD);
    setup.home = run == kRunWithoutReceiver ? mHomeWithoutReceiver : mHome;
    setup.display = mDesktop.display();
    setup.mouseScript = mRoot.filePath(QStringLiteral("mouse-%1.script").arg(run));
    setup.mouseEvents = mRoot.filePath(QStringLiteral("mouse-%1.events").arg(run));
    setup.log = mLogPath;
    return setup;
}

bool tst_SystemScenario::startProgram(ProgramUnderTest *program, int run, qint64 *startupMs, QString *error)
{
    // Each run has its own mouse script: a new process starts it from its top.
    const ProgramUnderTest::Setup setup = setupFor(run);
    mRun = run;
    ProgramUnderTest::writeFile(setup.mouseScript, run == kRunWithoutReceiver ? QByteArray() : kPlug.toUtf8() + '\n');
    mMouseEvents = std::make_unique<JsonEvents>(JsonEvents::followFile(setup.mouseEvents));
    QFile log(mLogPath);
    if (log.open(QIODevice::Append))
        log.write(QStringLiteral("==== run %1 ====\n").arg(run).toUtf8());
    log.close();

    QElapsedTimer clock;
    clock.start();
    if (!program->start(setup, error))
        return false;
    const qint64 pid = program->pid();
    // Shown: a window of the program's own that the manager shows on the screen.
    const auto shown = [pid](const XDesktop::Window &w) { return w.pid == pid && w.viewable; };
    while (findClient(shown).id == 0) {
        if (!program->isRunning()) {
            *error = QStringLiteral("velmora ended before it showed a window");
            return false;
        }
        if (clock.elapsed() > kWait) {
            *error = QStringLiteral("velmora showed no window");
            return false;
        }
        QTest::qWait(10);
    }
    *startupMs = clock.elapsed();
    return true;
}

void tst_SystemScenario::mouse(const QString &lines)
{
    QFile script(setupFor(mRun).mouseScript);
    QVERIFY(script.open(QIODevice::Append));
    script.write(lines.toUtf8() + '\n');
}

QJsonObject tst_SystemScenario::probe(const QString &objectName, const QStringList &properties)
{
    const QString id = QString::number(++mProbeCount);
    mouse(QStringLiteral("probe %1 %2 %3").arg(id, objectName, properties.join(',')));
    const auto byId = JsonMatch::field(QStringLiteral("id"), id);
    QElapsedTimer clock;
    clock.start();
    while (mouseEvents().indexOf(QStringLiteral("probe"), byId) < 0 && clock.elapsed() < kWait)
        QTest::qWait(20);
    return mouseEvents().find(QStringLiteral("probe"), byId);
}

QPoint tst_SystemScenario::centre(const QJsonObject &widget) const
{
    return QPoint(widget.value("x").toInt() + widget.value("w").toInt() / 2,
                  widget.value("y").toInt() + widget.value("h").toInt() / 2);
}

void tst_SystemScenario::waitUntilSettled(const QString &objectName)
{
    auto place = [this, &objectName] {
        const QJsonObject p = probe(objectName);
        return QRect(p.value("x").toInt(), p.value("y").toInt(), p.value("w").toInt(), p.value("h").toInt());
    };
    QElapsedTimer clock;
    clock.start();
    QRect last = place();
    int still = 0;
    while (still < 3 && clock.elapsed() < kWait) {
        QTest::qWait(100);
        const QRect now = place();
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

void tst_SystemScenario::shoot(const QString &step)
{
    const QString path = velmora_test::screenshotDir() + QStringLiteral("/system-") + step + QStringLiteral(".png");
    if (!mDesktop.grabScreen().save(path))
        qWarning().noquote() << "cannot save" << path;
}

QByteArray tst_SystemScenario::runLog()
{
    QFile file(mLogPath);
    const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return log.mid(log.lastIndexOf(QStringLiteral("==== run %1 ====").arg(mRun).toUtf8()));
}

XDesktop::Window tst_SystemScenario::windowOnScreen(const QSize &size)
{
    const qint64 pid = mProgram->pid();
    return findClient(
        [&](const XDesktop::Window &w) { return w.pid == pid && w.viewable && w.frame.size() == size; });
}

void tst_SystemScenario::clickButton(const QString &windowName, const QString &buttonName)
{
    const QJsonObject window = probe(windowName);
    const QJsonObject button = probe(buttonName);
    const XDesktop::Window onScreen = windowOnScreen(QSize(window.value("w").toInt(), window.value("h").toInt()));
    QVERIFY2(onScreen.id != 0, qPrintable(windowName + QStringLiteral(" is not on the screen")));
    mDesktop.click(onScreen.frame.topLeft() + centre(button) - QPoint(window.value("x").toInt(), window.value("y").toInt()));
}

XDesktop::Window tst_SystemScenario::findClient(const std::function<bool(const XDesktop::Window &)> &match)
{
    for (const XDesktop::Window &window : mDesktop.clients()) {
        if (match(window))
            return window;
    }
    return XDesktop::Window();
}

bool tst_SystemScenario::raiseMainWindow()
{
    // The second start hands over to the running one and ends at once; no mouse of its own.
    QProcessEnvironment env = ProgramUnderTest::environment(setupFor(mRun));
    env.remove(QStringLiteral("LD_PRELOAD"));
    ChildProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(mProgramPath, QStringList());
    return again.waitForFinished(kWait) && again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0;
}

void tst_SystemScenario::chooseTranslationTarget(int row)
{
    QVERIFY(raiseMainWindow());
    QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("mRadioAppSetting")).value("visible").toBool(), kWait);
    mDesktop.click(centre(probe(QStringLiteral("mRadioAppSetting"))));
    const QString combo = QStringLiteral("mComboVoiceTranslateTarLanguage");
    QTRY_VERIFY_WITH_TIMEOUT(probe(combo).value("visible").toBool(), kWait);
    const auto current = [&] {
        return probe(combo, {QStringLiteral("currentIndex")}).value("props").toObject().value("currentIndex").toInt();
    };
    const int from = mouseEvents().size();
    const int before = current();
    mDesktop.click(centre(probe(combo)));
    // Keys go to the list once it is open.
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"),
                                                   JsonMatch::field(QStringLiteral("class"),
                                                                    QStringLiteral("QComboBoxPrivateContainer")),
                                                   from)
                                 >= 0,
                             kWait);
    for (int i = before; i != row; i += row > before ? 1 : -1)
        mDesktop.pressKey(row > before ? XK_Down : XK_Up);
    mDesktop.pressKey(XK_Return);
    QTRY_COMPARE_WITH_TIMEOUT(current(), row, kWait);
}

double tst_SystemScenario::holdKey(int key, const std::function<bool()> &until, const std::function<void()> &whileHeld)
{
    QElapsedTimer held;
    held.start();
    mouse(QStringLiteral("key %1 down").arg(key));
    // Looked at often: the moment it holds may be a figure.
    double reachedAt = -1;
    while (held.elapsed() < kWait) {
        if (until()) {
            reachedAt = double(QDateTime::currentMSecsSinceEpoch());
            break;
        }
        QTest::qWait(5);
    }
    if (reachedAt >= 0 && whileHeld)
        whileHeld();
    // Held past the click limit, so the release ends the session.
    while (held.elapsed() < kHoldMs)
        QTest::qWait(20);
    mouse(QStringLiteral("key %1 up").arg(key));
    return reachedAt;
}

// ---- steps -------------------------------------------------------------------

void tst_SystemScenario::step1_start()
{
    mProgram = std::make_unique<ProgramUnderTest>();
    qint64 startupMs = 0;
    QString error;
    QVERIFY2(startProgram(mProgram.get(), 1, &startupMs, &error), qPrintable(error));
    mFigures << QStringLiteral("first start, to its first window on the screen: %1 ms").arg(startupMs);
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("started")) >= 0, kWait);

    // A fresh home does not start the program at login, so the first start asks
    // (a modal prompt); the user submits it as it stands (box checked).
    const auto prompt = JsonMatch::field(QStringLiteral("class"), QStringLiteral("AppAutoRunDialog"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), prompt) >= 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("mSetupButtonSubmit")).value("visible").toBool(), kWait);
    shoot(QStringLiteral("1-start-prompt"));
    mDesktop.click(centre(probe(QStringLiteral("mSetupButtonSubmit"))));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("hidden"), prompt) >= 0, kWait);
    const QString autostart = mHome + QStringLiteral("/.config/autostart/VelmoraV2.desktop");
    QTRY_VERIFY(QFile::exists(autostart));
    // Started at login is the program that runs: the installed one.
    QCOMPARE(entryValue(autostart, "Exec"), AppAutoRunUtils::execValue(mProgramPath));
    const auto mainWindow = JsonMatch::field(QStringLiteral("class"), QStringLiteral("MainWindow"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), mainWindow) >= 0, kWait);

    // The server sequence: version, device models, device-open delay.
    JsonEvents &server = mServer.events();
    for (const QString &call : {QStringLiteral("version/appVersion"), QStringLiteral("deviceInfo/query"),
                                QStringLiteral("deviceOpenTime/query")})
        QTRY_VERIFY2_WITH_TIMEOUT(server.indexOf(QStringLiteral("request"), JsonMatch::pathEndsWith(call)) >= 0,
                                  qPrintable(call), kWait);

    // The receiver is opened by the model the server named (a fresh home has no
    // saved ids), after the list arrived; then authenticated and queried.
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("opened")) >= 0, kWait);
    const double listedAt =
        server.find(QStringLiteral("request"), JsonMatch::pathEndsWith(QStringLiteral("deviceInfo/query")))
            .value("t")
            .toDouble();
    QVERIFY(mouseEvents().find(QStringLiteral("opened")).value("t").toDouble() >= listedAt);
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("challenge")) >= 0, kWait);
    auto queried = [this](int msgClass, int group, int command) {
        return mouseEvents().indexOf(QStringLiteral("recv"), [=](const QJsonObject &e) {
            return e.value("class").toInt() == msgClass && e.value("group").toInt() == group
                && e.value("command").toInt() == command;
        }) >= 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(queried(1, 4, 10), kWait); // module
    QTRY_VERIFY_WITH_TIMEOUT(queried(1, 4, 11), kWait); // the mouse's flash id
    QTRY_VERIFY_WITH_TIMEOUT(queried(6, 2, 11), kWait); // the receiver's flash id
    // Ready: the sequence goes on with the registration and the application list.
    for (const QString &call : {QStringLiteral("device/register"), QStringLiteral("directui/queryAll")})
        QTRY_VERIFY2_WITH_TIMEOUT(server.indexOf(QStringLiteral("request"), JsonMatch::pathEndsWith(call)) >= 0,
                                  qPrintable(call), kWait);

    // The home page shows the receiver's mark; the mouse page's manual button
    // is no longer hidden once the module is known.
    QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("mImage24G")).value("visible").toBool(), kWait);
    QCOMPARE(probe(QStringLiteral("mImageBLE")).value("visible").toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!probe(QStringLiteral("mButtonExplain")).value("hidden").toBool(true), kWait);
    shoot(QStringLiteral("1-start"));
    mStarted = true;

    // A clean start logs nothing that looks like a fault: no warning (X errors
    // included: the start-at-login prompt closes under the pointer), and none of
    // Qt's complaints about the pictures the forms name and the tree lacks.
    QStringList complaints;
    const QByteArray log = keepLogs();
    for (const QByteArray &line : log.mid(log.lastIndexOf("==== run 1 ====")).split('\n')) {
        if (line.contains(" warning: ") || line.contains(" critical: ") || line.contains("XCB error")
            || line.contains("Could not create pixmap") || line.contains("qt.svg"))
            complaints << QString::fromUtf8(line);
    }
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));

    // Nothing that only some users need was loaded at start: no media plugins
    // (GStreamer, the sound server's), no pairing guide with its pictures.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(mProgram->pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libgstreamer-1.0", "qtmedia_pulse", "mediaservice/"})
        QVERIFY2(!mapped.contains(library), library);
    QCOMPARE(probe(QStringLiteral("BLEConnentionGuidanceDialog")).value("found").toBool(true), false);

    // Idle: the mouse connected and authenticated, nothing to do.
    const double before = mProgram->cpuSeconds();
    QTest::qWait(10000);
    const double after = mProgram->cpuSeconds();
    mFigures << QStringLiteral("idle CPU over 10 s: %1 s (%2 %)")
                    .arg(after - before, 0, 'f', 2)
                    .arg((after - before) * 10.0, 0, 'f', 1);
    mFigures << QStringLiteral("resident memory: %1 MiB").arg(double(mProgram->residentKiB()) / 1024.0, 0, 'f', 1);
}

void tst_SystemScenario::step2_dictation()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    QString error;
    mTarget = std::make_unique<velmora_x11::TypingTarget>();
    QVERIFY2(mTarget->start(QStringLiteral(VELMORA_TYPING_TARGET), {}, mDesktop.display(), &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(mDesktop.activeWindow().name, QStringLiteral("typing target"), kWait);
    QCOMPARE(targetText(), QString());

    JsonEvents &relay = mRelay.events();
    const int shownFrom = mouseEvents().size();
    // Exactly the final text: the partial's "word" was corrected in place.
    const double typedAt =
        holdKey(6, [&] { return targetText() == kDictated; }, [this] { shoot(QStringLiteral("2-dictation")); });
    QCOMPARE(targetText(), kDictated);
    QVERIFY(typedAt >= 0);
    const double finalSentAt =
        relay.find(QStringLiteral("sent"), JsonMatch::field(QStringLiteral("kind"), QStringLiteral("final")))
            .value("t")
            .toDouble();
    QVERIFY(finalSentAt > 0);
    mFigures << QStringLiteral("relay's final text to its last character in the target: %1 ms (dictation)")
                    .arg(qMax(0.0, typedAt - finalSentAt), 0, 'f', 0);
    // The fixed popup (no caret position on X11) showed the session.
    const auto fixedPopup = JsonMatch::field(QStringLiteral("class"), QStringLiteral("NoFocusFollowDialog"));
    QVERIFY(mouseEvents().indexOf(QStringLiteral("shown"), fixedPopup, shownFrom) >= 0);

    // The end of the session: the text record, then the popup hides.
    const int shownAt = mouseEvents().indexOf(QStringLiteral("shown"), fixedPopup, shownFrom);
    QTRY_VERIFY_WITH_TIMEOUT(relay.indexOf(QStringLiteral("audio-end")) >= 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(mServer.events().indexOf(QStringLiteral("request"), [](const QJsonObject &e) {
        return e.value("path").toString().endsWith(QStringLiteral("textrecord/upload"))
            && e.value("body").toObject().value("src").toString() == kDictated
            && e.value("body").toObject().value("type").toInt() == 3;
    }) >= 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("hidden"), fixedPopup, shownAt) >= 0, kWait);
    QCOMPARE(targetText(), kDictated);
}

void tst_SystemScenario::step3_voiceTranslation()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");
    QVERIFY(mTarget);

    // The user picks English as the voice-translation target in the main window.
    chooseTranslationTarget(kEnglishRow);
    if (QTest::currentTestFailed())
        return;

    // Back to the other application.
    const XDesktop::Window target =
        findClient([](const XDesktop::Window &w) { return w.name == QStringLiteral("typing target"); });
    QVERIFY(target.id != 0);
    mDesktop.click(target.frame.center());
    QTRY_COMPARE_WITH_TIMEOUT(mDesktop.activeWindow().name, QStringLiteral("typing target"), kWait);
    const QString before = targetText();

    // The popup has the recognised text translated by the server while the
    // key is held; the translation is typed once the session ends.
    const auto translated = [](const QJsonObject &e) {
        const QJsonObject query = e.value("query").toObject();
        return query.value("q").toString() == kSpokenForTranslation && query.value("from").toString() == "zh"
            && query.value("to").toString() == "en";
    };
    QVERIFY(holdKey(6, [&] { return mServer.events().indexOf(QStringLiteral("request"), translated) >= 0; },
                    [this] {
                        // The popup grows with the translation it shows.
                        waitUntilSettled(QStringLiteral("NoFocusFollowDialog"));
                        shoot(QStringLiteral("3-translation-spoken"));
                    })
            >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(targetText(), before + kTranslation, kWait);
    shoot(QStringLiteral("3-translation"));
    // Every translation is recorded on the server.
    QTRY_VERIFY_WITH_TIMEOUT(mServer.events().indexOf(QStringLiteral("request"), [](const QJsonObject &e) {
        const QJsonObject body = e.value("body").toObject();
        return e.value("path").toString().endsWith(QStringLiteral("textrecord/upload")) && body.value("type").toInt() == 1
            && body.value("src").toString() == kSpokenForTranslation && body.value("dst").toString() == kTranslation;
    }) >= 0, kWait);
}

void tst_SystemScenario::step4_voiceCommandShowsDesktop()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    QVERIFY(!mDesktop.showingDesktop());
    JsonEvents &relay = mRelay.events();
    const auto session3Final = [](const QJsonObject &e) {
        return e.value("session").toInt() == 3 && e.value("kind").toString() == QStringLiteral("final");
    };
    QVERIFY(holdKey(5, [&] { return relay.indexOf(QStringLiteral("sent"), session3Final) >= 0; },
                    [this] { shoot(QStringLiteral("4-command-spoken")); })
            >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(mDesktop.showingDesktop(), kWait);
    shoot(QStringLiteral("4-desktop"));
    // The user comes back from the desktop.
    mDesktop.setShowingDesktop(false);
    QTRY_VERIFY_WITH_TIMEOUT(!mDesktop.showingDesktop(), kWait);
}

void tst_SystemScenario::step5_lowBattery()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    const int from = mouseEvents().size();
    mouse(QStringLiteral("battery 3900\ncharger off\nlowbat 1"));
    const auto lowbat = JsonMatch::field(QStringLiteral("class"), QStringLiteral("LowbatDialog"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), lowbat, from) >= 0, kWait);
    waitUntilSettled(QStringLiteral("LowbatDialog"));
    shoot(QStringLiteral("5-lowbat"));
}

void tst_SystemScenario::step6_unplugAndReplug()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    // The program hears of the plug and the unplug from udev (the preloaded
    // library serves its monitor), not from listing the receivers on a clock.
    QVERIFY(keepLogs().contains("hot-plug: watching the kernel's hidraw events"));
    const auto toast = JsonMatch::field(QStringLiteral("class"), QStringLiteral("USBChangeMessageDialog"));
    const auto udevEvent = [](const char *action) { return JsonMatch::field(QStringLiteral("action"), action); };
    int from = mouseEvents().size();
    mouse(QStringLiteral("unplug"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), toast, from) >= 0, kWait);
    const int removed = mouseEvents().indexOf(QStringLiteral("udev"), udevEvent("remove"), from);
    QVERIFY(removed >= 0 && removed < mouseEvents().indexOf(QStringLiteral("shown"), toast, from));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("closed"), {}, from) >= 0, kWait);
    waitUntilSettled(QStringLiteral("USBChangeMessageDialog"));
    shoot(QStringLiteral("6-unplugged"));

    from = mouseEvents().size();
    mouse(kPlug + QStringLiteral("\nwait authenticated"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), toast, from) >= 0, kWait);
    const int added = mouseEvents().indexOf(QStringLiteral("udev"), udevEvent("add"), from);
    QVERIFY(added >= 0 && added < mouseEvents().indexOf(QStringLiteral("shown"), toast, from));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("opened"), {}, from) >= 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("wait"), {}, from) >= 0, kWait);
    QVERIFY(mouseEvents().find(QStringLiteral("wait"), {}, from).value("reached").toBool());
    waitUntilSettled(QStringLiteral("USBChangeMessageDialog"));
    shoot(QStringLiteral("6-replugged"));
}

void tst_SystemScenario::step7_quitAndStartAgain()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    QVERIFY(raiseMainWindow());
    QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("mButtonClose")).value("visible").toBool(), kWait);
    mDesktop.click(centre(probe(QStringLiteral("mButtonClose"))));
    // The close button ends the program promptly.
    QVERIFY2(mProgram->waitForExit(kQuitLimitMs), "velmora still runs 5 s after its close button");
    QCOMPARE(mProgram->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mProgram->exitCode(), 0);
    shoot(QStringLiteral("7-quit"));

    // A second start works: the window shows, the mouse is opened and authenticated again.
    mProgram = std::make_unique<ProgramUnderTest>();
    qint64 startupMs = 0;
    QString error;
    QVERIFY2(startProgram(mProgram.get(), 2, &startupMs, &error), qPrintable(error));
    mFigures << QStringLiteral("second start, to the main window on the screen: %1 ms").arg(startupMs);
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("challenge")) >= 0, kWait);
    shoot(QStringLiteral("7-started-again"));

    QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("mButtonClose")).value("visible").toBool(), kWait);
    mDesktop.click(centre(probe(QStringLiteral("mButtonClose"))));
    QVERIFY2(mProgram->waitForExit(kWait), "the second run did not end at its close button");
    QCOMPARE(mProgram->exitCode(), 0);
}

void tst_SystemScenario::step8_terminationSignalEndsCleanly()
{
    if (!earlierStepsPassed())
        QSKIP("an earlier step did not pass");

    mProgram = std::make_unique<ProgramUnderTest>();
    qint64 startupMs = 0;
    QString error;
    QVERIFY2(startProgram(mProgram.get(), 3, &startupMs, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("challenge")) >= 0, kWait);

    // The user changes a setting (the voice translation's target, one row up)...
    const QString preferences = ProgramUnderTest::dataFolder(mHome) + QStringLiteral("/preferences.ini");
    const QString targetKey = QStringLiteral("config/voiceTranslateTargetLanguage");
    QCOMPARE(QSettings(preferences, QSettings::IniFormat).value(targetKey).toInt(), kEnglishRow);
    chooseTranslationTarget(kEnglishRow - 1);
    if (QTest::currentTestFailed())
        return;

    // ...and logs out at once: the session ends the program with SIGTERM.
    QCOMPARE(::kill(pid_t(mProgram->pid()), SIGTERM), 0);
    QVERIFY2(mProgram->waitForExit(kQuitLimitMs), "velmora still runs 5 s after SIGTERM");
    QCOMPARE(mProgram->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mProgram->exitCode(), 0);

    QCOMPARE(QSettings(preferences, QSettings::IniFormat).value(targetKey).toInt(), kEnglishRow - 1);
    // The program's shutdown ran: the receiver was closed before the end.
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("exit")) >= 0, kWait);
    const QJsonObject exit = mouseEvents().find(QStringLiteral("exit"));
    QCOMPARE(exit.value("openHandles").toInt(), 0);
    // ...and every thread of the program's own ended with the application
    // object, before the process destroys the static objects they use. An
    // unnamed QThread shows as "QThread"; the X11 typing thread is not
    // started in this run.
    const QStringList ownThreads{"QThread", "hid-read", "hot-plug", "text-to-speech", "mDeviceControll"};
    for (const QJsonValue &thread : exit.value("threads").toArray())
        QVERIFY2(!ownThreads.contains(thread.toString()), qPrintable(thread.toString() + " still runs"));
    QVERIFY(keepLogs().contains("quitting on signal 15"));
}

void tst_SystemScenario::firstStartWithoutReceiver()
{
    mProgram = std::make_unique<ProgramUnderTest>();
    qint64 startupMs = 0;
    QString error;
    QVERIFY2(startProgram(mProgram.get(), kRunWithoutReceiver, &startupMs, &error), qPrintable(error));
    const auto prompt = JsonMatch::field(QStringLiteral("class"), QStringLiteral("AppAutoRunDialog"));
    const auto guide = JsonMatch::field(QStringLiteral("class"), QStringLiteral("BLEConnentionGuidanceDialog"));
    QTRY_VERIFY_WITH_TIMEOUT(mouseEvents().indexOf(QStringLiteral("shown"), prompt) >= 0, kWait);

    // No mouse is found while the start-at-login prompt is up: the pairing guide
    // is asked for (it logs the system's Bluetooth state first), and waits
    // rather than cover the prompt, which blocks it.
    QTRY_VERIFY_WITH_TIMEOUT(runLog().contains("DeviceManager->isConnected():"), kWait);
    QCOMPARE(mouseEvents().indexOf(QStringLiteral("shown"), guide), -1);
    QCOMPARE(windowOnScreen(kGuideQuestionSize).id, 0ul);
    shoot(QStringLiteral("first-start-prompt"));

    // The user answers the prompt with a click on its button...
    clickButton(QStringLiteral("AppAutoRunDialog"), QStringLiteral("mSetupButtonSubmit"));
    QTRY_VERIFY_WITH_TIMEOUT(runLog().contains("start-at-login prompt answered: 1"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mHomeWithoutReceiver + QStringLiteral("/.config/autostart/VelmoraV2.desktop")),
                             kWait);

    // ...and then meets the guide's first page, which answers its clicks too.
    QTRY_VERIFY_WITH_TIMEOUT(windowOnScreen(kGuideQuestionSize).id != 0, kWait);
    const int shownAt = mouseEvents().indexOf(QStringLiteral("shown"), guide);
    QVERIFY(shownAt >= 0);
    QVERIFY(probe(QStringLiteral("RegisterNewDevice")).value("visible").toBool());
    shoot(QStringLiteral("first-start-guide"));
    clickButton(QStringLiteral("BLEConnentionGuidanceDialog"), QStringLiteral("mButtonRegisterNewDeviceCancel"));
    QTRY_COMPARE_WITH_TIMEOUT(windowOnScreen(kGuideQuestionSize).id, 0ul, kWait);
    QVERIFY(mouseEvents().indexOf(QStringLiteral("hidden"), guide, shownAt) >= 0);
    shoot(QStringLiteral("first-start-guide-cancelled"));

    QCOMPARE(::kill(pid_t(mProgram->pid()), SIGTERM), 0);
    QVERIFY2(mProgram->waitForExit(kQuitLimitMs), "velmora still runs 5 s after SIGTERM");
    QCOMPARE(mProgram->exitCode(), 0);
}

VELMORA_TEST(tst_SystemScenario)
#include "tst_SystemScenario.moc"
