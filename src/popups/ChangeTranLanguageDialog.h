#pragma once

#include "app/UserPreferences.h"

#include <QDialog>

namespace Ui {
class ChangeTranLanguageDialog;
}
class ChangeTranMoreLanguageDialog;

// The popups' language-pair picker: eight pairs of spoken language and text
// language (the last one the user's last custom pair) and "更多", which opens
// the free pair picker above it. A pair click reports (spoken row, text row)
// and hides both pickers.
class ChangeTranLanguageDialog : public QDialog
{
    Q_OBJECT
public:
    static ChangeTranLanguageDialog *getInstance(QWidget *parent = nullptr);
    ~ChangeTranLanguageDialog() override;

    // Keeps the record and relabels the custom pair button from it.
    void setPreference(UserPreferences preferences);
    // Places the free pair picker, kept inside the right, left and top edges
    // of this picker's screen.
    void moveChangeTranMoreLanguageDialog(int x, int y);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalChangeLanguage(int src, int dst);
    void signalsMouseEnter();
    void signalsMouseLeave();
    // Declared for the bar's wiring; nothing emits them.
    void signalsTranButtonChPress();
    void signalsTranButtonChTraditionalPress();
    void signalsTranButtonEnPress();
    void signalsTranButtonYuePress();
    void signalsTranButtonYueTraditionalPress();
    void signalsTranButtonChToEnPress();
    void signalsTranButtonCustomChange(int src, int dst);
    void signalsTranButtonMorePress();
    void signalsTranButtonChuanPress();
    void signalChangeSrcLanguage(int src);
    void signalChangeTarLanguage(int tar);

private slots:
    void onPreferences(UserPreferences preferences);

private:
    explicit ChangeTranLanguageDialog(QWidget *parent);
    void initData();
    void initView();
    void setListener();
    void choosePair(int src, int dst);
    void showMorePicker();

    Ui::ChangeTranLanguageDialog *ui;
    ChangeTranMoreLanguageDialog *mChangeTranMoreLanguageDialog = nullptr; // singleton, not owned
    UserPreferences mUserPreferences;
};
