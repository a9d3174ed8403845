#pragma once

#include "app/UserPreferences.h"

#include <QDialog>

namespace Ui {
class ChangeTranMoreLanguageDialog;
}

// The free language-pair picker: a spoken language and any of the 29 text
// languages; OK reports the pair, cancel closes without a choice. The combo
// boxes follow the stored dictation language and translation target.
class ChangeTranMoreLanguageDialog : public QDialog
{
    Q_OBJECT
public:
    static ChangeTranMoreLanguageDialog *getInstance(QWidget *parent = nullptr);
    ~ChangeTranMoreLanguageDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalsChangeTranslateMoreLanguage(int src, int dst);
    void signalsMouseEnter();
    void signalsMouseLeave();
    // Declared for the bar's wiring; nothing emits them.
    void signalChangeSrcLanguage(int src);
    void signalChangeTarLanguage(int tar);

private slots:
    void onSetPreference(UserPreferences preferences);

private:
    explicit ChangeTranMoreLanguageDialog(QWidget *parent);
    void setListener();
    void initData();

    Ui::ChangeTranMoreLanguageDialog *ui;
    UserPreferences mUserPreferences;
};
