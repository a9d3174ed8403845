#pragma once

// What the window tests set up before the program's one main window is built
// (once per test process, as main builds it): the fake Bluetooth and audio,
// fresh preferences, short presenter intervals, the maker's server on loopback
// and the start-at-login prompt marked as answered, so no test waits on it.

#include "MakerServer.h"
#include "PresenterFixture.h"

#include "app/PreferencesUtils.h"
#include "mainwindow/MainWindow.h"
#include "voice/InputDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace MainWindowFixture {

inline void markAutoRunAsked(bool asked)
{
    QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
    if (asked)
        settings.setValue(QStringLiteral("config/autoRunAsked"), 1);
    else
        settings.remove(QStringLiteral("config/autoRunAsked"));
}

// The server the window's presenter talks to for the whole process.
inline MakerServer &server()
{
    static MakerServer *maker = new MakerServer;
    return *maker;
}

inline MainWindow *window()
{
    static MainWindow *made = [] {
        PresenterFixture::fakeBluetooth();
        PresenterFixture::resetPreferences();
        markAutoRunAsked(true);
        server();
        MainWindowPresenter::setIntervals(PresenterFixture::testIntervals());
        return MainWindow::getInstance();
    }();
    return made;
}

// A widget of the window, by object name; the window is built already.
template <typename T = QWidget>
T *child(const QString &name)
{
    return MainWindow::getInstance()->findChild<T *>(name);
}

// True when the connection existed; it is made again, so the wiring stays.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
bool isWired(Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    if (!QObject::disconnect(sender, signal, receiver, slot))
        return false;
    QObject::connect(sender, signal, receiver, slot);
    return true;
}

// The voice bar gets the presenter's command words, server answers and the
// pointer's entering and leaving of the window.
inline bool isVoiceBarWired(MainWindow *window, InputDialog *bar)
{
    MainWindowPresenter *presenter = window->presenter();
    return isWired(presenter, &MainWindowPresenter::signalLoadUserCommandWord, bar, &InputDialog::onGetUserCommandWord)
           && isWired(presenter, &MainWindowPresenter::signalDirectUIsToInput, bar, &InputDialog::onGetDirectUIs)
           && isWired(presenter, &MainWindowPresenter::signalLocalIpId, bar, &InputDialog::onLocalIpId)
           && isWired(window, &MainWindow::signalsMouseEnter, bar, &InputDialog::onMouseEnterMainwindow)
           && isWired(window, &MainWindow::signalsMouseLeave, bar, &InputDialog::onMouseLeaveMainwindow);
}

// The window of that class if one was made, without making it.
template <typename T>
T *madeWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget))
            return window;
    }
    return nullptr;
}

inline UserPreferences stored()
{
    return PreferencesUtils::getInstance()->getUserPreferences();
}

// Ends a modal dialog with 0 as soon as it shows, so a test can run the code
// that execs it.
class RejectWhenShown : public QObject
{
public:
    explicit RejectWhenShown(QDialog *dialog)
        : mDialog(dialog)
    {
        dialog->installEventFilter(this);
    }
    ~RejectWhenShown() override { mDialog->removeEventFilter(this); }
    int shown = 0;
    QPoint shownAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == mDialog && event->type() == QEvent::Show) {
            ++shown;
            shownAt = mDialog->pos();
            // The dialog may show again after this watcher is gone: capture only the dialog.
            QDialog *dialog = mDialog;
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(0); });
        }
        return false;
    }

private:
    QDialog *mDialog;
};

} // namespace MainWindowFixture
