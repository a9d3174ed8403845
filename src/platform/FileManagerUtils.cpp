#include "platform/FileManagerUtils.h"

#include "app/Logging.h"
#include "app/WebAddress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

void FileManagerUtils::showFile(const QString &filePath)
{
    const QString absolute = QFileInfo(filePath).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcPlatform) << "showFile: no session bus, opening the folder";
        openFolderOf(absolute);
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the windows.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolute](QDBusPendingCallWatcher *finished) {
                         if (finished->isError()) {
                             qCDebug(lcPlatform).noquote()
                                 << "showFile: no file manager answered:" << finished->error().name();
                             openFolderOf(absolute);
                         } else {
                             qCDebug(lcPlatform) << "showFile: shown in the file manager";
                         }
                         finished->deleteLater();
                     });
}

bool FileManagerUtils::openFolderOf(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir(folder).exists()) {
        qCWarning(lcPlatform) << "openFolderOf: the folder does not exist";
        return false;
    }
    return openAddress(QUrl::fromLocalFile(folder));
}
