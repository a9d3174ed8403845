#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "app/Logging.h"
#include "app/Singleton.h"

#include <atomic>

MainWindow *MainWindow::getInstance(QWidget *parent)
{
    static std::atomic<MainWindow *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new MainWindow(parent); });
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    // Frameless: the form's title strip is the title bar.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle("Velmora");
    setAttribute(Qt::WA_TranslucentBackground);
    ui->stackedWidget->setCurrentIndex(0);
}

void MainWindow::show()
{
    qCDebug(lcMainWindow) << "MainWindow::show";
    QMainWindow::show();
}
