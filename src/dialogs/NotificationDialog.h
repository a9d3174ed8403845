#pragma once

#include <QDialog>

class QTimer;

namespace Ui {
class NotificationDialog;
}

// A one-line banner that widens in from the right edge of the screen's top,
// stays 3000 ms after it is fully in, slides out to the right and closes.
// Every message gets its own dialog; a closed one releases itself.
class NotificationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NotificationDialog(QWidget *parent = nullptr);
    ~NotificationDialog() override;

    void showMessage(const QString &text);

public slots:
    void showAnimation();
    void hideAnimation();

private:
    Ui::NotificationDialog *ui;
    QTimer *mHideTimer;
};
