#include "VelmoraTest.h"

#include "app/Resources.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test process gets its own home and runtime folder, so tests running in
    // parallel never share a data folder, a settings file or a local socket, and
    // never touch the user's real ones. Child processes inherit them.
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName("VelmoraV2");
    initResources();

    // argv[1], when it names a registered class, selects it; the rest goes to QTest.
    std::vector<std::string> selected;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (velmora_test::registry().count(argv[i]))
            selected.push_back(argv[i]);
        else
            rest.push_back(argv[i]);
    }
    if (selected.empty()) {
        for (const auto &entry : velmora_test::registry())
            selected.push_back(entry.first);
    }

    int failures = 0;
    for (const auto &name : selected) {
        std::unique_ptr<QObject> test = velmora_test::registry()[name]();
        failures += QTest::qExec(test.get(), int(rest.size()), rest.data());
    }
    return failures == 0 ? 0 : 1;
}
