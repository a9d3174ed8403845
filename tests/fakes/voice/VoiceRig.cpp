#include "voice/VoiceRig.h"

#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "audio/FakeAudioSystem.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/DeviceManager.h"
#include "device/RecordManager.h"
#include "hidapi/FakeHidapi.h"
#include "mouse/SimulatedMouse.h"
#include "mouse/TestAuthentication.h"
#include "platform/RecordingInputBackend.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {
using TestAuthentication::kModulus;
using TestAuthentication::kTable;
constexpr int kWait = 10000;
} // namespace

const QString VoiceRig::TextRecordPath = QStringLiteral("/DravikVelmoraV2Mac/textrecord/upload");
const QString VoiceRig::TranslatePath = QStringLiteral("/api/trans/vip/translate");

FakeAudioSystem *VoiceRig::audioSystem()
{
    // Made before the recorder and the device link, which keep the first one they get.
    static FakeAudioSystem *system = [] {
        auto *made = new FakeAudioSystem;
        made->devices = QStringList{"Built-in Audio", "Sorvane USB Receiver"};
        RecordManager::setDefaultAudioSystem(made);
        RecordManager::getInstance();
        BLEManager::setDefaultBackend(new FakeBleBackend());
        BLEManager::getInstance();
        BLEManager::setDefaultBackend(nullptr);
        return made;
    }();
    return system;
}

VoiceRig::VoiceRig()
{
    QStandardPaths::setTestModeEnabled(true);
    audioSystem();
    server.listen();
    server.setRoute(TextRecordPath, 200, "{\"code\":1,\"msg\":\"ok\",\"data\":{}}");
    recognition = relay.addServer();
    relay.setAnswers({FakeRelay::portList({{recognition->port(), 0}})});
    relay.configure();
    ServiceConfig &config = ServiceConfig::getInstance();
    config.setValue(ServiceConfig::ServerUrl, server.baseUrl());
    config.setValue(ServiceConfig::TranslateUrl, server.baseUrl());
    config.setValue(ServiceConfig::TranslateAppId, TranslateAppId);
    config.setValue(ServiceConfig::TranslateSecret, TranslateSecret);
    ifly.listen();
    config.setValue(ServiceConfig::IflyUrl, ifly.url());
    config.setValue(ServiceConfig::IflyAppId, "voice-test-ifly-app");
    config.setValue(ServiceConfig::IflyApiKey, IFlyApiKey);
    config.setValue(ServiceConfig::IflyApiSecret, IFlyApiSecret);
    config.setValue(ServiceConfig::DeviceAuthModulus, kModulus);
    config.setValue(ServiceConfig::DeviceAuthTable, kTable);
    resetPreferences();
}

VoiceRig::~VoiceRig()
{
    disconnectMouse();
}

bool VoiceRig::connectMouse()
{
    DeviceManager *device = DeviceManager::getInstance();
    device->close();
    FakeHid::reset();
    mouse.reset(new SimulatedMouse());
    mouse->plugIn();
    if (!device->openHidDevice(mouse->vid(), mouse->pid()))
        return false;
    device->deviceAuth();
    return QTest::qWaitFor([device] { return device->isAuth(); }, kWait);
}

void VoiceRig::disconnectMouse()
{
    DeviceManager::getInstance()->close();
    mouse.reset();
    FakeHid::reset();
}

void VoiceRig::setPreferences(const std::function<void(UserPreferences &)> &change)
{
    PreferencesUtils *store = PreferencesUtils::getInstance();
    UserPreferences preferences = store->getUserPreferences();
    change(preferences);
    store->setUserPreferences(preferences);
}

void VoiceRig::resetPreferences()
{
    setPreferences([](UserPreferences &p) { p = UserPreferences(); });
}

FakeAudioInput *VoiceRig::microphone() const
{
    return audioSystem()->lastInput();
}

QList<QPair<int, QString>> VoiceRig::textRecords() const
{
    QList<QPair<int, QString>> records;
    for (const FakeHttpServer::Request &request : server.requests(TextRecordPath)) {
        const QJsonObject object = QJsonDocument::fromJson(request.body).object();
        records << qMakePair(object.value("type").toInt(), object.value("src").toString());
    }
    return records;
}

InputPresenter::Intervals VoiceRig::frozenIntervals()
{
    const int never = 3600 * 1000;
    InputPresenter::Intervals intervals;
    intervals.startGuard = never;
    intervals.clickCheck = never;
    intervals.wrongClick = never;
    intervals.recogningAnimation = never;
    intervals.closeView = never;
    intervals.deviceVolume = never;
    intervals.delayHideCommand = never + 1;
    intervals.delayHideInput = never;
    intervals.clipboardPoll = never;
    intervals.selectionWait = never;
    intervals.singleKeyStop = never;
    return intervals;
}

bool VoiceRig::fire(InputPresenter *presenter, const char *timerName)
{
    QTimer *timer = presenter->findChild<QTimer *>(QString::fromLatin1(timerName));
    if (!timer || !timer->isActive())
        return false;
    if (timer->isSingleShot())
        timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QCoreApplication::sendPostedEvents(presenter, QEvent::MetaCall);
    return true;
}

bool VoiceRig::isRunning(InputPresenter *presenter, const char *timerName)
{
    QTimer *timer = presenter->findChild<QTimer *>(QString::fromLatin1(timerName));
    return timer && timer->isActive();
}

QString VoiceRig::typed(const RecordingInputBackend &backend)
{
    QString out;
    for (const InputKeyEvent &event : backend.events()) {
        if (!event.keyDown)
            continue;
        if (!event.text.isEmpty())
            out += event.text;
        else if (event.keyCode == 51 && event.flags == 0)
            out += QStringLiteral("⌫");
        else
            out += QStringLiteral("[%1]").arg(event.keyCode);
    }
    return out;
}
