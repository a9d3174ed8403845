#include "MainWindow.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

MainWindow *MainWindow::getInstance(QWidget *parent)
{
    static QAtomicPointer<MainWindow> instance;
    static QMutex mutex;
    if (!instance.loadAcquire()) {
        QMutexLocker lock(&mutex);
        if (!instance.loadAcquire())
            instance.storeRelease(new MainWindow(parent));
    }
    return instance.loadAcquire();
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
