// A focused text box in its own process; the end-to-end typing test types into it.
// With --crash-after-typing <text> it is instead a run of the program that
// types text through the X11 backend and dies before giving its keycodes back.
#include "../XvfbSession.h"

#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QCoreApplication>

#include <csignal>

namespace {

int typeAndCrash(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<X11InputBackend> backend = X11InputBackend::open();
    if (!backend)
        return 2;
    X11InputBackend *x11 = backend.get();
    // Never destroyed: the process dies with the backend's keycodes borrowed.
    static std::unique_ptr<InputBackend> previous = WinUtils::getInstance()->setInputBackend(std::move(backend));
    WinUtils::getInstance()->sendInput(QString::fromUtf8(argv[2]));
    if (!x11->waitUntilIdle(30000))
        return 3;
    std::printf("borrowed %d\n", x11->borrowedKeycodes());
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 4;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--crash-after-typing") == 0)
        return typeAndCrash(argc, argv);
    return velmora_x11::runTypingTarget(argc, argv);
}
