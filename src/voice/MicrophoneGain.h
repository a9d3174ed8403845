#pragma once

#include <QObject>
#include <QPair>

#include <atomic>
#include <memory>

class DeviceManager;
class QTimer;

// The mouse's microphone gain: the volume the mouse reports, the volume the
// recogniser's advice wants, and a sync timer that sets the wanted volume on
// the mouse until it reports it. The mouse's reports and its volume range
// arrive on the device's read thread, so the volumes are atomics; everything
// else runs on the GUI thread. The sync stops while there is nothing to ask
// or set, and a report, advice or an authentication starts it again.
class MicrophoneGain : public QObject
{
    Q_OBJECT
public:
    MicrophoneGain(DeviceManager *deviceManager, int syncInterval, QObject *parent);
    ~MicrophoneGain() override;

    void setSyncInterval(int milliseconds);
    // The volume the mouse last reported, 0 before its first report.
    int deviceVolume() const;
    // The recogniser's advice: one step up or down within the mouse's range.
    void onChangeVolume(int step);

private:
    // Run on the device's read thread.
    void onDeviceVolume(int volume);
    void onVolumeAdjust(bool enable, int max, int min);
    void onSyncDeviceVolume();
    // Any thread.
    void wakeGainSync();

    DeviceManager *mDeviceManager = nullptr;
    QTimer *mTimerDeviceVolume = nullptr;
    std::atomic<int> mDynamicVolume{0};
    std::atomic<int> mDeviceVolume{0};
    std::atomic<bool> mVolumeEnable{false};
    std::atomic<int> mVolumeMax{0};
    std::atomic<int> mVolumeMin{0};
    // The volumes (mouse, wanted) the last gain-sync tick saw.
    QPair<int, int> mGainSyncSeen{-1, -1};
    // How the device's read thread reaches onDeviceVolume and onVolumeAdjust; see the constructor.
    struct DeviceThreadGuard;
    std::shared_ptr<DeviceThreadGuard> mDeviceThreadGuard;
};
