#pragma once

#include <QDialog>

class QTimer;

namespace Ui {
class VelmoraMessageDialog;
}

// A short text at the bottom right, above other windows and without taking
// the focus, for 1500 ms after the last text. It cannot be dragged.
class VelmoraMessageDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HideMs = 1500;

    static VelmoraMessageDialog *getInstance(QWidget *parent = nullptr);

    explicit VelmoraMessageDialog(QWidget *parent = nullptr);
    ~VelmoraMessageDialog() override;

    void setMessageText(QString text);

private:
    Ui::VelmoraMessageDialog *ui;
    QTimer *mHideTimer;
};
