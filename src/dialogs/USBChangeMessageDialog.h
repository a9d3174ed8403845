#pragma once

#include <QDialog>

class QTimer;

namespace Ui {
class USBChangeMessageDialog;
}

// The plug and unplug toast: a banner that widens in from the right edge of the screen's top,
// stays 3000 ms after it is fully in, slides out to the right and closes.
// Every message gets its own dialog; a closed one releases itself.
class USBChangeMessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit USBChangeMessageDialog(QWidget *parent = nullptr);
    ~USBChangeMessageDialog() override;

    void showMessage(bool plugIn);

public slots:
    void showAnimation();
    void hideAnimation();

private:
    Ui::USBChangeMessageDialog *ui;
    QTimer *mHideTimer;
};
