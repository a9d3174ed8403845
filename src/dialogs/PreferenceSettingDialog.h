#pragma once

#include "app/UserPreferences.h"
#include "dialogs/PreferenceSettingView.h"

#include <QDialog>

namespace Ui {
class PreferenceSettingDialog;
}

// Five of the user's preferences (click mode, automatic sending, sending with
// Return or space, dropping all punctuation): every click stores at once, and
// every broadcast of the preferences store moves the widgets.
class PreferenceSettingDialog : public QDialog, public PreferenceSettingView
{
    Q_OBJECT

public:
    explicit PreferenceSettingDialog(QWidget *parent = nullptr);
    ~PreferenceSettingDialog() override;

    void init();
    void setListener();
    void setSignalClickModeEnable(bool enable) override;

public slots:
    void onPreferencesChange(UserPreferences references);

private:
    void store();

    Ui::PreferenceSettingDialog *ui;
    UserPreferences mPreferences;
};
