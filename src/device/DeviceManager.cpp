#include "DeviceManager.h"
#include "app/GuiThread.h"
#include "app/Logging.h"
#include "app/Singleton.h"

#include "BLEManager.h"
#include "HidManager.h"
#include "SbcDecoder.h"
#include "app/NamedTimer.h"
#include "app/ServiceConfig.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <memory>


namespace {
// Accepted microphone volume while the mouse has not given its own range.
constexpr int kDefaultVolumeMin = 28;
constexpr int kDefaultVolumeMax = 40;

bool isVoiceKey(int key)
{
    return key >= DEVICE_VOICE_KEY_FIRST && key <= DEVICE_VOICE_KEY_LAST;
}

std::atomic<DeviceManager *> sInstance{nullptr};
} // namespace

DeviceManager *DeviceManager::getInstance()
{
    return lazySingleton(sInstance, [] { return new DeviceManager(); });
}

DeviceManager::DeviceManager()
{
    initData();
}

void DeviceManager::initData()
{
    SBC_Init_Decoder();

    mAudioStreaming = false;
    mVolumeEnable = false;
    mVolumeMax = 0;
    mVolumeMin = 0;
    mIsAuth = false;

    mHidManager = HidManager::getInstance();
    // Receiver messages are parsed on the read thread; the buffer lives only
    // during the emission, so it is copied at once.
    connect(
        mHidManager, &HidManager::signalReceiveMessage, mHidManager,
        [this](void *msg, int) { handleMessage(ST_SMALL_BASE_COM_MSG::fromBytes(msg, DEVICE_MSG_SIZE)); },
        Qt::DirectConnection);
    connect(mHidManager, &HidManager::signalUSBChange, this, &DeviceManager::onUSBChange);

    mBleManager = BLEManager::getInstance();
    connect(mBleManager, &BLEManager::signalScanFinished, this, &DeviceManager::onScanFinished);
    connect(this, &DeviceManager::signalOpenBLEDevice, mBleManager, &BLEManager::openDevice);
    connect(
        mBleManager, &BLEManager::signalConnectState, mBleManager,
        [this](bool connected, QString uuid) { emit signalBLEDeviceConnectState(connected, uuid); },
        Qt::DirectConnection);
    connect(mBleManager, &BLEManager::signalReceiverMessage, this, &DeviceManager::onReceiverMessage,
            Qt::DirectConnection);
    connect(mBleManager, &BLEManager::signalSystemDeviceConnected, this, &DeviceManager::signalSystemDeviceConnected);

    mKeyEvents.reset();
    // Ticks only while a click is undecided: started by a press, stopped by the
    // tick that finds nothing left to decide.
    mKeyTimer = makeNamedTimer(this, "mKeyTimer", ClickDetector::kTickMs, false);
    connect(mKeyTimer, &QTimer::timeout, this, &DeviceManager::onKeyCheck);
}

// ---------------------------------------------------------------------------
// Transport control

QList<HidDevice> DeviceManager::enumerateHidDevice()
{
    return mHidManager->enumerate();
}

bool DeviceManager::openHidDevice(int vid, int pid)
{
    mDeviceType = 0;
    const bool sameDevice = mHidManager->isOpen() && mHidManager->vendorId() == vid && mHidManager->productId() == pid;
    if (!sameDevice)
        resetDeviceState(true);
    return mHidManager->open(vid, pid);
}

void DeviceManager::openBLEDevice(QString uuid)
{
    Q_ASSERT(isGuiThread());
    mDeviceType = 1;
    resetDeviceState(false);
    emit signalOpenBLEDevice(uuid);
}

void DeviceManager::scanBleDevice()
{
    mDeviceType = 1;
    resetDeviceState(false);
    mBleManager->scanDevice();
}

void DeviceManager::cancelScan()
{
    mBleManager->scanCancel();
}

bool DeviceManager::isScan()
{
    return mBleManager->isScan();
}

// The Bluetooth LE objects belong to the GUI thread and have no lock: the
// operations that reach them run there only.
bool DeviceManager::isConnected()
{
    Q_ASSERT(isGuiThread());
    return mBleManager->isConnected();
}

void DeviceManager::close()
{
    if (mDeviceType != 0) {
        Q_ASSERT(isGuiThread());
        mBleManager->closeDevice();
    } else {
        mHidManager->close();
    }
    mIsAuth = false;
    resetDeviceState(true);
}

bool DeviceManager::state()
{
    Q_ASSERT(mDeviceType == 0 || isGuiThread());
    const bool open = mDeviceType != 0 ? mBleManager->isOpen() : mHidManager->isOpen();
    if (!open) {
        mIsAuth = false;
        mAudioStreaming = false;
    }
    return open;
}

bool DeviceManager::isAuth() const
{
    return mIsAuth;
}

int DeviceManager::getDeviceType() const
{
    return mDeviceType;
}

void DeviceManager::log(const QString &)
{
}

void DeviceManager::resetDeviceState(bool clearAuth)
{
    if (clearAuth)
        mIsAuth = false;
    mAudioStreaming = false;
    mVolumeEnable = false;
    mVolumeMax = 0;
    mVolumeMin = 0;
    {
        // An answer to a challenge sent to an earlier device is not awaited any more.
        QMutexLocker locker(&mAuthMutex);
        mChallenges.clear();
        mRetiredChallenges.clear();
    }
    mAuthMissingLogged = false;
    resetKeyEvents();
}

// ---------------------------------------------------------------------------
// Sending

void DeviceManager::sendMessage(const ST_SMALL_BASE_COM_MSG &msg)
{
    QMutexLocker locker(&mSendMutex);
    if (mDeviceType != 0)
        writeBleMsg(msg);
    else
        mHidManager->write(msg.data);
}

void DeviceManager::sendByType(ST_SMALL_BASE_COM_MSG msg)
{
    sendMessage(msg);
}

void DeviceManager::writeBleMsg(const ST_SMALL_BASE_COM_MSG &msg)
{
    // While voice streams over Bluetooth LE every write is dropped.
    if (mAudioStreaming)
        return;
    const QByteArray bytes(reinterpret_cast<const char *>(msg.data), DEVICE_BLE_WRITE_SIZE);
    // Requests come from any thread: a voice-key press read on the HID thread asks
    // for audio, presenters send settings. The transport lives on the GUI thread,
    // so a write from elsewhere is handed there; queued calls keep the order in
    // which the requests were made.
    BLEManager *ble = mBleManager;
    if (isGuiThread())
        ble->serviceWriteMessage(bytes);
    else
        QMetaObject::invokeMethod(ble, [ble, bytes] { ble->serviceWriteMessage(bytes); }, Qt::QueuedConnection);
    qCDebug(lcDevice) << "writeBleMsg end";
}

void DeviceManager::sendRemote(DeviceMsgCode code, bool query, int byte8)
{
    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_REMOTE, code, query);
    msg.data[8] = quint8(byte8);
    sendByType(msg);
}

void DeviceManager::getDpi()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_DPI, true);
}

void DeviceManager::setDpi(int level)
{
    qCInfo(lcDevice) << "setDpi:" << level;
    sendRemote(CFG_SET_REMOTE_MOUSE_DPI, false, level);
}

void DeviceManager::getCpi()
{
    sendRemote(CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION, true);
}

void DeviceManager::setCpi(int value)
{
    qCInfo(lcDevice) << "cpi:" << value;
    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_REMOTE, CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION, false);
    msg.setWord16At(8, quint16(value));
    sendByType(msg);
}

void DeviceManager::getLowbatReport()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT, true);
}

void DeviceManager::setLowbatReport(bool enable)
{
    sendRemote(CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT, false, enable ? 1 : 0);
}

void DeviceManager::getShake()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_SHAKE, true);
}

// The switches of the mouse are sent as 0 = on, 1 = off.
void DeviceManager::setShake(bool enable)
{
    sendRemote(CFG_SET_REMOTE_MOUSE_SHAKE, false, enable ? 0 : 1);
}

void DeviceManager::getLamplight()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_LAMPLIGHT, true);
}

void DeviceManager::setLamplight(bool enable)
{
    qCInfo(lcDevice) << "DeviceManager::setLamplight:" << enable;
    sendRemote(CFG_SET_REMOTE_MOUSE_LAMPLIGHT, false, enable ? 0 : 1);
}

void DeviceManager::getSoundEffect()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_SOUND_EFFECT, true);
}

void DeviceManager::setSoundEffect(bool enable)
{
    sendRemote(CFG_SET_REMOTE_MOUSE_SOUND_EFFECT, false, enable ? 0 : 1);
}

void DeviceManager::getModule()
{
    sendRemote(CFG_REMOTE_VERSION_MODULE, true);
}

void DeviceManager::getRemoteFlashID()
{
    sendRemote(CFG_REMOTE_FLASH_ID, true);
}

void DeviceManager::getDPILevelValue()
{
    sendRemote(CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE, true);
}

void DeviceManager::getAudioVolume()
{
    sendRemote(CFG_REMOTE_AUDIO_VOLUME, true);
}

bool DeviceManager::volumeInRange(int volume) const
{
    if (mVolumeEnable)
        return volume >= mVolumeMin && volume <= mVolumeMax;
    return volume >= kDefaultVolumeMin && volume <= kDefaultVolumeMax;
}

void DeviceManager::setAudioVolume(int volume)
{
    if (!volumeInRange(volume))
        return;
    sendRemote(CFG_REMOTE_AUDIO_VOLUME, false, volume);
}

void DeviceManager::getActive()
{
    sendByType(ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_RF_LINK_STATUS, true));
}

void DeviceManager::getDongleFlashID()
{
    sendByType(ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_DONGLE_FLASH_ID, true));
}

void DeviceManager::getDevicePowerPlugIn()
{
    // The one get request that goes without the query flag.
    sendByType(ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_POWER_PLUG_IN, false));
}

void DeviceManager::getAudioEnable()
{
    sendByType(ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_GET_AUDIO_ENABLE, true));
}

void DeviceManager::responseAck(int subType)
{
    sendRemote(CFG_SET_REMOTE_RESPONSE_ACK, false, subType);
}

void DeviceManager::setBLEAudioMode(int mode)
{
    if (mDeviceType == 0)
        return;
    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE, false);
    msg.data[8] = mode == 1 ? 0x07 : 0x01;
    QMutexLocker locker(&mSendMutex);
    writeBleMsg(msg);
}

void DeviceManager::getBLEAudioMode()
{
    if (mDeviceType == 0)
        return;
    const ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_REMOTE, CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE, true);
    QMutexLocker locker(&mSendMutex);
    writeBleMsg(msg);
}

void DeviceManager::setAudioEnable(bool enable)
{
    qCInfo(lcDevice) << "DeviceManager::setAudioEnable: " << enable;
    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_SET_AUDIO_ENABLE, false);
    msg.setWord16At(8, enable ? 1 : 0);
    // Always the Bluetooth LE path, whichever transport is in use.
    QMutexLocker locker(&mSendMutex);
    writeBleMsg(msg);
}

void DeviceManager::audioEnable(bool enable)
{
    setAudioEnable(enable);
}

// ---------------------------------------------------------------------------
// Authentication

void DeviceManager::deviceAuth()
{
    qCInfo(lcDevice) << "开始设备认证！";
    QVector<quint32> table;
    quint32 modulus = 0;
    if (!ServiceConfig::getInstance().deviceAuth(&table, &modulus)) {
        if (!mAuthMissingLogged.exchange(true)) {
            qCWarning(lcDevice).noquote() << "Device authentication is not configured ("
                                          << ServiceConfig::DeviceAuthTable << "," << ServiceConfig::DeviceAuthModulus
                                          << "); the mouse stays unauthenticated";
        }
        mIsAuth = false;
        emit signalAuthResult(false);
        return;
    }

    const quint32 value = QRandomGenerator::system()->generate();
    {
        // Stored before the request leaves.
        QMutexLocker locker(&mAuthMutex);
        mChallenges.append(value);
        if (mChallenges.size() > kMaxChallenges)
            mChallenges.removeFirst();
    }

    ST_SMALL_BASE_COM_MSG msg = ST_SMALL_BASE_COM_MSG::request(MSG_CLASS_USB, USB_CFG_MSG_DEVICE_AUTH, true);
    // The remainder keeps the sign of the challenge taken as a signed value.
    const qint64 remainder = qint64(qint32(value)) % qint64(modulus);
    msg.data[8] = quint8(remainder & 0xFF);
    msg.setWord32At(9, value);
    sendByType(msg);
}

void DeviceManager::handleAuthAnswer(const ST_SMALL_BASE_COM_MSG &msg)
{
    qCInfo(lcDevice) << "进行设备认证";
    const int index = msg.byteAt(8);
    if (index > 15)
        return;
    const quint32 response = msg.word32At(9);

    QVector<quint32> table;
    quint32 modulus = 0;
    const bool configured = ServiceConfig::getInstance().deviceAuth(&table, &modulus);
    const auto answers = [&](quint32 sent) { return configured && (table.at(index) ^ sent) == response; };

    bool accepted = false;
    {
        QMutexLocker locker(&mAuthMutex);
        // Without a challenge outstanding the answer is ignored.
        if (mChallenges.isEmpty())
            return;
        int match = -1;
        for (int i = mChallenges.size() - 1; i >= 0 && match < 0; --i) {
            if (answers(mChallenges.at(i)))
                match = i;
        }
        if (match >= 0) {
            // The answered challenge and every older one are used up.
            for (int i = 0; i <= match; ++i)
                mRetiredChallenges.append(mChallenges.takeFirst());
            while (mRetiredChallenges.size() > kMaxChallenges)
                mRetiredChallenges.removeFirst();
            accepted = true;
        } else if (std::any_of(mRetiredChallenges.cbegin(), mRetiredChallenges.cend(), answers)) {
            // A late or repeated answer to a challenge already used up.
            return;
        }
    }

    if (accepted) {
        qCInfo(lcDevice) << "设备认证成功！";
        mIsAuth = true;
        setBLEAudioMode(0);
        emit signalAuthResult(true);
    } else {
        // The challenges stay outstanding: their right answers may still come.
        qCInfo(lcDevice) << "设备认证失败！";
        mIsAuth = false;
        emit signalAuthResult(false);
    }
}

// ---------------------------------------------------------------------------
// Message handling

void DeviceManager::handleMessage(ST_SMALL_BASE_COM_MSG msg)
{
    switch (msg.msgClass()) {
    case MSG_CLASS_REMOTE:
        remoteMessageHandle(msg);
        break;
    case MSG_CLASS_USB:
        usbMessageHandle(msg);
        break;
    case MSG_CLASS_INTERACTIVE:
        interactiveMessageHandle(msg);
        break;
    default:
        break;
    }
}

void DeviceManager::remoteMessageHandle(ST_SMALL_BASE_COM_MSG msg)
{
    // Only the DPI level values answer means something without the valid flag.
    if (msg.is(CFG_SET_REMOTE_MOUSE_DPI_LEVEL_VALUE)) {
        if (msg.validFlag())
            emit signalDpiLevelValue(msg.word16At(8), msg.word16At(10), msg.word16At(12));
        else
            emit signalDpiThreeLevelFunction();
        return;
    }
    if (!msg.validFlag())
        return;

    if (msg.is(CFG_REMOTE_AUDIO_VOLUME)) {
        const int volume = msg.byteAt(8);
        if (volumeInRange(volume))
            emit signalAudioVolume(volume);
    } else if (msg.is(CFG_REMOTE_VERSION_MODULE)) {
        const QString customerCode = msg.hexText(8, 3);
        const int bits = msg.byteAt(11);
        emit signalModule((bits & MODULE_BIT_LAMPLIGHT) ? 1 : 0, (bits & MODULE_BIT_SHAKE) ? 1 : 0,
                          (bits & MODULE_BIT_SOUND_EFFECT) ? 1 : 0, msg.byteAt(12), customerCode,
                          (bits & MODULE_BIT_WIRED) ? 1 : 0);
        const bool enable = bits & MODULE_BIT_VOLUME_RANGE;
        const int max = msg.byteAt(14);
        const int min = msg.byteAt(13);
        mVolumeEnable = enable;
        mVolumeMax = max;
        mVolumeMin = min;
        qCInfo(lcDevice) << "mVolumeEnable:" << enable;
        qCInfo(lcDevice) << "mVolumeMax:" << max;
        qCInfo(lcDevice) << "mVolumeMin:" << min;
        emit signalVolumeAdjust(enable, max, min);
    } else if (msg.is(CFG_REMOTE_FLASH_ID)) {
        emit signalRemoteFlashID(msg.hexText(8, 8));
    } else if (msg.is(CFG_SET_REMOTE_MOUSE_DPI)) {
        emit signalDpi(msg.byteAt(8));
    } else if (msg.is(CFG_SET_REMOTE_MOUSE_LOWBAT_REPORT)) {
        emit signalLowbatReport(msg.byteAt(8) & 0x01);
    } else if (msg.is(CFG_SET_REMOTE_MOUSE_SHAKE)) {
        // The mouse keeps vibration and sound effect as it keeps the lamplight,
        // bit 0 clear for on (what setShake/setSoundEffect send): read them alike,
        // or a wanted "on" is never confirmed and is sent again on every round.
        emit signalShake(!(msg.byteAt(8) & 0x01));
    } else if (msg.is(CFG_SET_REMOTE_MOUSE_LAMPLIGHT)) {
        emit signalLamplight((msg.byteAt(8) & 0x01) ? 0 : 1);
    } else if (msg.is(CFG_SET_REMOTE_MOUSE_SOUND_EFFECT)) {
        emit signalSoundEffect(!(msg.byteAt(8) & 0x01));
    } else if (msg.is(CFG_SET_REMOTE_OPTICAL_MOUSE_RESOLITION)) {
        emit signalCpi(msg.word16At(8));
    } else if (msg.is(CFG_SET_REMOTE_MIC_PACKET_TYPE_FORCE)) {
        emit signalAudioPacketMode((msg.byteAt(8) & 0x02) ? 1 : 0);
    }
}

void DeviceManager::usbMessageHandle(ST_SMALL_BASE_COM_MSG msg)
{
    if (msg.is(USB_CFG_MSG_DEVICE_AUTH)) {
        handleAuthAnswer(msg);
    } else if (msg.is(USB_CFG_MSG_DONGLE_FLASH_ID)) {
        if (msg.validFlag())
            emit signalDongleFlashID(msg.hexText(8, 8));
    } else if (msg.is(USB_CFG_MSG_RF_LINK_STATUS)) {
        // Which link values mean a live link is not known; an answer at all means
        // the receiver reaches the mouse.
        emit signalMouseActive(true);
    } else if (msg.is(USB_CFG_MSG_SET_AUDIO_ENABLE)) {
        if (msg.validFlag())
            emit signalAudioEnable(msg.word16At(8) & 0x01);
    }
}

void DeviceManager::interactiveMessageHandle(ST_SMALL_BASE_COM_MSG msg)
{
    switch (msg.noticeType()) {
    case TYPE_PC_REMOTE_ACTIVE_NOTICE:
        emit signalMouseActive(msg.byteAt(5) & 0x01);
        break;
    case TYPE_PC_KEY_PASSTHROUGH: {
        const int key = msg.byteAt(5);
        const int status = msg.byteAt(6);
        if (!isVoiceKey(key)) {
            emit signalForeFinishKeyEvent(key, status);
            break;
        }
        if (status != 0)
            setAudioEnable(true);
        else
            mAudioStreaming = false;
        buildClickType(key, status);
        emit signalKeyEvent(key, status);
        break;
    }
    case TYPE_PC_POWER_PLUG_NOTICE:
        emit signalDevicePowerPlugIn(msg.byteAt(7) & 0x08);
        break;
    case TYPE_PC_REMOTE_SET_NOTICE: {
        const int subType = msg.byteAt(5);
        if (subType == REMOTE_SET_DPI)
            emit signalChangeMouseDpiKey(msg.byteAt(6));
        else if (subType == REMOTE_SET_LAMPLIGHT)
            emit signalLamplight(msg.byteAt(6));
        responseAck(subType);
        break;
    }
    case TYPE_PC_BATTERY_VALUE_NOTICE:
        emit signalBatteryValue(msg.word16At(5));
        break;
    case TYPE_LOW_BAT_LEVEL_REPORT_MSG: {
        const int level = msg.word16At(5);
        if (level == 1)
            emit signalLowbat();
        else if (level == 2 && (msg.byteAt(7) & 0x04))
            emit signalMouseShutdown();
        else if (level == 2)
            emit signalMinLowbat();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Click detection

void DeviceManager::buildClickType(int key, int status)
{
    ClickDetector::Emissions emissions;
    bool undecided = false;
    {
        QMutexLocker locker(&mKeyMutex);
        emissions = status != 0 ? mKeyEvents.press(key) : mKeyEvents.release(key);
        undecided = !mKeyEvents.isEmpty();
    }
    if (undecided)
        startKeyTick();
    for (const ClickDetector::Emission &e : emissions) {
        if (e.kind == ClickDetector::Emission::LongClick && e.status == 0)
            qCInfo(lcDevice).nospace() << "long click   key:" << key << ", status:0, time:" << e.heldTicks * ClickDetector::kTickMs << "ms";
    }
    ClickDetector::emitAll(this, emissions);
}

void DeviceManager::startKeyTick()
{
    // Presses are mostly read on the HID thread; the timer belongs to the GUI
    // thread. A running tick is left alone, so its phase does not move.
    QMetaObject::invokeMethod(
        mKeyTimer,
        [timer = mKeyTimer] {
            if (!timer->isActive())
                timer->start();
        },
        QThread::currentThread() == mKeyTimer->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void DeviceManager::onKeyCheck()
{
    ClickDetector::Emissions emissions;
    bool decided = false;
    {
        QMutexLocker locker(&mKeyMutex);
        if (!mKeyEvents.isEmpty())
            emissions = mKeyEvents.tick();
        decided = mKeyEvents.isEmpty();
    }
    // A press arriving meanwhile has queued a start behind this stop.
    if (decided)
        mKeyTimer->stop();
    ClickDetector::emitAll(this, emissions);
}

void DeviceManager::resetKeyEvents()
{
    ClickDetector::Emissions emissions;
    {
        QMutexLocker locker(&mKeyMutex);
        emissions = mKeyEvents.reset();
    }
    ClickDetector::emitAll(this, emissions);
}

// ---------------------------------------------------------------------------
// Re-emitters

void DeviceManager::onUSBChange(int vid, int pid, bool enable)
{
    emit signalUSBChange(vid, pid, enable);
}

void DeviceManager::onScanFinished()
{
    emit signalScanFinished();
}

void DeviceManager::onReceiverMessage(const QByteArray &notification)
{
    QList<QByteArray> frames;
    bool streaming = false;
    if (!mBleParser.parse(notification, &frames, &streaming)) {
        // Messages over Bluetooth LE are short; the rest of the 32 bytes is zero.
        handleMessage(ST_SMALL_BASE_COM_MSG::fromBytes(notification.constData(), notification.size()));
        return;
    }
    if (streaming)
        mAudioStreaming = true;
    for (const QByteArray &frame : qAsConst(frames))
        emit signalAudioData(frame);
}
