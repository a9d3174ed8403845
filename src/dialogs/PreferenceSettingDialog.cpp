#include "dialogs/PreferenceSettingDialog.h"
#include "ui_PreferenceSettingDialog.h"

#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

PreferenceSettingDialog::PreferenceSettingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PreferenceSettingDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    init();
    setListener();
}

PreferenceSettingDialog::~PreferenceSettingDialog()
{
    delete ui;
}

void PreferenceSettingDialog::init()
{
    mPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    qCDebug(lcDialogs) << "PreferenceSettingDialog->getUserPreferences";
}

void PreferenceSettingDialog::setListener()
{
    connect(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange, this,
            &PreferenceSettingDialog::onPreferencesChange);
    onPreferencesChange(mPreferences);
    connect(ui->mButtonOk, &QPushButton::clicked, this, &QDialog::close);

    // Each flag is 1 or 0 after a click, whatever value was stored before.
    const auto flagHandler = [this](int UserPreferences::*member) {
        return [this, member](bool checked) {
            mPreferences.*member = checked ? 1 : 0;
            store();
        };
    };
    connect(ui->mCheckBoxClick, &QCheckBox::clicked, this, flagHandler(&UserPreferences::isClickMode));
    connect(ui->mRadioButtonClickSend, &QRadioButton::clicked, this, [this](bool checked) {
        if (checked && mPreferences.isAutoSendMode != 0) {
            mPreferences.isAutoSendMode = 0;
            store();
        }
    });
    connect(ui->mRadioButtonAutoSend, &QRadioButton::clicked, this, [this](bool checked) {
        if (checked && mPreferences.isAutoSendMode == 0) {
            mPreferences.isAutoSendMode = 1;
            store();
        }
    });
    connect(ui->mCheckBoxEnterKeySend, &QCheckBox::clicked, this, flagHandler(&UserPreferences::isEnterSend));
    connect(ui->mCheckBoxSpaceKeySend, &QCheckBox::clicked, this, flagHandler(&UserPreferences::isSpaceSend));
    connect(ui->mCheckBoxDelAllSign, &QCheckBox::clicked, this, flagHandler(&UserPreferences::isDelAllSign));
}

void PreferenceSettingDialog::onPreferencesChange(UserPreferences references)
{
    mPreferences = references;
    ui->mCheckBoxClick->setChecked(mPreferences.isClickMode != 0);
    if (mPreferences.isAutoSendMode != 0) {
        ui->mRadioButtonClickSend->setChecked(false);
        ui->mRadioButtonAutoSend->setChecked(true);
    } else {
        ui->mRadioButtonClickSend->setChecked(true);
        ui->mRadioButtonAutoSend->setChecked(false);
    }
    ui->mCheckBoxEnterKeySend->setChecked(mPreferences.isEnterSend != 0);
    ui->mCheckBoxSpaceKeySend->setChecked(mPreferences.isSpaceSend != 0);
    ui->mCheckBoxDelAllSign->setChecked(mPreferences.isDelAllSign != 0);
}

void PreferenceSettingDialog::setSignalClickModeEnable(bool enable)
{
    ui->mCheckBoxClick->setEnabled(enable);
}

void PreferenceSettingDialog::store()
{
    PreferencesUtils::getInstance()->setUserPreferences(mPreferences);
}
