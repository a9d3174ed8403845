#pragma once

#include "dialogs/WindowDragger.h"

#include <QDialog>

class DeviceManager;
class ModalWindowWait;
class QTimer;

namespace Ui {
class BLEConnentionGuidanceDialog;
}

// The Bluetooth pairing guide: asks whether to register a mouse, lets the user
// choose the model, shows how to restart it and how to remove an old pairing,
// then runs a scan that connects the first mouse found. The main presenter
// shows and closes it; the guide stores nothing. One instance, never destroyed.
class BLEConnentionGuidanceDialog : public QDialog
{
    Q_OBJECT

public:
    // Each value is the page's index in the stacked widget.
    enum Page {
        ReConnection = 0,      // registering, or failed with a re-register button
        SelectMouseType = 1,   // choose the model
        Reboot = 2,            // restart the mouse, then start registering
        DeviceDisconnect = 3,  // remove the old pairing first
        RegisterNewDevice = 4, // no registered mouse: register one?
        RouseDevice = 5,       // wake the registered mouse, or register another?
    };
    Q_ENUM(Page)

    static constexpr int kDelayScanMs = 6000;
    static constexpr int kConnectTimeoutMs = 30000;

    static BLEConnentionGuidanceDialog *getInstance(QWidget *parent);
    // The guide if it was made already, else nullptr.
    static BLEConnentionGuidanceDialog *existingInstance();
    ~BLEConnentionGuidanceDialog() override;

    // Sizes and places the window for the page and makes it current.
    void changePage(Page page);
    // A registration is under way: its scan is due or running (or owed to the
    // guide's return from standing aside), or the mouse it found still has time
    // to connect.
    bool isRegistering() const;

public slots:
    // Opens on page 4 or 5, whichever fits the saved Bluetooth identifier; an
    // application-modal window on the screen comes first.
    void showGuidance();

    void onClose();
    void onDeviceScanFinished();
    void onDeviceRegister();
    void onStartRegister();
    void onNext();
    void onDelayDeviceScan();
    void onConnectTimeout();
    // A mouse opened by other means makes the guide needless, unless the user
    // is registering one.
    void closeUnlessRegistering();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    explicit BLEConnentionGuidanceDialog(QWidget *parent);

    void chooseModel(const QString &picture);
    // The system connected a Bluetooth device.
    void onSystemDeviceConnected(const QString &address);
    // A registration cancelled by a close, or left for another page by a new
    // showing, must not go on to scan and connect.
    void stopRegistration();
    void startScan();

    Ui::BLEConnentionGuidanceDialog *ui;
    DeviceManager *mDeviceManager = nullptr;
    WindowDragger mDragger;
    ModalWindowWait *mModalWait = nullptr;
    QTimer *mDelayScanTimer = nullptr;
    QTimer *mConnectTimeoutTimer = nullptr;
    // A scan the guide started has not finished and was not cancelled.
    bool mIsScanning = false;
    bool mIsCancellingScan = false;
    // The restart page's scan ended while the guide stood aside for a modal
    // window: it scans again when it comes back.
    bool mScanWhenBack = false;
};
