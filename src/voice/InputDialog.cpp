#include "InputDialog.h"

#include "app/Logging.h"
#include "app/Singleton.h"
#include "popups/FocusFollowDialog.h"
#include "popups/NoFocusFollowDialog.h"

#include <atomic>

InputDialog *InputDialog::getInstance(QWidget *)
{
    static std::atomic<InputDialog *> instance{nullptr};
    return lazySingleton(instance, [] { return new InputDialog(); });
}

void InputDialog::stopVoiceStatus()
{
    qCDebug(lcVoice) << "InputDialog::stopVoiceStatus";
    FocusFollowDialog::getInstance()->setMicStatus(false);
    NoFocusFollowDialog::getInstance()->setMicStatus(false);
}

void InputDialog::checkVoiceViewStatus()
{
    qCDebug(lcVoice) << "InputDialog::checkVoiceViewStatus";
}

void InputDialog::setDeviceEnable(bool)
{
}

int InputDialog::getCurVolume()
{
    return 0;
}

void InputDialog::onLocalIpId(int)
{
}

void InputDialog::onGetUserCommandWord(QList<CommandWord>)
{
}

void InputDialog::onGetDirectUIs(QList<DirectUI>)
{
}

void InputDialog::onMouseEnterMainwindow()
{
}

void InputDialog::onMouseLeaveMainwindow()
{
}
