#pragma once

#include <QWidget>

// The program's main window (a single instance, never destroyed before exit).
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static MainWindow *getInstance(QWidget *parent = nullptr);
    void show();

private:
    explicit MainWindow(QWidget *parent = nullptr);
};
