#pragma once

#include <QDialog>

namespace Ui {
class ChangeSearchLanguageDialog;
}

// The voice input bar's speech-language picker: Mandarin, Cantonese,
// Sichuanese, English. A click reports the spoken-language row and hides it.
class ChangeSearchLanguageDialog : public QDialog
{
    Q_OBJECT
public:
    static ChangeSearchLanguageDialog *getInstance(QWidget *parent = nullptr);
    ~ChangeSearchLanguageDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalChangeLanguage(int language);
    void signalsMouseEnter();
    void signalsMouseLeave();

private:
    explicit ChangeSearchLanguageDialog(QWidget *parent);
    void setListener();

    Ui::ChangeSearchLanguageDialog *ui;
};
