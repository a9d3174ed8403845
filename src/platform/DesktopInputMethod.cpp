#include "platform/DesktopInputMethod.h"

#include "app/Logging.h"
#include "platform/Fcitx5InputMethod.h"
#include "platform/IBusInputMethod.h"

#include <QAtomicInt>

namespace {

// Each instance has connections of its own: tests run desktops side by side.
QString connectionName(const char *what)
{
    static QAtomicInt serial;
    return QStringLiteral("velmora-input-method-%1-%2").arg(QLatin1String(what)).arg(serial.fetchAndAddRelaxed(1));
}

// "fcitx" or "ibus" when the environment tells applications to use one.
QString namedInputMethod(const QProcessEnvironment &env)
{
    const QString modifiers = env.value(QStringLiteral("XMODIFIERS"));
    for (const QString &im : {QStringLiteral("fcitx"), QStringLiteral("ibus")}) {
        if (modifiers.contains(QStringLiteral("@im=") + im))
            return im;
        for (const char *variable : {"GTK_IM_MODULE", "QT_IM_MODULE"}) {
            if (env.value(QString::fromLatin1(variable)).startsWith(im))
                return im;
        }
    }
    return QString();
}

} // namespace

DesktopInputMethod::DesktopInputMethod(const QProcessEnvironment &env)
    : mEnv(env)
    , mNamed(namedInputMethod(env))
    , mSession(QString())
{
}

DesktopInputMethod::~DesktopInputMethod()
{
    mFcitx5.reset();
    mIBus.reset();
    if (!mSessionConnection.isEmpty())
        QDBusConnection::disconnectFromBus(mSessionConnection);
}

QString DesktopInputMethod::name() const
{
    return mCurrent ? mCurrent->name() : QString();
}

bool DesktopInputMethod::composes()
{
    InputMethodControl *im = find();
    return im && im->composes();
}

bool DesktopInputMethod::suspend()
{
    // The one composes() has just found: no second look at the buses per text.
    InputMethodControl *im = mCurrent ? mCurrent : find();
    if (!im || !im->suspend())
        return false;
    mSuspended = im;
    return true;
}

void DesktopInputMethod::resume()
{
    if (mSuspended)
        mSuspended->resume();
    mSuspended = nullptr;
}

InputMethodControl *DesktopInputMethod::find()
{
    mCurrent = nullptr;
    // Connected on first use: nothing is asked of the buses until the first text.
    if (mSessionConnection.isEmpty()) {
        mSessionConnection = connectionName("session");
        mSession = QDBusConnection::connectToBus(mEnv.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                                 mSessionConnection);
        mFcitx5 = std::make_unique<Fcitx5InputMethod>(mSession);
    }
    if (Fcitx5InputMethod::isRunning(mSession)) {
        mCurrent = mFcitx5.get();
    } else {
        const QString address = IBusInputMethod::addressFor(mEnv);
        if (address.isEmpty()) {
            mIBus.reset();
        } else if (!mIBus || mIBus->address() != address || !mIBus->isConnected()) {
            mIBus.reset();
            mIBus = std::make_unique<IBusInputMethod>(address, connectionName("ibus"));
        }
        if (mIBus && mIBus->isConnected())
            mCurrent = mIBus.get();
    }
    if (!mCurrent && !mNamed.isEmpty() && !mToldUnreachable) {
        mToldUnreachable = true;
        qCWarning(lcPlatform).noquote() << "X11 input: the input method the environment names (" + mNamed
                + ") cannot be reached; texts are typed as without one";
    }
    if (mCurrent)
        mToldUnreachable = false;
    return mCurrent;
}
