#include "VelmoraTest.h"

#include "LogCapture.h"

#include "app/SingleApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<QProcess> startHelper(const QStringList &args,
                                      const QByteArray &mode = QByteArray())
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!mode.isEmpty())
        env.insert("VELMORA_HELPER_MODE", QString::fromLatin1(mode));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(VELMORA_APP_HELPER, args);
    return process;
}

// Collects the child's output until it holds `line`.
bool waitForLine(QProcess *process, QByteArray *seen, const QByteArray &line)
{
    QDeadlineTimer deadline(20000);
    while (!seen->contains(line) && !deadline.hasExpired()) {
        process->waitForReadyRead(100);
        seen->append(process->readAllStandardOutput());
        if (process->state() == QProcess::NotRunning) {
            seen->append(process->readAllStandardOutput());
            break;
        }
    }
    return seen->contains(line);
}

// Runs the test without XDG_RUNTIME_DIR and with its own temporary folder; puts
// both back when it goes.
struct NoRuntimeDir {
    QTemporaryDir tmp;
    QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    QByteArray tmpDir = qgetenv("TMPDIR");
    NoRuntimeDir()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    ~NoRuntimeDir()
    {
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
        if (tmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpDir);
    }
    QString folder() const { return tmp.filePath(QStringLiteral("Velmora-%1").arg(::getuid())); }
};

void stopHelper(QProcess *process)
{
    process->kill();
    process->waitForFinished(20000);
}

} // namespace

class tst_SingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QLocalServer::removeServer(SingleApplication::serverName());
    }

    void socketIsPerUser()
    {
        const QString runtimeDir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        QVERIFY(!runtimeDir.isEmpty());
        QCOMPARE(SingleApplication::serverName(), runtimeDir + "/Velmora");
    }

    // Without a runtime folder the socket lives in a folder only we may enter;
    // a folder someone else put in its place is not used.
    void privateFolderWithoutRuntimeDir_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("inTemp");
        QTest::newRow("nothing there yet") << "" << true;
        QTest::newRow("our folder, open to others") << "open" << true;
        QTest::newRow("a link in its place") << "link" << false;
        QTest::newRow("a file in its place") << "file" << false;
        QTest::newRow("another user's folder") << "foreign" << false;
    }

    void privateFolderWithoutRuntimeDir()
    {
        QFETCH(QString, planted);
        QFETCH(bool, inTemp);
        NoRuntimeDir env;
        QVERIFY(env.tmp.isValid());
        const QByteArray folder = QFile::encodeName(env.folder());
        if (planted == "open") {
            QVERIFY(::mkdir(folder.constData(), 0777) == 0 && ::chmod(folder.constData(), 0777) == 0);
        } else if (planted == "link") {
            QVERIFY(QDir(env.tmp.path()).mkdir("elsewhere"));
            QVERIFY(QFile::link(env.tmp.filePath("elsewhere"), env.folder()));
        } else if (planted == "file") {
            QFile file(env.folder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (planted == "foreign") {
            if (::getuid() != 0)
                QSKIP("needs root to hand the folder to another user");
            QVERIFY(::mkdir(folder.constData(), 0700) == 0 && ::chown(folder.constData(), 65534, 65534) == 0);
        }

        const QString name = SingleApplication::serverName();
        const QString expectedFolder = inTemp ? env.folder() : QDir::home().filePath(".velmora-runtime");
        QCOMPARE(name, expectedFolder + "/Velmora");
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(expectedFolder).constData(), &st) == 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }

    // XDG_RUNTIME_DIR only when it is our own folder and others cannot write to it;
    // otherwise the private folder used without it.
    void runtimeDirMustBePrivate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << "folder" << 0700 << true;
        QTest::newRow("readable by others") << "folder" << 0755 << true;
        QTest::newRow("writable by the group") << "folder" << 0770 << false;
        QTest::newRow("world-writable") << "folder" << 0777 << false;
        QTest::newRow("world-writable and sticky") << "folder" << 01777 << false;
        QTest::newRow("another user's") << "foreign" << 0700 << false;
        QTest::newRow("a file") << "file" << 0600 << false;
    }

    void runtimeDirMustBePrivate()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(bool, used);
        NoRuntimeDir env;
        QVERIFY(env.tmp.isValid());
        const QString runtimeDir = env.tmp.filePath("runtime");
        const QByteArray native = QFile::encodeName(runtimeDir);
        if (kind == "file") {
            QFile file(runtimeDir);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(::mkdir(native.constData(), 0700) == 0);
        }
        QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
        if (kind == "foreign") {
            if (::getuid() != 0)
                QSKIP("needs root to hand the folder to another user");
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        }
        qputenv("XDG_RUNTIME_DIR", native);

        LogCapture log;
        QCOMPARE(SingleApplication::serverName(), (used ? runtimeDir : env.folder()) + "/Velmora");
        QCOMPARE(log.count("XDG_RUNTIME_DIR is not a private folder"), used || kind == "file" ? 0 : 1);
    }

    void guardWorksWithoutRuntimeDir()
    {
        NoRuntimeDir env;
        auto first = startHelper({});
        QByteArray firstOut;
        QVERIFY(waitForLine(first.get(), &firstOut, "listening"));
        QVERIFY(QFileInfo::exists(env.folder() + "/Velmora"));
        auto second = startHelper({"x"});
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardOutput().contains("listening"));
        QVERIFY(waitForLine(first.get(), &firstOut, "raised"));
        stopHelper(first.get());
    }

    // A second start hands its last argument to the running instance and ends with 0.
    void handsOverLastArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("two arguments") << QStringList{"a", "b"} << QByteArray("b");
        QTest::newRow("no argument") << QStringList{} << QByteArray();
        QTest::newRow("empty last argument") << QStringList{"a", ""} << QByteArray();
        QTest::newRow("path with blanks") << QStringList{"/tmp/my file.txt"} << QByteArray("/tmp/my file.txt");
    }

    void handsOverLastArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, received);
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(SingleApplication::serverName()));

        auto helper = startHelper(args);
        QVERIFY(server.waitForNewConnection(20000));
        QLocalSocket *socket = server.nextPendingConnection();
        QVERIFY(socket);
        QByteArray bytes;
        while (socket->state() == QLocalSocket::ConnectedState) {
            socket->waitForReadyRead(100);
            bytes += socket->readAll();
        }
        bytes += socket->readAll();
        QVERIFY(helper->waitForFinished(20000));
        QCOMPARE(helper->exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper->exitCode(), 0);
        QCOMPARE(bytes, received);
        QVERIFY(!helper->readAllStandardOutput().contains("listening"));
    }

    void secondStartRaisesRunningInstance()
    {
        auto first = startHelper({});
        QByteArray firstOut;
        QVERIFY(waitForLine(first.get(), &firstOut, "listening"));
        QVERIFY(!firstOut.contains("raised"));
        // Only our own user may connect to the running instance.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(SingleApplication::serverName()).permissions() & others, QFileDevice::Permissions());

        auto second = startHelper({"--open", "x"});
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardOutput().contains("listening"));
        QVERIFY(waitForLine(first.get(), &firstOut, "raised"));
        stopHelper(first.get());
    }

    // An instance killed without closing its server leaves the socket file behind; the
    // next start takes the name over and serves later starts.
    void staleSocketIsTakenOver()
    {
        auto killed = startHelper({});
        QByteArray out;
        QVERIFY(waitForLine(killed.get(), &out, "listening"));
        stopHelper(killed.get()); // SIGKILL: no clean-up
        QVERIFY(QFile::exists(SingleApplication::serverName()));

        auto next = startHelper({});
        QByteArray nextOut;
        QVERIFY(waitForLine(next.get(), &nextOut, "listening"));

        auto later = startHelper({"y"});
        QVERIFY(later->waitForFinished(20000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(next.get(), &nextOut, "raised"));
        stopHelper(next.get());
    }

    // A socket planted under our name by another user gets neither our argument nor
    // the say over whether we start.
    void socketOfAnotherUserIsNotUsed()
    {
        if (::getuid() != 0)
            QSKIP("needs root to hand the socket file to another user");
        QLocalServer planted;
        QVERIFY(planted.listen(SingleApplication::serverName()));
        QVERIFY(::chown(QFile::encodeName(SingleApplication::serverName()).constData(), 65534, 65534) == 0);

        auto helper = startHelper({"secret"});
        QByteArray out;
        QVERIFY(waitForLine(helper.get(), &out, "listening"));
        QVERIFY(!planted.hasPendingConnections());
        QCOMPARE(QFileInfo(SingleApplication::serverName()).ownerId(), 65534u);
        stopHelper(helper.get());
    }

    void runningTimersStopWhenTheApplicationQuits()
    {
        auto helper = startHelper({}, "timer");
        QByteArray out;
        QVERIFY(waitForLine(helper.get(), &out, "active="));
        QVERIFY(helper->waitForFinished(20000));
        QCOMPARE(helper->exitCode(), 0);
        QVERIFY2(out.contains("active=0"), out.constData());
    }
};

VELMORA_TEST(tst_SingleApplication)
#include "tst_SingleApplication.moc"
