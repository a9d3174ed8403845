#pragma once

#include <QDialog>

class QTimer;

namespace Ui {
class BLEConnectedDialog;
}

// A round badge saying that the mouse is connected over Bluetooth LE; it hides
// itself 3000 ms after the last showHint. Takes no input. One instance, never destroyed.
class BLEConnectedDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHideMs = 3000;

    static BLEConnectedDialog *getInstance(QWidget *parent);
    ~BLEConnectedDialog() override;

    void showHint();

private:
    explicit BLEConnectedDialog(QWidget *parent);

    Ui::BLEConnectedDialog *ui;
    QTimer *mHideTimer = nullptr;
};
