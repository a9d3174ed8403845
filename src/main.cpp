#include "app/Resources.h"
#include "app/SingleApplication.h"
#include "mainwindow/MainWindow.h"

int main(int argc, char *argv[])
{
    // Names the data folder (~/.local/share/VelmoraV2) before anything reads it.
    QCoreApplication::setApplicationName("VelmoraV2");
    SingleApplication app(argc, argv);
    if (app.isRunning())
        return 0;
    initResources();
    MainWindow *window = MainWindow::getInstance(nullptr);
    app.setActivationWindow(window);
    window->show();
    return app.exec();
}
