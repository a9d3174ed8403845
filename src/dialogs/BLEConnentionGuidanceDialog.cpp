/*
 * Drives the pairing guide as a page machine over the stacked widget: buttons move between pages,
 * a 6000 ms timer delays the scan, and a 30000 ms timer turns "connecting" into failure. Scan
 * state lives in three flags beside the two timers. isRegistering reads all of them, and
 * stopRegistration clears them on every close and program-made hide. A finished scan starts
 * another while the restart page is current. If the guide is hidden for a modal window at that
 * moment, the next scan waits for showEvent through mScanWhenBack.
 */
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "app/NamedTimer.h"
#include "ui_BLEConnentionGuidanceDialog.h"

#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/Singleton.h"
#include "device/DeviceManager.h"
#include "dialogs/ModalWindowWait.h"
#include "dialogs/ShowWithoutFocus.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimer>

#include <atomic>

namespace {

// Matched with contains, anywhere in the connected device's address.
const char *const kMouseAddressPrefixes[] = {"C8:47:8C", "22:18:3A"};

// existingInstance reads it without creating anything; getInstance fills it.
std::atomic<BLEConnentionGuidanceDialog *> sInstance{nullptr};

} // namespace

BLEConnentionGuidanceDialog *BLEConnentionGuidanceDialog::getInstance(QWidget *parent)
{
    return lazySingleton(sInstance, [parent] { return new BLEConnentionGuidanceDialog(parent); });
}

BLEConnentionGuidanceDialog *BLEConnentionGuidanceDialog::existingInstance()
{
    return sInstance.load();
}

BLEConnentionGuidanceDialog::BLEConnentionGuidanceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::BLEConnentionGuidanceDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    // It shows by itself, while the user may be typing elsewhere.
    new ShowWithoutFocus(this);
    setWindowTitle(QStringLiteral("Velmora"));
    mDeviceManager = DeviceManager::getInstance();
    mModalWait = new ModalWindowWait(this);

    const QRect screen = WinUtils::getInstance()->getScreen();
    // Centred horizontally and 30 px above the bottom; e.g. 1920x1040 at 0,0 with a 1156x405
    // window gives 382, 605.
    move(screen.x() + (screen.width() - width()) / 2, screen.bottom() + 1 - height() - 30);

    connect(mDeviceManager, &DeviceManager::signalScanFinished, this, &BLEConnentionGuidanceDialog::onDeviceScanFinished);
    connect(ui->mButtonClose, &QPushButton::clicked, this, &BLEConnentionGuidanceDialog::onClose);
    connect(ui->mButtonReRegister, &QPushButton::clicked, this, &BLEConnentionGuidanceDialog::onDeviceRegister);
    connect(ui->mButtonStartRegister, &QPushButton::clicked, this, &BLEConnentionGuidanceDialog::onStartRegister);
    connect(ui->mButtonNext, &QPushButton::clicked, this, &BLEConnentionGuidanceDialog::onNext);
    connect(ui->mButtonRegisterNewDeviceRegister, &QPushButton::clicked, this,
            &BLEConnentionGuidanceDialog::onDeviceRegister);
    // The cancel buttons close rather than step back, so closeEvent stops any registration.
    connect(ui->mButtonRegisterNewDeviceCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->mButtonRouseDeviceCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->mButtonRouseDeviceRegister, &QPushButton::clicked, this, &BLEConnentionGuidanceDialog::onDeviceRegister);
    // Each model only changes the restart page's picture; all three share the Reboot page.
    connect(ui->mButtonMouseRQ14K, &QPushButton::clicked, this, [this] { chooseModel(QStringLiteral("ble_btn_bg2.png")); });
    connect(ui->mButtonMouseRQ17, &QPushButton::clicked, this, [this] { chooseModel(QStringLiteral("ble_btn_bg3.png")); });
    connect(ui->mButtonMouseRQ19, &QPushButton::clicked, this, [this] { chooseModel(QStringLiteral("ble_btn_bg4.png")); });

    mDelayScanTimer = makeNamedTimer(this, "mDelayScanTimer", kDelayScanMs, true);
    connect(mDelayScanTimer, &QTimer::timeout, this, &BLEConnentionGuidanceDialog::onDelayDeviceScan);
    mConnectTimeoutTimer = makeNamedTimer(this, "mConnectTimeoutTimer", kConnectTimeoutMs, true);
    connect(mConnectTimeoutTimer, &QTimer::timeout, this, &BLEConnentionGuidanceDialog::onConnectTimeout);

    // The system's connection notices come through the device link's Bluetooth transport.
    connect(mDeviceManager, &DeviceManager::signalSystemDeviceConnected, this,
            &BLEConnentionGuidanceDialog::onSystemDeviceConnected);
}

BLEConnentionGuidanceDialog::~BLEConnentionGuidanceDialog()
{
    delete ui;
}

void BLEConnentionGuidanceDialog::showGuidance()
{
    qCDebug(lcDialogs) << "DeviceManager->isConnected():" << mDeviceManager->isConnected();
    // Comes first, so a timer or scan from an earlier showing cannot carry on into the new page.
    stopRegistration();
    const UserPreferences preferences = PreferencesUtils::getInstance()->getUserPreferences();
    // An empty saved identifier means no mouse is registered yet, so the guide offers to register
    // one.
    changePage(preferences.saveDeviceUuid.isEmpty() ? RegisterNewDevice : RouseDevice);
    mModalWait->show();
}

void BLEConnentionGuidanceDialog::changePage(Page page)
{
    const QRect screen = WinUtils::getInstance()->getScreen();
    // Two window sizes. The question pages get 300x168 centred on the screen, e.g. 810, 436 on
    // 1920x1040. The others get 1156x405 at the bottom.
    if (page == RegisterNewDevice || page == RouseDevice) {
        const QSize size(300, 168);
        // Geometry is set only when the kept size differs, so moving between same-sized pages
        // leaves a dragged window where it is.
        if (WindowPlaceKeeper::placedGeometry(this).size() != size)
            setGeometry(QRect(QPoint(screen.x() + (screen.width() - size.width()) / 2,
                                     screen.y() + (screen.height() - size.height()) / 2),
                              size));
    } else {
        const QSize size(1156, 405);
        if (WindowPlaceKeeper::placedGeometry(this).size() != size)
            setGeometry(QRect(QPoint(screen.x() + (screen.width() - size.width()) / 2,
                                     screen.bottom() + 1 - size.height() - 30),
                              size));
    }
    // Each entry resets the connecting page to its in-progress state, undoing what
    // onConnectTimeout showed.
    if (page == ReConnection) {
        ui->mTextConnecting->show();
        ui->mTextConnectFailed->hide();
        ui->mButtonReRegister->hide();
    }
    // The enum values equal the stacked widget's indexes, so the page serves directly as the
    // index.
    ui->stackedWidget->setCurrentIndex(page);
}

void BLEConnentionGuidanceDialog::onClose()
{
    close();
    // Runs after close, whose closeEvent already stopped the guide's own scan; this cancels
    // unconditionally.
    mDeviceManager->cancelScan();
}

void BLEConnentionGuidanceDialog::onDeviceScanFinished()
{
    // Cleared before the checks, so isRegistering stops counting this scan even when no new one
    // follows.
    mIsScanning = false;
    // The end of a cancelled scan, or any page but the restart page, ends the loop here.
    if (mIsCancellingScan || ui->stackedWidget->currentIndex() != Reboot)
        return;
    if (isHidden()) {
        // While hidden, the scan is owed only if the modal wait is what hid the guide; any other
        // hide drops it.
        mScanWhenBack = mModalWait->isWaiting();
        return;
    }
    startScan();
    qCDebug(lcDialogs) << "scan1";
}

void BLEConnentionGuidanceDialog::onDeviceRegister()
{
    // A mouse that is already connected must be released first, so the guide goes to the
    // disconnect page instead of model choice.
    changePage(mDeviceManager->isConnected() ? DeviceDisconnect : SelectMouseType);
}

void BLEConnentionGuidanceDialog::onStartRegister()
{
    if (mDeviceManager->isConnected()) {
        changePage(DeviceDisconnect);
        return;
    }
    // The scan waits 6000 ms while the connecting page is shown; isRegistering counts the wait.
    mDelayScanTimer->start();
    changePage(ReConnection);
}

void BLEConnentionGuidanceDialog::onNext()
{
    // Only logged; the guide goes to model choice whether or not a mouse is connected.
    if (mDeviceManager->isConnected())
        qCDebug(lcDialogs) << "检测到有Pralune连接...";
    changePage(SelectMouseType);
}

void BLEConnentionGuidanceDialog::onDelayDeviceScan()
{
    startScan();
    // The 30000 ms failure limit starts together with the first scan.
    mConnectTimeoutTimer->start();
}

void BLEConnentionGuidanceDialog::startScan()
{
    // Set before the call, so a finish reported inside scanBleDevice still clears it.
    mIsScanning = true;
    mDeviceManager->scanBleDevice();
}

bool BLEConnentionGuidanceDialog::isRegistering() const
{
    // A scan owed to the guide's return counts as running: meanwhile neither an
    // open of the saved mouse nor a device's authentication may end the registration.
    return mDelayScanTimer->isActive() || mIsScanning || mScanWhenBack || mConnectTimeoutTimer->isActive();
}

void BLEConnentionGuidanceDialog::closeUnlessRegistering()
{
    if (!isRegistering())
        close();
}

void BLEConnentionGuidanceDialog::onConnectTimeout()
{
    ui->mTextConnectFailed->show();
    ui->mTextConnecting->hide();
    ui->mButtonReRegister->show();
}

void BLEConnentionGuidanceDialog::chooseModel(const QString &picture)
{
    // %1 is the file name given by the model button, e.g. ble_btn_bg3.png for the RQ17 button.
    ui->RebootLayout->setStyleSheet(
        QStringLiteral("QFrame{border:0px solid gray;image: url(:/res/ble_connection_guidance/%1);}").arg(picture));
    changePage(Reboot);
}

void BLEConnentionGuidanceDialog::onSystemDeviceConnected(const QString &address)
{
    qCDebug(lcDialogs) << "deviceConnected address:" << address;
    // Only the restart page reacts; on any other page a system connection is ignored.
    if (ui->stackedWidget->currentIndex() != Reboot)
        return;
    for (const char *prefix : kMouseAddressPrefixes) {
        // The mouse still holds a pairing with the system, which must go first.
        if (address.contains(QLatin1String(prefix))) {
            changePage(DeviceDisconnect);
            return;
        }
    }
}

void BLEConnentionGuidanceDialog::stopRegistration()
{
    // Stops both timers, so neither a due scan nor the failure text fires after the guide leaves.
    mDelayScanTimer->stop();
    mConnectTimeoutTimer->stop();
    mScanWhenBack = false;
    if (mIsScanning) {
        mIsScanning = false;
        // The cancelled scan reports its end; that end must not start another.
        mIsCancellingScan = true;
        // mIsCancellingScan is true only for the length of this call, so it filters only a finish
        // reported during cancelScan.
        mDeviceManager->cancelScan();
        mIsCancellingScan = false;
    }
}

void BLEConnentionGuidanceDialog::closeEvent(QCloseEvent *event)
{
    // A pending wait for a modal window ends together with the registration.
    mModalWait->cancel();
    stopRegistration();
    QDialog::closeEvent(event);
}

void BLEConnentionGuidanceDialog::hideEvent(QHideEvent *event)
{
    // Every hide the program makes (close, Escape, the cancel buttons, the
    // presenter), but not the wait for a modal window to close.
    if (!event->spontaneous() && !mModalWait->isSteppingAside())
        stopRegistration();
    QDialog::hideEvent(event);
}

void BLEConnentionGuidanceDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!mScanWhenBack)
        return;
    // Cleared before the checks, so a return to another page, or with a scan already running,
    // drops the owed scan.
    mScanWhenBack = false;
    if (ui->stackedWidget->currentIndex() == Reboot && !mIsScanning)
        startScan();
}

void BLEConnentionGuidanceDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void BLEConnentionGuidanceDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void BLEConnentionGuidanceDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}
