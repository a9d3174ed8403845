#include "voice/PresenterHarness.h"

#include "device/DeviceManager.h"
#include "mouse/SimulatedMouse.h"
#include "platform/WinUtils.h"
#include "speech/BaiduSpeech.h"
#include "speech/IFlyWebSpeech.h"
#include "voice/VoiceRig.h"
#include "ThreadSignalCounter.h"

#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {
constexpr int kWait = 10000;

const QHash<QString, const char *> &timerNames()
{
    static const QHash<QString, const char *> names{
        {"click", "mTimerCheckIsLongClick"}, {"guard", "mTimerStartGuard"},
        {"single", "mTimerSingleKeyStop"},   {"delay", "mTimerDelayHide"},
        {"poll", "mTimerCloseTranslateView"}, {"sync", "mTimerDeviceVolume"},
        {"tick", "mTimerVolume"},             {"anim", "mTimerRecogningAnimation"}};
    return names;
}
} // namespace

PresenterHarness::PresenterHarness(VoiceRig *rig)
    : mRig(rig)
{
}

PresenterHarness::~PresenterHarness()
{
    mPresenter.reset();
    mView.reset();
}

void PresenterHarness::make()
{
    mPresenter.reset();
    mView.reset(new RecordingInputView);
    mView->volumeSample = 3600 * 1000;
    mPresenter.reset(new InputPresenter(mView.get()));
    mPresenter->setIntervals(VoiceRig::frozenIntervals());
    mView->setPresenter(mPresenter.get());
    mView->clear();
}

QStringList PresenterHarness::actions() const
{
    return mView->actions({"setTextLanguageText"});
}

QStringList PresenterHarness::volumeMessages() const
{
    QStringList out;
    if (!mRig->mouse)
        return out;
    for (const QByteArray &msg : mRig->mouse->received()) {
        if ((quint8(msg.at(0)) & 0x1F) != 1 || (quint8(msg.at(5)) & 0x0F) != 3 || quint8(msg.at(6)) != 24)
            continue;
        out << ((quint8(msg.at(7)) & 0x01) ? QStringLiteral("get") : QStringLiteral("set %1").arg(quint8(msg.at(8))));
    }
    return out;
}

QString PresenterHarness::apply(const QString &words)
{
    for (const QString &word : words.split(' ', Qt::SkipEmptyParts)) {
        const QString error = applyOne(word);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString PresenterHarness::applyOne(const QString &word)
{
    InputPresenter *p = mPresenter.get();
    RecordingInputView *v = mView.get();
    const QString value = word.section('=', 1);
    const int number = value.toInt();

    // Preferences.
    if (word == "single-key") {
        VoiceRig::setPreferences([](UserPreferences &u) { u.keyType = 1; });
    } else if (word.startsWith("key-type=")) {
        VoiceRig::setPreferences([number](UserPreferences &u) { u.keyType = number; });
    } else if (word == "click-mode") {
        VoiceRig::setPreferences([](UserPreferences &u) { u.isClickMode = 1; });
    } else if (word.startsWith("target=")) {
        VoiceRig::setPreferences([number](UserPreferences &u) { u.voiceTranslateTargetLanguage = number; });
    } else if (word.startsWith("autosend=")) {
        VoiceRig::setPreferences([number](UserPreferences &u) { u.isAutoSendMode = number; });
    } else if (word.startsWith("lang=")) {
        // The speech-language picker stores both rows together.
        VoiceRig::setPreferences([number](UserPreferences &u) {
            u.recognitionLanguage = number;
            u.voiceTranslateSourceLanguage = number;
        });
    } else if (word == "ifly") {
        // Nothing stores this switch; only a broadcast record carries it.
        VoiceRig::setPreferences([](UserPreferences &u) { u.useIFlySpeech = true; });

    // Device.
    } else if (word == "unauth") {
        mRig->disconnectMouse();
    } else if (word == "ble") {
        // The mouse now talks over Bluetooth LE; the click rule asks only the transport.
        DeviceManager::getInstance()->openBLEDevice("{C8:47:8C:10:20:30}");
    } else if (word == "module") {
        // Emitted on the read thread, maybe before a wait would begin.
        const ThreadSignalCounter range(DeviceManager::getInstance(), &DeviceManager::signalVolumeAdjust);
        DeviceManager::getInstance()->getModule();
        if (!QTest::qWaitFor([&range] { return range.count() > 0; }, kWait))
            return "the mouse's module answer did not come";
    } else if (word.startsWith("mouse=")) {
        mRig->mouse->volume = number;
    } else if (word.startsWith("wait=")) {
        if (!QTest::qWaitFor([p, number] { return p->getCurVolume() == number; }, kWait))
            return QString("the mouse did not report volume %1").arg(number);

    // View.
    } else if (word == "barShown") {
        v->barHidden = false;
    } else if (word == "foShown" || word == "noFoShown") {
        (word == "foShown" ? v->focusHidden : v->noFocusHidden) = false;
    } else if (word.startsWith("foPage=")) {
        v->focusPage = number;
    } else if (word.startsWith("noFoPage=")) {
        v->noFocusPage = number;
    } else if (word == "overBar" || word == "awayBar") {
        v->pointerOverBar = word == "overBar";
    } else if (word == "overFo") {
        v->pointerOverFocus = true;
    } else if (word == "overNoFo") {
        v->pointerOverNoFocus = true;
    } else if (word == "editFo") {
        v->focusEditing = true;
    } else if (word == "editNoFo") {
        v->noFocusEditing = true;
    } else if (word == "searchPicker") {
        v->searchLanguagePickerHidden = false;
    } else if (word == "pairPicker") {
        v->pairPickerHidden = false;
    } else if (word == "comboPicker") {
        v->comboPickerHidden = false;
    } else if (word == "caret") {
        WinUtils::getInstance()->setFocusSourceForTest([] { return QPoint(300, 200); }, [] { return QString("Editor"); });

    // Keys.
    } else if (QRegularExpression("^[pr][1-6]$").match(word).hasMatch()) {
        p->onKeyEvent(word.mid(1).toInt(), word.startsWith('p') ? 1 : 0);
    } else if (word == "long1" || word == "long0") {
        p->onLongClickListener(6, word.endsWith('1') ? 1 : 0);
    } else if (word == "dbl1" || word == "dbl0") {
        p->onDoubleClickListener(6, word.endsWith('1') ? 1 : 0);
    } else if (word.startsWith("force")) {
        p->onForceFinshView(word.mid(5).toInt(), 1);

    // Recogniser.
    } else if (word == "begin") {
        p->onRecBegin();
    } else if (word.startsWith("f:")) {
        p->onRecFlushResult(word.mid(2));
    } else if (word.startsWith("r:")) {
        p->onRecResult(word.mid(2));
    } else if (word == "end") {
        p->onRecFinish();
    } else if (word == "error") {
        p->onRecError(-1, "relay failure");
    } else if (QRegularExpression("^v\\d+(\\*\\d+)?$").match(word).hasMatch()) {
        const int level = word.mid(1).section('*', 0, 0).toInt();
        const int times = word.contains('*') ? word.section('*', 1).toInt() : 1;
        for (int i = 0; i < times; ++i)
            p->onRecVolume(level);
    } else if (word == "+1" || word == "-1") {
        emit BaiduSpeech::getInstance()->signalChangeVolume(word.toInt());

    // Timers.
    } else if (timerNames().contains(word)) {
        if (!VoiceRig::fire(p, timerNames().value(word)))
            return word + ": the timer does not run";
    } else if ((word.startsWith('?') || word.startsWith('!')) && timerNames().contains(word.mid(1))) {
        if (VoiceRig::isRunning(p, timerNames().value(word.mid(1))) != word.startsWith('?'))
            return word + ": the timer is " + (word.startsWith('?') ? "not running" : "running");

    } else if (word == "watch") {
        p->startCloseViewTimer();

    // Checks.
    } else if (word == "|") {
        v->clear(); // actions() lists what follows
    } else if (word == "?relay" || word == "!relay") {
        if (BaiduSpeech::getInstance()->isRunning() != word.startsWith('?'))
            return word + ": the relay session is " + (word.startsWith('?') ? "not running" : "running");
    } else if (word == "?ifly" || word == "!ifly") {
        if (IFlyWebSpeech::getInstance()->isRunning() != word.startsWith('?'))
            return word + ": the iFlytek session is " + (word.startsWith('?') ? "not running" : "running");
    } else {
        return "unknown word " + word;
    }
    return QString();
}
