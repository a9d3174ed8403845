#pragma once

#include "platform/InputMethodControl.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <memory>

class Fcitx5InputMethod;
class IBusInputMethod;

// Whichever input method the desktop runs, looked for again before each text
// (it may start after this program, stop, or restart on a new address):
// fcitx5 when it owns its name on the session bus, else ibus when its bus
// answers. When the environment names an input method (XMODIFIERS,
// GTK_IM_MODULE, QT_IM_MODULE) that cannot be reached, the log says so once
// and texts are typed as without one.
class DesktopInputMethod : public InputMethodControl
{
public:
    explicit DesktopInputMethod(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    ~DesktopInputMethod() override;

    QString name() const override;
    bool composes() override;
    bool suspend() override;
    void resume() override;

private:
    // The input method that runs now; null for none.
    InputMethodControl *find();

    QProcessEnvironment mEnv;
    QString mNamed;
    QString mSessionConnection;
    QDBusConnection mSession;
    std::unique_ptr<Fcitx5InputMethod> mFcitx5;
    std::unique_ptr<IBusInputMethod> mIBus;
    InputMethodControl *mCurrent = nullptr;
    InputMethodControl *mSuspended = nullptr;
    bool mToldUnreachable = false;
};
