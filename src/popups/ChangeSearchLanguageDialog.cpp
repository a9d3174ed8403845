/*
 * Popup that offers four speech languages; a click emits that button's index (0 to 3 in button
 * order) and hides the popup. It is a frameless tool window that stays on top and does not take
 * focus. It filters its own events so it can report when the mouse enters and leaves it.
 */
#include "ChangeSearchLanguageDialog.h"
#include "ui_ChangeSearchLanguageDialog.h"

#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

#include <atomic>

ChangeSearchLanguageDialog *ChangeSearchLanguageDialog::getInstance(QWidget *parent)
{
    static std::atomic<ChangeSearchLanguageDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new ChangeSearchLanguageDialog(parent); });
}

ChangeSearchLanguageDialog::ChangeSearchLanguageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChangeSearchLanguageDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setWindowTitle(QStringLiteral("Velmora"));
    // The dialog watches its own events; this is what routes Enter and Leave to eventFilter.
    installEventFilter(this);
    setListener();
}

ChangeSearchLanguageDialog::~ChangeSearchLanguageDialog()
{
    delete ui;
}

void ChangeSearchLanguageDialog::setListener()
{
    const QList<QPair<QPushButton *, int>> buttons{
        {ui->mButtonCh, 0}, {ui->mButtonYue, 1}, {ui->mButtonChuan, 2}, {ui->mButtonEn, 3}};
    for (const auto &button : buttons) {
        const int language = button.second;
        // Each connection captures its own index by value, so the four buttons emit 0, 1, 2 and 3.
        connect(button.first, &QPushButton::clicked, this, [this, language] {
            emit signalChangeLanguage(language);
            hide();
        });
    }
}

bool ChangeSearchLanguageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Enter)
        emit signalsMouseEnter();
    else if (watched == this && event->type() == QEvent::Leave)
        emit signalsMouseLeave();
    // Returning false lets every event, Enter and Leave included, go on to normal handling.
    return false;
}
