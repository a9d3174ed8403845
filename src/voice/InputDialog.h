#pragma once

#include "app/CommandWord.h"
#include "server/DirectUI.h"

#include <QList>
#include <QObject>

class QWidget;

// The voice input bar as far as the popups and the main window need it: ending
// the voice session, handing the closing of the voice windows to the bar, and
// what the main window feeds it. Stand-in until the bar itself is built; it
// only turns both popups' microphones off, and the main window's slots are
// empty until the bar fills them.
class InputDialog : public QObject
{
    Q_OBJECT
public:
    static InputDialog *getInstance(QWidget *parent = nullptr);

    void stopVoiceStatus();
    void checkVoiceViewStatus();

    // The bar stores the flag with its presenter.
    void setDeviceEnable(bool enable);
    // The bar answers the microphone volume its presenter last heard of.
    int getCurVolume();

public slots:
    // The bar hands these on to its presenter and windows.
    void onLocalIpId(int id);
    void onGetUserCommandWord(QList<CommandWord> words);
    void onGetDirectUIs(QList<DirectUI> directUIs);
    // The bar keeps whether the pointer is over the main window.
    void onMouseEnterMainwindow();
    void onMouseLeaveMainwindow();

private:
    InputDialog() = default;
};
