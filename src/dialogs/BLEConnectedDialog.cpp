/*
 * Creates the single badge window lazily through an atomic pointer: frameless, kept on top, out of
 * the taskbar and shown without focus. showHint shows it and starts the hide timer. QTimer::start
 * restarts a running timer, so a second call within 3000 ms moves the hide to 3000 ms after the
 * latest call.
 */
#include "dialogs/BLEConnectedDialog.h"
#include "app/NamedTimer.h"
#include "ui_BLEConnectedDialog.h"

#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/ShowWithoutFocus.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

#include <QTimer>

#include <atomic>

namespace {
// Holds the single badge once it is made; getInstance fills it.
std::atomic<BLEConnectedDialog *> sInstance{nullptr};
} // namespace

BLEConnectedDialog *BLEConnectedDialog::getInstance(QWidget *parent)
{
    return lazySingleton(sInstance, [parent] { return new BLEConnectedDialog(parent); });
}

BLEConnectedDialog::BLEConnectedDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::BLEConnectedDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    // It shows by itself, while the user may be typing elsewhere.
    new ShowWithoutFocus(this);
    setWindowTitle(QStringLiteral("Velmora"));
    // Only the round picture is seen.
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    mHideTimer = makeNamedTimer(this, "mHideTimer", kHideMs, true);
    // Only hides, so the same instance stays ready for the next hint.
    connect(mHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

BLEConnectedDialog::~BLEConnectedDialog()
{
    delete ui;
}

void BLEConnectedDialog::showHint()
{
    show();
    mHideTimer->start();
}
