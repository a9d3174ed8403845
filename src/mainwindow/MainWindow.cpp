#include "MainWindow.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

MainWindow *MainWindow::getInstance(QWidget *parent)
{
    static std::atomic<MainWindow *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new MainWindow(parent); });
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle("Velmora");
    resize(960, 640);
}

void MainWindow::show()
{
    qCDebug(lcMainWindow) << "MainWindow::show";
    QWidget::show();
}
