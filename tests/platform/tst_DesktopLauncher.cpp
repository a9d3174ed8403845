#include "VelmoraTest.h"

#include "LogCapture.h"

#include "platform/DesktopApplications.h"
#include "platform/DesktopEntry.h"
#include "platform/DesktopLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Desktop entries in fixture XDG folders; the started programs leave marker files.
class tst_DesktopLauncher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mRoot;

    QString dataHome() const { return mRoot->filePath("home"); }
    QString dataDir() const { return mRoot->filePath("system"); }
    QString configHome() const { return mRoot->filePath("config"); }
    QString marker(const QString &name) const { return mRoot->filePath("out/" + name); }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void writeEntry(const QString &folder, const QString &id, const QByteArray &body,
                    const QByteArray &type = "Application")
    {
        writeFile(folder + "/applications/" + id, "[Desktop Entry]\nType=" + type + "\nName=Test\n" + body);
    }

    // An entry that touches the marker of its own name.
    void writeTouchEntry(const QString &folder, const QString &id, const QString &markerName)
    {
        writeEntry(folder, id, "Exec=touch " + marker(markerName).toUtf8() + " %U\n");
    }

private slots:
    void init()
    {
        mRoot.reset(new QTemporaryDir);
        QVERIFY(mRoot->isValid());
        QVERIFY(QDir().mkpath(mRoot->filePath("out")));
        QVERIFY(QDir().mkpath(configHome()));
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        qputenv("XDG_DATA_DIRS", (dataDir() + ":" + mRoot->filePath("missing")).toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
        qputenv("XDG_CONFIG_DIRS", mRoot->filePath("etc").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    void cleanupTestCase()
    {
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qunsetenv(name);
    }

    void splitExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("program only") << "gnome-calculator" << true << QStringList{"gnome-calculator"};
        QTest::newRow("field codes dropped") << "vlc --started-from-file %U" << true
                                             << QStringList{"vlc", "--started-from-file"};
        QTest::newRow("every code") << "app %f %F %u %U %d %D %n %N %i %c %k %v %m" << true << QStringList{"app"};
        QTest::newRow("code inside an argument") << "app --file=%f" << true << QStringList{"app", "--file="};
        QTest::newRow("percent sign") << "printf 100%%" << true << QStringList{"printf", "100%"};
        QTest::newRow("blanks and tabs") << "  app\t -a   b " << true << QStringList{"app", "-a", "b"};
        QTest::newRow("quoted blanks") << "\"/opt/My App/run\" \"a b\"" << true
                                       << QStringList{"/opt/My App/run", "a b"};
        QTest::newRow("quoted escapes") << "sh \"\\\"\\`\\$\\\\x\" \"\"" << true << QStringList{"sh", "\"`$\\x", ""};
        QTest::newRow("quotes inside a word") << "app --title=\"a b\"c" << true << QStringList{"app", "--title=a bc"};
        QTest::newRow("shell marks are plain text") << "app ; rm -rf x | y $(z)" << true
                                                    << QStringList{"app", ";", "rm", "-rf", "x", "|", "y", "$(z)"};
        QTest::newRow("open quote") << "app \"a b" << false << QStringList{};
        QTest::newRow("unknown field code") << "app %z" << false << QStringList{};
        QTest::newRow("percent at the end") << "app %" << false << QStringList{};
        QTest::newRow("empty") << "" << false << QStringList{};
        QTest::newRow("codes only") << "%U %f" << false << QStringList{};
        QTest::newRow("empty program") << "\"\" arg" << false << QStringList{};
    }

    void splitExec()
    {
        QFETCH(QString, exec);
        QFETCH(bool, ok);
        QFETCH(QStringList, arguments);
        QStringList out{"untouched"};
        QCOMPARE(DesktopEntry::splitExec(exec, &out), ok);
        QCOMPARE(out, ok ? arguments : QStringList{"untouched"});
    }

    void readEntry()
    {
        // The string escapes come first: four backslashes are one in the argument.
        const QString path = mRoot->filePath("x.desktop");
        writeFile(path, "# comment\n[Desktop Entry]\nType=Application\nExec = app \"a\\\\\\\\b\"\\sc\n"
                        "Exec[de]=other\nTryExec=app\nHidden=true\n[Desktop Action new]\nExec=later\n");
        DesktopEntry entry;
        QVERIFY(DesktopEntry::read(path, &entry));
        QCOMPARE(entry.type, QString("Application"));
        QCOMPARE(entry.exec, QString("app \"a\\\\b\" c"));
        QCOMPARE(entry.tryExec, QString("app"));
        QVERIFY(entry.hidden);
        QStringList arguments;
        QVERIFY(DesktopEntry::splitExec(entry.exec, &arguments));
        QCOMPARE(arguments, (QStringList{"app", "a\\b", "c"}));

        writeFile(path, "[Other]\nExec=app\n");
        QVERIFY(!DesktopEntry::read(path, &entry));
        QVERIFY(!DesktopEntry::read(mRoot->filePath("none.desktop"), &entry));
    }

    void firstUsableIdStarts_data()
    {
        QTest::addColumn<QString>("firstEntry"); // entry of "first.desktop" in the data home; empty: none
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("firstStarts");

        QTest::newRow("usable") << "Exec=touch %1 %U\n" << QByteArray("Application") << true;
        QTest::newRow("no entry") << "" << QByteArray("Application") << false;
        QTest::newRow("program not on PATH") << "Exec=velmora-no-such-program %U\n" << QByteArray("Application")
                                             << false;
        QTest::newRow("program path not executable") << "Exec=/dev/null/touch %1\n" << QByteArray("Application")
                                                     << false;
        QTest::newRow("TryExec missing") << "TryExec=velmora-no-such-program\nExec=touch %1\n"
                                         << QByteArray("Application") << false;
        QTest::newRow("hidden") << "Hidden=true\nExec=touch %1\n" << QByteArray("Application") << false;
        QTest::newRow("malformed Exec") << "Exec=touch \"%1\n" << QByteArray("Application") << false;
        QTest::newRow("no Exec") << "DBusActivatable=true\n" << QByteArray("Application") << false;
        QTest::newRow("not an application") << "Exec=touch %1\n" << QByteArray("Link") << false;
    }

    void firstUsableIdStarts()
    {
        QFETCH(QString, firstEntry);
        QFETCH(QByteArray, type);
        QFETCH(bool, firstStarts);
        if (!firstEntry.isEmpty())
            writeEntry(dataHome(), "first.desktop", firstEntry.replace("%1", marker("first")).toUtf8(), type);
        writeTouchEntry(dataDir(), "second.desktop", "second");

        QVERIFY(DesktopLauncher::launch(QStringList{"first.desktop", "second.desktop"}));
        const QString started = marker(firstStarts ? "first" : "second");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 10000);
        QVERIFY(!QFileInfo::exists(marker(firstStarts ? "second" : "first")));
    }

    // An entry is read once per launch, and only up to its size limit: a larger
    // one is skipped with one log line, and the next id is tried.
    void oversizedEntrySkipped_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("firstStarts");
        QTest::newRow("2 MiB") << 2 * 1024 * 1024 << false;
        QTest::newRow("one byte over the limit") << int(DesktopEntry::kMaxFileBytes) + 1 << false;
        QTest::newRow("at the limit") << int(DesktopEntry::kMaxFileBytes) << true;
    }

    void oversizedEntrySkipped()
    {
        QFETCH(int, size);
        QFETCH(bool, firstStarts);
        QByteArray entry = "[Desktop Entry]\nType=Application\nExec=touch " + marker("first").toUtf8() + "\n#";
        entry += QByteArray(size - entry.size() - 1, 'x') + "\n";
        QCOMPARE(entry.size(), size);
        writeFile(dataHome() + "/applications/first.desktop", entry);
        writeTouchEntry(dataDir(), "second.desktop", "second");

        LogCapture log;
        QVERIFY(DesktopLauncher::launch(QStringList{"first.desktop", "second.desktop"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker(firstStarts ? "first" : "second")), 10000);
        QVERIFY(!QFileInfo::exists(marker(firstStarts ? "second" : "first")));
        QCOMPARE(log.count("desktop file skipped"), firstStarts ? 0 : 1);
        QCOMPARE(DesktopLauncher::findEntry("first.desktop").isEmpty(), !firstStarts);
    }

    void lookupOrder()
    {
        // The data home wins over the data folders; a hidden entry at home hides the system one.
        writeTouchEntry(dataHome(), "both.desktop", "home");
        writeTouchEntry(dataDir(), "both.desktop", "system");
        QCOMPARE(DesktopLauncher::findEntry("both.desktop"), dataHome() + "/applications/both.desktop");
        writeEntry(dataHome(), "gone.desktop", "Hidden=true\nExec=touch x\n");
        writeTouchEntry(dataDir(), "gone.desktop", "gone");
        QCOMPARE(DesktopLauncher::findEntry("gone.desktop"), QString());
        QCOMPARE(DesktopLauncher::findEntry("missing.desktop"), QString());

        // Ids are plain file names.
        writeTouchEntry(dataDir(), "sub/x.desktop", "sub");
        QCOMPARE(DesktopLauncher::findEntry("sub/x.desktop"), QString());
        QCOMPARE(DesktopLauncher::findEntry("../applications/both.desktop"), QString());
        QCOMPARE(DesktopLauncher::findEntry("both"), QString());

        QVERIFY(!DesktopLauncher::launch(QStringList{"gone.desktop", "missing.desktop"}));
        QVERIFY(!DesktopLauncher::launch(QStringList{}));
    }

    void argumentsReachTheProgramWithoutAShell()
    {
        // Shell syntax in an argument stays text: one file with exactly this name appears.
        const QString name = "a b;touch injected $(touch injected2) `x`";
        writeEntry(dataHome(), "odd.desktop",
                   "Exec=touch \"" + mRoot->filePath("out/").toUtf8() + "a b;touch injected \\\\$(touch injected2) "
                       "\\\\`x\\\\`\" %F\n");
        QVERIFY(DesktopLauncher::launch(QStringList{"odd.desktop"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker(name)), 10000);
        QCOMPARE(QDir(mRoot->filePath("out")).entryList(QDir::Files), QStringList{name});
    }

    void defaultBrowserFirst()
    {
        const DesktopApplication *browser = desktopApplication("Safari");
        QVERIFY(browser);
        writeTouchEntry(dataDir(), browser->desktopIds.first(), "listed");
        writeTouchEntry(dataDir(), "my-browser.desktop", "default");

        // Without a default the table's order holds.
        QVERIFY(DesktopLauncher::launch(*browser));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker("listed")), 10000);
        QFile::remove(marker("listed"));

        // The user's default (first file first, first usable id first) comes before the table.
        writeFile(configHome() + "/mimeapps.list",
                  "[Added Associations]\nx-scheme-handler/https=other.desktop;\n"
                  "[Default Applications]\nx-scheme-handler/https=not-installed.desktop;my-browser.desktop;\n");
        writeFile(dataHome() + "/applications/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=later.desktop\n");
        QCOMPARE(DesktopLauncher::defaultApplications("x-scheme-handler/https"),
                 (QStringList{"not-installed.desktop", "my-browser.desktop", "later.desktop"}));
        QVERIFY(DesktopLauncher::launch(*browser));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker("default")), 10000);
        QVERIFY(!QFileInfo::exists(marker("listed")));

        // A desktop's own list comes before the common one.
        writeFile(configHome() + "/xfce-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=xfce.desktop\n");
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        QCOMPARE(DesktopLauncher::defaultApplications("x-scheme-handler/https").first(), QString("xfce.desktop"));
    }

    void nothingInstalled()
    {
        for (const DesktopApplication &application : desktop_applications)
            QVERIFY2(!DesktopLauncher::launch(application), qPrintable(application.name));
        QCOMPARE(QDir(mRoot->filePath("out")).entryList(QDir::Files), QStringList{});
    }

    void applicationTable()
    {
        QSet<QString> names;
        for (const DesktopApplication &application : desktop_applications) {
            QVERIFY2(!names.contains(application.name), qPrintable(application.name));
            names.insert(application.name);
            for (const QString &id : application.desktopIds)
                QVERIFY2(id.endsWith(".desktop") && !id.contains('/'), qPrintable(id));
            QCOMPARE(desktopApplication(application.name), &application);
        }
        QCOMPARE(names.size(), kDesktopApplicationCount);
        for (const char *none : {"Automator", "Dashboard", "Launchpad", "Boot Camp Assistant"})
            QVERIFY(desktopApplication(none)->desktopIds.isEmpty());
        QCOMPARE(desktopApplication("Calculator")->desktopIds.first(), QString("org.gnome.Calculator.desktop"));
        QCOMPARE(desktopApplication("Safari")->defaultFor, QString("x-scheme-handler/https"));
        QVERIFY(!desktopApplication("Calculator.app"));
    }
};

VELMORA_TEST(tst_DesktopLauncher)
#include "tst_DesktopLauncher.moc"
