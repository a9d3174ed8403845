#include "app/MissingPictureFilter.h"
#include "app/Resources.h"
#include "app/SingleApplication.h"
#include "app/TerminationSignals.h"
#include "mainwindow/MainWindow.h"
#include "platform/ForeignWindowErrorFilter.h"
#include "platform/WinUtils.h"

int main(int argc, char *argv[])
{
    // Names the data folder (~/.local/share/VelmoraV2) before anything reads it.
    QCoreApplication::setApplicationName("VelmoraV2");
    installMissingPictureFilter();
    // Every window is drawn by the CPU: without this Qt would load the OpenGL
    // driver stack for the first window shown, which nothing here uses.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    SingleApplication app(argc, argv);
    if (app.isRunning())
        return 0;
    ForeignWindowErrorFilter::install();
    // Logout and `kill` end the program as its close button does: through the
    // event loop, so the receiver is closed and the exit status is 0.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [] { QCoreApplication::quit(); });
    WinUtils::logWaylandLimit();
    initResources();
    MainWindow *window = MainWindow::getInstance(nullptr);
    app.setActivationWindow(window);
    window->show();
    return app.exec();
}
