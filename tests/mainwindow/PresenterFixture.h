#pragma once

// What every presenter test sets up: stand-ins for the system's Bluetooth and
// audio (installed once per process, before the device link is first used), a
// fresh preferences file, short intervals and a presenter on a fake view.

#include "FakeMainWindowView.h"

#include "app/PreferencesUtils.h"
#include "audio/FakeAudioSystem.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "device/RecordManager.h"
#include "mainwindow/MainWindowPresenter.h"

#include <QFile>
#include <QTimer>

#include <memory>

namespace PresenterFixture {

// The fake Bluetooth of the device link; made on the first call of the process.
inline FakeBleBackend *fakeBluetooth()
{
    static FakeBleBackend *backend = [] {
        RecordManager::setDefaultAudioSystem(new FakeAudioSystem);
        BLEManager::setDefaultBackend(new FakeBleBackend);
        FakeBleBackend *made = BLEManager::getInstance()->findChild<FakeBleBackend *>();
        BLEManager::setDefaultBackend(nullptr);
        return made;
    }();
    return backend;
}

// Starts from the defaults, then applies `change` and stores the result.
template <typename Change>
void setPreferences(Change change)
{
    QFile::remove(PreferencesUtils::preferencesFilePath());
    UserPreferences preferences = PreferencesUtils::getInstance()->getUserPreferences();
    change(preferences);
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

inline void resetPreferences()
{
    setPreferences([](UserPreferences &) {});
}

// Short enough for tests, long enough that a guard never runs out by itself.
inline MainWindowPresenter::Intervals testIntervals()
{
    MainWindowPresenter::Intervals iv;
    iv.supervisionMs = 150;
    iv.settingsSyncMs = 150;
    iv.serverSequenceMs = 20;
    iv.serverTimeoutMs = 2000;
    iv.warningHintMs = 50;
    iv.lowbatBlinkMs = 20;
    iv.pairingCheckMs = 50;
    iv.autoRunRecheckMs = 20;
    return iv;
}

struct Presenter {
    FakeMainWindowView view;
    std::unique_ptr<MainWindowPresenter> presenter;

    explicit Presenter(const MainWindowPresenter::Intervals &intervals = testIntervals())
    {
        fakeBluetooth();
        MainWindowPresenter::setIntervals(intervals);
        presenter.reset(new MainWindowPresenter(&view));
    }
    ~Presenter() { presenter.reset(); }

    MainWindowPresenter *operator->() const { return presenter.get(); }
    QTimer *timer(const char *name) const { return presenter->findChild<QTimer *>(QLatin1String(name)); }
};

} // namespace PresenterFixture
