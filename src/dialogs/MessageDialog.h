#pragma once

#include <QDialog>

namespace Ui {
class MessageDialog;
}

// A small box with a message and two buttons: confirm ends it with 1, cancel with 0.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget *parent = nullptr);
    ~MessageDialog() override;

    void setTitle(QString text);
    QString title() const;
    void setSubmitHidden(bool hidden);
    void setCancelHidden(bool hidden);

private:
    Ui::MessageDialog *ui;
};
