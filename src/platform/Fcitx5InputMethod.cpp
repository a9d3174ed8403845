#include "platform/Fcitx5InputMethod.h"

#include "app/Logging.h"

#include <QDBusMessage>

namespace {

const QString kService = QStringLiteral("org.fcitx.Fcitx5");
// A typing text waits for these calls: a hung input method must not hold it up for long.
constexpr int kCallTimeoutMs = 1000;

} // namespace

Fcitx5InputMethod::Fcitx5InputMethod(const QDBusConnection &bus)
    : mBus(bus)
{
}

bool Fcitx5InputMethod::isRunning(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("NameHasOwner"));
    message << kService;
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

QString Fcitx5InputMethod::name() const
{
    return QStringLiteral("fcitx5");
}

bool Fcitx5InputMethod::composes()
{
    return state() == 2;
}

bool Fcitx5InputMethod::suspend()
{
    return call(QStringLiteral("Deactivate"));
}

void Fcitx5InputMethod::resume()
{
    call(QStringLiteral("Activate"));
}

int Fcitx5InputMethod::state()
{
    QVariant answer;
    if (!call(QStringLiteral("State"), &answer))
        return -1;
    return answer.toInt();
}

bool Fcitx5InputMethod::call(const QString &method, QVariant *answer)
{
    const QDBusMessage message = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/controller"), QStringLiteral("org.fcitx.Fcitx.Controller1"), method);
    const QDBusMessage reply = mBus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCDebug(lcPlatform).noquote() << "fcitx5:" << method << "failed:" << reply.errorName();
        return false;
    }
    if (answer && !reply.arguments().isEmpty())
        *answer = reply.arguments().constFirst();
    return true;
}
