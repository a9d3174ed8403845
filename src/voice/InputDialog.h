#pragma once

class QWidget;

// The voice input bar as far as the popups need it: ending the voice session
// and handing the closing of the voice windows to the bar. Stand-in until the
// bar itself is built; it only turns both popups' microphones off.
class InputDialog
{
public:
    static InputDialog *getInstance(QWidget *parent = nullptr);

    void stopVoiceStatus();
    void checkVoiceViewStatus();

private:
    InputDialog() = default;
};
