#pragma once

// What the window tests set up before the program's one main window is built
// (once per test process, as main builds it): the fake Bluetooth and audio,
// fresh preferences, short presenter intervals, the maker's server on loopback
// and the start-at-login prompt marked as answered, so no test waits on it.

#include "MakerServer.h"
#include "PresenterFixture.h"

#include "app/PreferencesUtils.h"
#include "mainwindow/MainWindow.h"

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
