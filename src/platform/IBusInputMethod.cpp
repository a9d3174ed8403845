#include "platform/IBusInputMethod.h"

#include "app/Logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

namespace {

const QString kService = QStringLiteral("org.freedesktop.IBus");
const QString kPath = QStringLiteral("/org/freedesktop/IBus");
constexpr int kCallTimeoutMs = 1000;
// ibus-daemon's address file is a few comment lines and two settings.
constexpr qint64 kAddressFileMax = 4096;

QString machineId()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromLatin1(file.readLine(64).trimmed());
    }
    return QString();
}

// Where ibus-daemon writes its address for a display: <config>/ibus/bus/<machine id>-<host>-<display number>.
QString addressFile(const QProcessEnvironment &env)
{
    QString config = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty())
        config = env.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    QString host = QStringLiteral("unix");
    QString number = QStringLiteral("0");
    const QString wayland = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString display = env.value(QStringLiteral("DISPLAY"));
    if (!wayland.isEmpty()) {
        number = wayland;
    } else if (!display.isEmpty()) {
        const int colon = display.lastIndexOf(QLatin1Char(':'));
        if (colon > 0)
            host = display.left(colon);
        number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    }
    return QDir(config).filePath(QStringLiteral("ibus/bus/%1-%2-%3").arg(machineId(), host, number));
}

} // namespace

QString IBusInputMethod::addressFor(const QProcessEnvironment &env)
{
    const QString address = env.value(QStringLiteral("IBUS_ADDRESS"));
    if (!address.isEmpty())
        return address;
    QString path = env.value(QStringLiteral("IBUS_ADDRESS_FILE"));
    if (path.isEmpty())
        path = addressFile(env);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.read(kAddressFileMax).split('\n')) {
        if (line.startsWith("IBUS_ADDRESS="))
            return QString::fromUtf8(line.mid(13).trimmed());
    }
    return QString();
}

IBusInputMethod::IBusInputMethod(const QString &address, const QString &connectionName)
    : mAddress(address)
    , mConnectionName(connectionName)
    , mBus(QDBusConnection::connectToBus(address, connectionName))
{
}

IBusInputMethod::~IBusInputMethod()
{
    QDBusConnection::disconnectFromBus(mConnectionName);
}

bool IBusInputMethod::isConnected() const
{
    return mBus.isConnected();
}

QString IBusInputMethod::name() const
{
    return QStringLiteral("ibus");
}

bool IBusInputMethod::composes()
{
    const QString engine = globalEngine();
    if (!engine.isEmpty())
        return !engine.startsWith(QLatin1String("xkb:"));
    // Without a global engine each application has its own, which cannot be
    // asked for: typed past, a text arrives right with any of them.
    const QDBusMessage global = call(kService, QStringLiteral("GetUseGlobalEngine"));
    return global.type() == QDBusMessage::ReplyMessage && !global.arguments().isEmpty()
        && !global.arguments().constFirst().toBool();
}

bool IBusInputMethod::suspend()
{
    return false;
}

void IBusInputMethod::resume()
{
}

QString IBusInputMethod::globalEngine()
{
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kService, QStringLiteral("GlobalEngine")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    QVariant value = reply.arguments().constFirst();
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return QString();
    // An IBusEngineDesc: (type name, attachments, engine name, ...).
    const QDBusArgument description = value.value<QDBusArgument>();
    if (description.currentType() != QDBusArgument::StructureType)
        return QString();
    QString typeName;
    QVariantMap attachments;
    QString engine;
    description.beginStructure();
    description >> typeName >> attachments >> engine;
    return typeName == QLatin1String("IBusEngineDesc") ? engine : QString();
}

QDBusMessage IBusInputMethod::call(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = mBus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCDebug(lcPlatform).noquote() << "ibus:" << method << "failed:" << reply.errorName();
    return reply;
}
