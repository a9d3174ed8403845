#include "ChangeTranMoreLanguageDialog.h"
#include "ui_ChangeTranMoreLanguageDialog.h"

#include "app/Constants.h"
#include "app/PreferencesUtils.h"
#include "app/Singleton.h"
#include "dialogs/TranslucentWindowMask.h"

#include <atomic>

ChangeTranMoreLanguageDialog *ChangeTranMoreLanguageDialog::getInstance(QWidget *parent)
{
    static std::atomic<ChangeTranMoreLanguageDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new ChangeTranMoreLanguageDialog(parent); });
}

ChangeTranMoreLanguageDialog::ChangeTranMoreLanguageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChangeTranMoreLanguageDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint
                   | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    installEventFilter(this);
    setListener();
    initData();
}

ChangeTranMoreLanguageDialog::~ChangeTranMoreLanguageDialog()
{
    delete ui;
}

void ChangeTranMoreLanguageDialog::setListener()
{
    ui->mComboVoiceTranslateSrcLanguage->setToolTip(QStringLiteral("说话语言"));
    ui->mComboVoiceTranslateTarLanguage->setToolTip(QStringLiteral("文字语言"));
    connect(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange, this,
            &ChangeTranMoreLanguageDialog::onSetPreference);
    mUserPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    connect(ui->mButtonOk, &QPushButton::clicked, this, [this] {
        emit signalsChangeTranslateMoreLanguage(ui->mComboVoiceTranslateSrcLanguage->currentIndex(),
                                                ui->mComboVoiceTranslateTarLanguage->currentIndex());
        hide();
    });
    connect(ui->mButtonCancel, &QPushButton::clicked, this, &QWidget::close);
}

void ChangeTranMoreLanguageDialog::initData()
{
    onSetPreference(mUserPreferences);
}

void ChangeTranMoreLanguageDialog::onSetPreference(UserPreferences preferences)
{
    mUserPreferences = preferences;
    ui->mComboVoiceTranslateSrcLanguage->setCurrentIndex(
        checkedSpeechLanguageRow(preferences.recognitionLanguage, PreferenceDefaults::recognitionLanguage));
    ui->mComboVoiceTranslateTarLanguage->setCurrentIndex(checkedTranslateLanguageRow(
        preferences.voiceTranslateTargetLanguage, PreferenceDefaults::voiceTranslateTargetLanguage));
}

bool ChangeTranMoreLanguageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    if (event->type() == QEvent::Enter) {
        emit signalsMouseEnter();
    } else if (event->type() == QEvent::Leave) {
        // Leaving for one of the combo boxes' own lists is not leaving.
        if (!ui->mComboVoiceTranslateSrcLanguage->isShowPopup() && !ui->mComboVoiceTranslateTarLanguage->isShowPopup())
            emit signalsMouseLeave();
    }
    return false;
}
