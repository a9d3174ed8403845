// Shared by every fuzz target, in both builds: libFuzzer calls
// LLVMFuzzerInitialize before the first input, and the seeded driver calls it
// from its main.
#include <QApplication>
#include <QLoggingCategory>
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Parsers log every input; millions of lines would only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Timers and sockets made by the code under test want an application object,
    // and the windows it may show (the relay client's notification) a GUI one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance())
        new QApplication(*argc, *argv);
    return 0;
}

// Qt 5.15's QJsonDocument::fromJson leaks the earlier value of a key that an
// object repeats when that value is an array or an object (the parser replaces
// it without releasing it). The program is protected by the size caps on what
// peers may send; here LeakSanitizer passes over that one leak. Qt's parser is
// built without frame pointers, so only the full unwinder records the frames
// up to QJsonDocument::fromJson that the suppression names.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

// Fontconfig keeps the configuration it parses on the first use of a font (the
// relay client's notification window) for the life of the process, without a
// pointer that LeakSanitizer can follow.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n"
           "leak:libfontconfig.so\n";
}
