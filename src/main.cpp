#include "mainwindow/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("VelmoraV2");
    MainWindow::getInstance(nullptr)->show();
    return app.exec();
}
