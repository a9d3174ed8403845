#include "VelmoraTest.h"
#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "ProcessMemory.h"
#include "Screenshots.h"
#include "desktop/UrlCatcher.h"
#include "http/FakeHttpServer.h"

#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "dialogs/AppAutoRunDialog.h"
#include "dialogs/UpdateDialog.h"
#include "dialogs/UpdatePresenter.h"
#include "platform/AppAutoRunUtils.h"
#include "server/HttpManager.h"

#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

const QString kDownloadPath = QStringLiteral("/DravikVelmoraV2Mac/version/appDownload");

VersionInfo version(const QString &number, const QString &description = QStringLiteral("修复问题#提升速度"))
{
    VersionInfo info;
    info.version = number;
    info.description = description;
    return info;
}

// A fake server on a thread of its own: it keeps sending while the window's
// thread is busy.
class ServerThread
{
public:
    ServerThread(const QString &path, const FakeHttpServer::Route &route)
        : mServer(new FakeHttpServer)
    {
        mServer->setRoute(path, route);
        mServer->moveToThread(&mThread);
        mThread.start();
        QMetaObject::invokeMethod(
            mServer, [this] { mBaseUrl = mServer->listen() ? mServer->baseUrl() : QString(); },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(mServer, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }

    // Empty when it could not listen.
    QString baseUrl() const { return mBaseUrl; }
    int openConnections() const
    {
        int open = 0;
        QMetaObject::invokeMethod(mServer, [this, &open] { open = mServer->openConnections(); },
                                  Qt::BlockingQueuedConnection);
        return open;
    }

private:
    QThread mThread;
    FakeHttpServer *mServer;
    QString mBaseUrl;
};

} // namespace

// A file manager on the test's own session bus: notes what it was asked to show.
class TestFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// The update dialog: pages by version, the notes as plain text, the download
// from the fake server with its checks, and what a checked download does on
// Linux (shown in the file manager, never opened; the program runs on).
class tst_UpdateDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mBusDir;
    QProcess mBus;
    QString mBusAddress;
    FakeHttpServer *mServer = nullptr;
    TestFileManager mFileManager;
    // What the program would hand to the desktop's default handler.
    std::unique_ptr<UrlCatcher> mOpened;

    template <typename T>
    static T *child(QObject *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }

    static int page(UpdateDialog &dialog) { return child<QStackedWidget>(&dialog, "stackedWidget")->currentIndex(); }
    static QString notes(UpdateDialog &dialog)
    {
        return child<QTextBrowser>(&dialog, "mUpdateTextDescription")->toPlainText();
    }

    bool startBus()
    {
        if (!mBusDir.isValid())
            return false;
        const QString config = mBusDir.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // A bus of its own with no service files: nothing on this machine is
        // activated by the test's calls.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(mBusDir.path())
                       .toUtf8());
        file.close();
        mBus.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                    QStringLiteral("--nofork")});
        if (!mBus.waitForStarted(10000))
            return false;
        while (!mBus.canReadLine()) {
            if (!mBus.waitForReadyRead(10000))
                return false;
        }
        mBusAddress = QString::fromUtf8(mBus.readLine()).trimmed();
        return !mBusAddress.isEmpty();
    }

    QDBusConnection fileManagerBus() { return QDBusConnection::connectToBus(mBusAddress, "fileManager"); }

    void serve(const QByteArray &body, FakeHttpServer::Mode mode = FakeHttpServer::Mode::Normal, int status = 200)
    {
        FakeHttpServer::Route route;
        route.status = status;
        route.body = body;
        route.contentType = "application/octet-stream";
        route.mode = mode;
        route.pieces = 8;
        route.intervalMs = 10;
        mServer->setRoute(kDownloadPath, route);
    }

    // The dialog as the main window shows it after a newer version was announced.
    void offerUpdate(UpdateDialog &dialog)
    {
        dialog.onVersion(version("2.9.0.0"));
        dialog.show();
        QCOMPARE(page(dialog), 1);
    }

private slots:
    void initTestCase()
    {
        // Before anything in this process opens the session bus.
        if (startBus())
            qputenv("DBUS_SESSION_BUS_ADDRESS", mBusAddress.toUtf8());
        else
            qWarning("dbus-daemon could not be started; the file manager cases will skip");

        mServer = new FakeHttpServer(this);
        QVERIFY(mServer->listen());
        ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, mServer->baseUrl());
        mFileManager.setObjectName("fileManager");
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus("fileManager");
        mBus.terminate();
        mBus.waitForFinished(5000);
        ServiceConfig::getInstance().reload();
    }

    void init()
    {
        mOpened = std::make_unique<UrlCatcher>(QStringList{"file", "http"});
        mFileManager.shown.clear();
        mServer->clearRequests();
        QFile::remove(UpdatePresenter::installerPath());
    }

    void cleanup()
    {
        mOpened.reset();
        if (!mBusAddress.isEmpty()) {
            fileManagerBus().unregisterService("org.freedesktop.FileManager1");
            fileManagerBus().unregisterObject("/org/freedesktop/FileManager1");
        }
    }

    void versions_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("lines");
        const QString h = QStringLiteral("发现新版本:");
        QTest::newRow("equal") << "2.8.1.0" << "a#b" << 0 << QStringList{""};
        QTest::newRow("one character off") << "2.8.1.1" << "修复问题#提升速度" << 1
                                           << QStringList{h + "2.8.1.1", "修复问题", "提升速度"};
        QTest::newRow("shorter") << "2.8.1" << "a" << 1 << QStringList{h + "2.8.1", "a"};
        QTest::newRow("trailing blank") << "2.8.1.0 " << "a" << 1 << QStringList{h + "2.8.1.0 ", "a"};
        QTest::newRow("empty description") << "2.9.0.0" << "" << 1 << QStringList{h + "2.9.0.0", ""};
        QTest::newRow("two separators") << "2.9.0.0" << "a##b" << 1 << QStringList{h + "2.9.0.0", "a", "", "b"};
        QTest::newRow("trailing separator") << "2.9.0.0" << "a#" << 1 << QStringList{h + "2.9.0.0", "a", ""};
        const QString huge(100000, QLatin1Char('9'));
        QTest::newRow("100,000-character version") << huge << "a" << 1 << QStringList{h + huge, "a"};
    }

    void versions()
    {
        QFETCH(QString, number);
        QFETCH(QString, description);
        QFETCH(int, page);
        QFETCH(QStringList, lines);

        UpdateDialog dialog;
        // Opened before any answer it shows the neutral checking page, never the download.
        QCOMPARE(this->page(dialog), int(UpdatePresenter::CheckPage));
        QCOMPARE(child<QLabel>(&dialog, "mTextChecking")->text(), QStringLiteral("正在检查更新..."));
        QVERIFY(child<QPushButton>(&dialog, "mButtonRetry")->isHidden());
        // Checked whatever the logging rules say.
        DebugLinesOn debugOn;
        LogCapture log;
        dialog.onVersion(version(number, description));
        QCOMPARE(this->page(dialog), page);
        // The server's version reaches the log as an excerpt with its length.
        QVERIFY(log.longestLine() < TextUtils::kLogExcerptBytes + 100);
        QCOMPARE(log.count(QStringLiteral("(%1 bytes)").arg(number.toUtf8().size())), 1);
        QVERIFY(dialog.isHidden());
        QCOMPARE(notes(dialog).split('\n'), lines);
        QCOMPARE(child<QLabel>(&dialog, "mTextNewestVersion")->text(),
                 page == 0 ? QStringLiteral("版本号：2.8.1.0") : QString());
    }

    void versionNotes_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("notes");
        QTest::newRow("two notes") << "修复问题#新增功能" << "发现新版本:2.9.0.0\r\n修复问题\r\n新增功能";
        QTest::newRow("no description") << "" << "发现新版本:2.9.0.0\r\n";
        QTest::newRow("two # in a row") << "a##b" << "发现新版本:2.9.0.0\r\na\r\n\r\nb";
    }

    void versionNotes()
    {
        QFETCH(QString, description);
        QFETCH(QString, notes);
        VersionInfo info;
        info.version = "2.9.0.0";
        info.description = description;
        QCOMPARE(UpdatePresenter::versionNotes(info), notes);
    }

    // Release notes come from the server and are never read as markup, whether
    // the presenter or the main window hands them over.
    void notesAreShownLiterally_data()
    {
        QTest::addColumn<bool>("fromMainWindow");
        QTest::newRow("from the version answer") << false;
        QTest::newRow("from the main window") << true;
    }

    void notesAreShownLiterally()
    {
        QFETCH(bool, fromMainWindow);
        const QString markup = QStringLiteral("<b>粗体</b>#<a href=\"http://example.com/\">链接</a>#<img src=\"file:///etc/hostname\">");
        UpdateDialog dialog;
        if (fromMainWindow)
            dialog.setDiscoverNewestVersionInfo(markup);
        else
            dialog.onVersion(version("2.9.0.0", markup));
        const QString expected = fromMainWindow ? markup
                                                : QStringLiteral("发现新版本:2.9.0.0\n") + QString(markup).replace('#', '\n');
        QCOMPARE(notes(dialog), expected);
        QVERIFY(!child<QTextBrowser>(&dialog, "mUpdateTextDescription")->toHtml().contains("<a href"));
    }

    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name"); // of the screenshot
        QTest::newRow("0 up to date") << 0 << "0";
        QTest::newRow("1 new version") << 1 << "1";
        QTest::newRow("2 download") << 2 << "2";
        QTest::newRow("3 checking") << 3 << "checking";
        QTest::newRow("3 check failed") << 3 << "failed";
    }

    void pages()
    {
        QFETCH(int, page);
        QFETCH(QString, name);
        UpdateDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        if (page == 0)
            dialog.onVersion(version("2.8.1.0"));
        else if (page == 1)
            dialog.onVersion(version("2.9.0.0", QStringLiteral("新增语音翻译#修复蓝牙连接问题#提升识别速度")));
        else if (page == 2) {
            dialog.setStackedWidgetCurrentIndex(2);
            dialog.setProgressBarMaximum(100);
            dialog.setProgressBarValue(40);
        } else {
            dialog.onVersionCheckStarted();
            if (name == "failed")
                dialog.onVersionCheckFailed();
        }
        dialog.show();
        QCOMPARE(this->page(dialog), page);
        QCOMPARE(dialog.size(), QSize(504, 360));
        QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->geometry(), QRect(0, 54, 504, 306));
        QCOMPARE(child<QLabel>(&dialog, "label_2")->geometry(), QRect(0, 0, 504, 54));
        auto *close = child<QPushButton>(&dialog, "Close");
        QCOMPARE(close->geometry(), QRect(450, 7, 42, 42));
        // The close button lies above the title picture and takes its clicks.
        QCOMPARE(dialog.childAt(close->geometry().center()), close);
        const char *buttons[] = {"mButtonOk", "mButtonUpdate", "mButtonCancel", "mButtonRetry"};
        const QRect rects[] = {{0, 264, 504, 42}, {0, 264, 252, 42}, {0, 264, 504, 42}, {0, 264, 504, 42}};
        QCOMPARE(child<QPushButton>(&dialog, buttons[page])->geometry(), rects[page]);
        if (page == 2)
            QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->geometry(), QRect(42, 210, 420, 6));
        if (page == 3) {
            QCOMPARE(child<QLabel>(&dialog, "mTextChecking")->geometry(), QRect(0, 220, 504, 30));
            QCOMPARE(child<QPushButton>(&dialog, "mButtonRetry")->isVisible(), name == "failed");
        }
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("update-%1").arg(name)));

        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(dialog.isHidden());
    }

    // The user's check: the checking page until the answer; a failure (no
    // server, a time-out) offers a retry, which asks again and waits again.
    void checkFailsThenRetries()
    {
        UpdateDialog dialog;
        QSignalSpy retries(&dialog, &UpdateDialog::signalCheckVersion);
        auto *text = child<QLabel>(&dialog, "mTextChecking");
        auto *retry = child<QPushButton>(&dialog, "mButtonRetry");
        dialog.onVersionCheckStarted();
        dialog.show();
        QCOMPARE(page(dialog), int(UpdatePresenter::CheckPage));
        QCOMPARE(text->text(), QStringLiteral("正在检查更新..."));
        QVERIFY(!retry->isVisible());

        dialog.onVersionCheckFailed();
        QCOMPARE(page(dialog), int(UpdatePresenter::CheckPage));
        QCOMPARE(text->text(), QStringLiteral("检查更新失败，请稍后重试"));
        QVERIFY(retry->isVisible());

        retry->click();
        QCOMPARE(retries.count(), 1);
        QCOMPARE(text->text(), QStringLiteral("正在检查更新..."));
        QVERIFY(!retry->isVisible());
        dialog.onVersion(version("2.8.1.0"));
        QCOMPARE(page(dialog), 0);

        // A failure nobody waits for (the answer came first) changes nothing.
        dialog.onVersionCheckFailed();
        QCOMPARE(page(dialog), 0);
        // Nor does a request for the download page without a download.
        dialog.showPage(2);
        QCOMPARE(page(dialog), 0);
        dialog.showPage(1);
        QCOMPARE(page(dialog), 1);
    }

    // While a download runs, a version answer (the periodic check, another
    // "check for updates") only keeps its record, and "update now" starts no
    // second download; the record's page follows when the download ends.
    void versionAnswerDuringADownload()
    {
        serve(QByteArray(), FakeHttpServer::Mode::Silent);
        UpdateDialog dialog;
        offerUpdate(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QTRY_COMPARE_WITH_TIMEOUT(mServer->requests(kDownloadPath).size(), 1, 20000);

        dialog.onVersionCheckStarted();
        dialog.onVersion(version("3.0.0.0", "新的说明"));
        dialog.onVersionCheckFailed();
        dialog.showPage(1);
        QCOMPARE(page(dialog), 2);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QTest::qWait(300);
        QCOMPARE(mServer->requests(kDownloadPath).size(), 1);
        QCOMPARE(page(dialog), 2);

        child<QPushButton>(&dialog, "mButtonCancel")->click();
        QCOMPARE(page(dialog), 1);
        QCOMPARE(notes(dialog).split('\n').first(), QStringLiteral("发现新版本:3.0.0.0"));
    }

    // A body without a length shows a busy bar; the next download starts from
    // an empty bar of 0..100 again.
    void chunkedDownloadShowsABusyBar()
    {
        FakeHttpServer::Route route;
        route.body = QByteArray(200000, 'V');
        route.contentType = "application/octet-stream";
        route.mode = FakeHttpServer::Mode::Chunked;
        route.pieces = 100;
        route.intervalMs = 100;
        mServer->setRoute(kDownloadPath, route);
        UpdateDialog dialog;
        offerUpdate(dialog);
        auto *bar = child<QProgressBar>(&dialog, "progressBar");
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 0, 20000);
        QCOMPARE(bar->minimum(), 0);
        child<QPushButton>(&dialog, "mButtonCancel")->click();
        QCOMPARE(page(dialog), 1);

        serve(QByteArray(), FakeHttpServer::Mode::Silent);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        child<QPushButton>(&dialog, "mButtonCancel")->click();
    }

    // An endless body and an absurd announced length are refused: back to the
    // offer, no file left, and the memory the download used stays small, also
    // when the window is too busy to read for a while (as on a loaded machine)
    // while the server goes on sending.
    void oversizedDownloadsAreRefused_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("busy");
        QTest::newRow("endless body") << qint64(-1) << false;
        QTest::newRow("endless body, busy window") << qint64(-1) << true;
        QTest::newRow("50 GiB announced") << qint64(50) * 1024 * 1024 * 1024 << false;
    }

    void oversizedDownloadsAreRefused()
    {
        QFETCH(qint64, announced);
        QFETCH(bool, busy);
        FakeHttpServer::Route route;
        route.contentType = "application/octet-stream";
        route.mode = FakeHttpServer::Mode::Endless;
        route.announcedLength = announced;
        mServer->setRoute(kDownloadPath, route);
        std::unique_ptr<ServerThread> sender;
        if (busy) {
            sender = std::make_unique<ServerThread>(kDownloadPath, route);
            QVERIFY(!sender->baseUrl().isEmpty());
            ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, sender->baseUrl());
        }
        const auto restoreServer = qScopeGuard(
            [this] { ServiceConfig::getInstance().setValue(ServiceConfig::ServerUrl, mServer->baseUrl()); });
        // A lower cap than the program's, so the test need not send 512 MiB.
        const qint64 cap = 32 * 1024 * 1024;
        HttpManager::getInstance()->setDownloadLimits(cap, HttpManager::kMaxImageDownloadBytes);

        UpdateDialog dialog;
        offerUpdate(dialog);
        const ProcessMemory memory;
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        // The download goes on in Qt's HTTP thread: what arrives while the
        // window's thread reads nothing must wait in the kernel, not in memory.
        if (busy)
            QThread::msleep(500);
        QTRY_COMPARE_WITH_TIMEOUT(page(dialog), 1, 60000);
        const qint64 grown = memory.grownKiB();
        HttpManager::getInstance()->setDownloadLimits(HttpManager::kMaxAppDownloadBytes,
                                                      HttpManager::kMaxImageDownloadBytes);

        QVERIFY(dialog.isVisible());
        QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->value(), 0);
        QVERIFY(!QFile::exists(UpdatePresenter::installerPath()));
        QVERIFY(QDir(QFileInfo(UpdatePresenter::installerPath()).absolutePath())
                    .entryList(QDir::Files | QDir::Hidden).isEmpty());
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
#else
        // AddressSanitizer keeps freed memory aside for a while to catch late uses,
        // so the peak there counts every buffer the body passed through.
        Q_UNUSED(grown)
#endif
        QTRY_COMPARE_WITH_TIMEOUT(sender ? sender->openConnections() : mServer->openConnections(), 0, 20000);
    }

    // "Later" says so before hiding; "OK" only hides.
    void laterAndOk()
    {
        UpdateDialog dialog;
        QSignalSpy noUpdate(&dialog, &UpdateDialog::signalNoUpdate);
        bool hiddenAtSignal = true;
        connect(&dialog, &UpdateDialog::signalNoUpdate, this, [&] { hiddenAtSignal = dialog.isHidden(); });
        offerUpdate(dialog);
        child<QPushButton>(&dialog, "mButtonOnVerra")->click();
        QCOMPARE(noUpdate.count(), 1);
        QVERIFY(!hiddenAtSignal);
        QVERIFY(dialog.isHidden());

        dialog.onVersion(version("2.8.1.0"));
        dialog.show();
        child<QPushButton>(&dialog, "mButtonOk")->click();
        QVERIFY(dialog.isHidden());
        QCOMPARE(noUpdate.count(), 1);
    }

    // A whole download: progress on the bar, the file checked and shown in the
    // file manager; nothing opens it and the program keeps running.
    void downloadIsShownInTheFileManager()
    {
        if (mBusAddress.isEmpty())
            QSKIP("dbus-daemon is not available");
        QDBusConnection bus = fileManagerBus();
        QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &mFileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.FileManager1"));

        const QByteArray body(64 * 1024, 'V');
        serve(body, FakeHttpServer::Mode::Slow);
        const QString path = UpdatePresenter::installerPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("left from an earlier download");
        old.close();

        UpdateDialog dialog;
        offerUpdate(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(page(dialog), 2);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 20000);
        // Shown again later, it offers the version, not a finished download.
        QCOMPARE(page(dialog), 1);
        auto *progress = child<QProgressBar>(&dialog, "progressBar");
        QCOMPARE(progress->maximum(), body.size());
        QCOMPARE(progress->value(), body.size());
        QCOMPARE(mServer->requests(kDownloadPath).size(), 1);
        QCOMPARE(mServer->requests(kDownloadPath).first().queryValue("version"), QStringLiteral("2.9.0.0"));

        QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown.size(), 1, 20000);
        QCOMPARE(mFileManager.shown.first(), QStringList{QUrl::fromLocalFile(path).toString()});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);

        // Where the old program opened the installer and quit two seconds
        // later, this one keeps running and opens nothing.
        QEventLoop loop;
        QTimer::singleShot(2100, &loop, [&] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
        QVERIFY(mOpened->urls.isEmpty());
        QCOMPARE(mFileManager.shown.size(), 1);
    }

    // No file manager on the bus: the download folder is opened, not the file.
    // Whole bodies pass the check however they travel.
    void withoutAFileManagerTheFolderOpens_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("compressed");
        QTest::newRow("with its length") << int(FakeHttpServer::Mode::Normal) << false;
        QTest::newRow("chunked, no length") << int(FakeHttpServer::Mode::Chunked) << false;
        // The announced length is that of the compressed body.
        QTest::newRow("compressed by the server") << int(FakeHttpServer::Mode::Normal) << true;
    }

    void withoutAFileManagerTheFolderOpens()
    {
        QFETCH(int, mode);
        QFETCH(bool, compressed);
        if (mBusAddress.isEmpty())
            QSKIP("dbus-daemon is not available");
        QByteArray body;
        for (int i = 0; i < 2000; ++i)
            body += QByteArray::number(i) + ' ';
        if (compressed) {
            FakeHttpServer::Route route;
            route.body = qCompress(body).mid(4); // a zlib stream
            route.contentType = "application/octet-stream\r\nContent-Encoding: deflate";
            mServer->setRoute(kDownloadPath, route);
        } else {
            serve(body, FakeHttpServer::Mode(mode));
        }
        UpdateDialog dialog;
        offerUpdate(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QTRY_COMPARE_WITH_TIMEOUT(mOpened->urls.size(), 1, 20000);
        const QString path = UpdatePresenter::installerPath();
        QCOMPARE(mOpened->urls.first(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        QVERIFY(dialog.isHidden());
        QCOMPARE(page(dialog), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QVERIFY(mFileManager.shown.isEmpty());
    }

    // Downloads that bring no usable file: back to page 1, no file left.
    void unusableDownloads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("empty body") << QByteArray() << int(FakeHttpServer::Mode::Normal) << 200;
        QTest::newRow("shorter than announced") << QByteArray(4000, 'V') << int(FakeHttpServer::Mode::Truncated) << 200;
        QTest::newRow("server error") << QByteArray("missing") << int(FakeHttpServer::Mode::Normal) << 404;
    }

    void unusableDownloads()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(int, status);
        serve(body, FakeHttpServer::Mode(mode), status);
        UpdateDialog dialog;
        offerUpdate(dialog);
        const QString before = notes(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(page(dialog), 2);
        QTRY_COMPARE_WITH_TIMEOUT(page(dialog), 1, 20000);
        QCOMPARE(mServer->requests(kDownloadPath).size(), 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(notes(dialog), before);
        QVERIFY(!QFile::exists(UpdatePresenter::installerPath()));
        QVERIFY(QDir(QFileInfo(UpdatePresenter::installerPath()).absolutePath())
                    .entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(mOpened->urls.isEmpty());
    }

    // Cancel on page 2: back to page 1 with the same notes; the earlier file
    // was removed when the download started and nothing takes its place.
    void cancelReturnsToTheNotes()
    {
        serve(QByteArray(), FakeHttpServer::Mode::Silent);
        const QString path = UpdatePresenter::installerPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        UpdateDialog dialog;
        offerUpdate(dialog);
        const QString before = notes(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(page(dialog), 2);
        QVERIFY(!QFile::exists(path));
        QTRY_COMPARE_WITH_TIMEOUT(mServer->requests(kDownloadPath).size(), 1, 20000);
        child<QPushButton>(&dialog, "mButtonCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(dialog), 1, 20000);
        QCOMPARE(notes(dialog), before);
        QVERIFY(!QFile::exists(path));
        QVERIFY(dialog.isVisible());
    }

    // "Update now" while the start-at-login prompt is up ends the prompt with
    // 0 and leaves start at login off, whatever its box showed.
    void updateEndsTheStartAtLoginPrompt()
    {
        serve(QByteArray(), FakeHttpServer::Mode::Silent);
        AppAutoRunUtils::getInstance()->setAppAutoRun(false);
        AppAutoRunDialog *prompt = AppAutoRunDialog::getInstance();
        prompt->setCheckAppAutoRun(true);
        QSignalSpy finished(prompt, &QDialog::finished);
        prompt->open();
        QVERIFY(prompt->isVisible());

        UpdateDialog dialog;
        offerUpdate(dialog);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QVERIFY(prompt->isHidden());
        QVERIFY(!AppAutoRunUtils::getInstance()->isAppAutoRun());

        // With the prompt hidden, a second download leaves it alone.
        child<QPushButton>(&dialog, "mButtonCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(dialog), 1, 20000);
        child<QPushButton>(&dialog, "mButtonUpdate")->click();
        QCOMPARE(finished.count(), 1);
        child<QPushButton>(&dialog, "mButtonCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(dialog), 1, 20000);
    }
};

VELMORA_TEST(tst_UpdateDialog)
#include "tst_UpdateDialog.moc"
