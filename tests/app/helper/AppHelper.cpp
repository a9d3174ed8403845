// Child process of the single-instance tests.
// Default: one start of the program frame. Prints "listening" once it is the running
// instance and "raised" whenever another start brings its window forward.
// VELMORA_HELPER_MODE=timer: starts an interval timer, quits, and prints whether the
// timer was still running after the event loop ended.
#include "app/CustomTimer.h"
#include "app/SingleApplication.h"

#include <QAtomicInt>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget
{
protected:
    void showEvent(QShowEvent *event) override
    {
        std::printf("raised\n");
        std::fflush(stdout);
        QWidget::showEvent(event);
    }
};

int runTimer(SingleApplication &app)
{
    QAtomicInt calls;
    // Deliberately never deleted: only the quit of the application may stop it.
    auto *timer = new CustomTimer(5, [&calls] { calls.fetchAndAddRelaxed(1); });
    timer->start();
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("active=%d\n", timer->isActive() ? 1 : 0);
    std::fflush(stdout);
    delete timer; // only now: a leak checker would report it at exit
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName("VelmoraV2");
    SingleApplication app(argc, argv);
    if (qgetenv("VELMORA_HELPER_MODE") == "timer")
        return runTimer(app);
    if (app.isRunning())
        return 0;
    Window window;
    app.setActivationWindow(&window);
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
