#include "voice/MicrophoneGain.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "device/DeviceManager.h"

#include <QTimer>

#include <mutex>

namespace {
constexpr int kDefaultVolumeMin = 28;
constexpr int kDefaultVolumeMax = 40;
} // namespace

// A std::mutex rather than a QMutex, so that the thread sanitizer can check
// this hand-over (it cannot see Qt's own locks unless Qt is built for it).
struct MicrophoneGain::DeviceThreadGuard
{
    std::mutex mutex;
    MicrophoneGain *gain = nullptr;
    QList<QMetaObject::Connection> connections;
};

MicrophoneGain::MicrophoneGain(DeviceManager *deviceManager, int syncInterval, QObject *parent)
    : QObject(parent)
    , mDeviceManager(deviceManager)
{
    // The volume signals run their handlers on the device's read thread while the
    // gain may be destroyed on the GUI thread. Qt frees a connection's slot at
    // once when its context object is destroyed, even while another thread is
    // about to call it, so the context is the device manager (which stays) and the
    // destructor disconnects; a call that had already begun reaches the gain only
    // through the guard (the slot holds a copy), which the destructor clears.
    mDeviceThreadGuard = std::make_shared<DeviceThreadGuard>();
    const std::shared_ptr<DeviceThreadGuard> guard = mDeviceThreadGuard;
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        guard->gain = this;
    }
    guard->connections << connect(
        mDeviceManager, &DeviceManager::signalAudioVolume, mDeviceManager,
        [guard](int volume) {
            std::lock_guard<std::mutex> lock(guard->mutex);
            if (guard->gain)
                guard->gain->onDeviceVolume(volume);
        },
        Qt::DirectConnection);
    guard->connections << connect(
        mDeviceManager, &DeviceManager::signalVolumeAdjust, mDeviceManager,
        [guard](bool enable, int max, int min) {
            std::lock_guard<std::mutex> lock(guard->mutex);
            if (guard->gain)
                guard->gain->onVolumeAdjust(enable, max, min);
        },
        Qt::DirectConnection);

    mTimerDeviceVolume = makeNamedTimer(this, "mTimerDeviceVolume", syncInterval, false);
    connect(mTimerDeviceVolume, &QTimer::timeout, this, &MicrophoneGain::onSyncDeviceVolume);
    // The mouse's volume is not known yet: ask for it.
    mTimerDeviceVolume->start();
    connect(mDeviceManager, &DeviceManager::signalAuthResult, this, &MicrophoneGain::wakeGainSync,
            Qt::QueuedConnection);
}

MicrophoneGain::~MicrophoneGain()
{
    for (const QMetaObject::Connection &connection : qAsConst(mDeviceThreadGuard->connections))
        disconnect(connection);
    // A handler running on the device's read thread ends before the gain goes;
    // one that Qt began before the disconnect finds the guard empty.
    std::lock_guard<std::mutex> lock(mDeviceThreadGuard->mutex);
    mDeviceThreadGuard->gain = nullptr;
}

void MicrophoneGain::setSyncInterval(int milliseconds)
{
    mTimerDeviceVolume->setInterval(milliseconds);
}

int MicrophoneGain::deviceVolume() const
{
    return mDeviceVolume;
}

void MicrophoneGain::onDeviceVolume(int volume)
{
    mDeviceVolume = volume;
    wakeGainSync();
    qCDebug(lcVoice) << "&&&mDeviceVolume: " << volume;
    int wanted = mDynamicVolume.load();
    // Only the first report seeds the wanted volume, even if advice lands meanwhile.
    while (wanted < 1) {
        if (mDynamicVolume.compare_exchange_weak(wanted, volume)) {
            qCDebug(lcVoice) << "初始化音量: " << volume;
            break;
        }
    }
}

void MicrophoneGain::onVolumeAdjust(bool enable, int max, int min)
{
    mVolumeMax = max;
    mVolumeMin = min;
    mVolumeEnable = enable;
}

void MicrophoneGain::onChangeVolume(int step)
{
    qCDebug(lcVoice) << "#signalChangeVolume#  当前音量:" << mDynamicVolume.load()
                     << ", 当前设备音量:" << mDeviceVolume.load() << ", 动态调节幅度:" << step;
    int wanted = mDynamicVolume.load();
    if (wanted > 0) {
        wanted += step;
        const int max = mVolumeEnable ? mVolumeMax.load() : kDefaultVolumeMax;
        const int min = mVolumeEnable ? mVolumeMin.load() : kDefaultVolumeMin;
        if (wanted > max)
            wanted = max;
        if (wanted < min)
            wanted = min;
        mDynamicVolume = wanted;
    }
    mDeviceManager->setAudioVolume(mDynamicVolume);
    qCDebug(lcVoice) << "当前音量:" << mDynamicVolume.load();
    wakeGainSync();
}

void MicrophoneGain::wakeGainSync()
{
    QMetaObject::invokeMethod(this, [this] {
        if (!mTimerDeviceVolume->isActive())
            mTimerDeviceVolume->start();
    }, Qt::QueuedConnection);
}

void MicrophoneGain::onSyncDeviceVolume()
{
    const int device = mDeviceVolume;
    const int wanted = mDynamicVolume;
    // Nothing left to confirm (the volumes agree, or no mouse can be asked)
    // stops the sync, but only when the last tick saw the same: the first
    // such tick may still cross the mouse's answer to a set.
    const bool idle = !mDeviceManager->isAuth() || (device > 0 && wanted > 0 && device == wanted);
    const QPair<int, int> seen(device, wanted);
    if (idle && seen == mGainSyncSeen) {
        mTimerDeviceVolume->stop();
        return;
    }
    mGainSyncSeen = seen;
    if (device > 0 && wanted > 0) {
        if (device == wanted)
            return;
        qCDebug(lcVoice) << "mDeviceVolume:" << device << ", mDynamicVolume:" << wanted;
        if (mDeviceManager->isAuth())
            mDeviceManager->setAudioVolume(wanted);
        return;
    }
    if (mDeviceManager->isAuth())
        mDeviceManager->getAudioVolume();
}
