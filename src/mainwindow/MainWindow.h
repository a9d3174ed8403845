#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

// The program's main window (a single instance, never destroyed before exit).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static MainWindow *getInstance(QWidget *parent = nullptr);
    void show();

private:
    explicit MainWindow(QWidget *parent = nullptr);

    Ui::MainWindow *ui;
};
