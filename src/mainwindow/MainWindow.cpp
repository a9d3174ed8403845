#include "MainWindow.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

MainWindow *MainWindow::getInstance(QWidget *parent)
{
    static MainWindow *instance = nullptr;
    static QMutex mutex;
    if (!instance) {
        QMutexLocker lock(&mutex);
        if (!instance)
            instance = new MainWindow(parent);
    }
    return instance;
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle("Velmora");
    resize(960, 640);
}

void MainWindow::show()
{
    qDebug() << "MainWindow::show";
    QWidget::show();
}
