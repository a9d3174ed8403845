#include "app/SingleApplication.h"
#include "app/Logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextCodec>
#include <QTextStream>
#include <QWidget>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only we may enter, as Qt's runtime location makes one: created 0700,
// taken only when it is a real folder of our own, its mode set back to 0700.
// Another user who planted the folder first cannot hold or watch our socket.
bool privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        qCWarning(lcApp).noquote() << "SingleApplication: not a private folder of ours:" << path;
        return false;
    }
    return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

// XDG_RUNTIME_DIR holds the socket only when it is a folder of our own that
// nobody else may write to; otherwise another user could plant or replace it.
bool privateRuntimeDir(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qCWarning(lcApp) << "SingleApplication: XDG_RUNTIME_DIR is not a private folder of ours; not used";
        return false;
    }
    return true;
}

// Only a socket file of our own user is spoken to: another user must not receive our
// arguments by planting the name first.
bool ownedByAnotherUser(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.ownerId() != uint(::getuid());
}

} // namespace

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , mIsRunning(false)
    , mLocalServer(nullptr)
    , mServerName(serverName())
{
    initLocalConnection();
}

SingleApplication::~SingleApplication() = default;

QString SingleApplication::serverName()
{
    const QString runtimeDir = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtimeDir.isEmpty() && privateRuntimeDir(runtimeDir))
        return QDir(runtimeDir).filePath("Velmora");
    const QStringList folders{QDir(QDir::tempPath()).filePath(QStringLiteral("Velmora-%1").arg(::getuid())),
                              QDir::home().filePath(QStringLiteral(".velmora-runtime"))};
    for (const QString &folder : folders) {
        if (privateFolder(folder))
            return QDir(folder).filePath("Velmora");
    }
    return QString();
}

bool SingleApplication::isRunning()
{
    return mIsRunning;
}

void SingleApplication::setActivationWindow(QWidget *window)
{
    mActivationWindow = window;
}

void SingleApplication::initLocalConnection()
{
    mIsRunning = false;
    if (mServerName.isEmpty()) {
        qCWarning(lcApp) << "SingleApplication: no private folder for the instance socket; not guarding";
        return;
    }
    if (ownedByAnotherUser(mServerName)) {
        qCWarning(lcApp) << "SingleApplication: the instance socket belongs to another user";
        return;
    }
    QLocalSocket socket;
    socket.connectToServer(mServerName, QIODevice::ReadWrite);
    if (socket.waitForConnected(500)) {
        mIsRunning = true;
        QTextStream stream(&socket);
        stream.setCodec(QTextCodec::codecForName("UTF-8"));
        const QStringList args = QCoreApplication::arguments();
        stream << (args.size() < 2 ? QString() : args.last());
        stream.flush();
        socket.waitForBytesWritten(30000);
        return;
    }
    newLocalServer();
}

void SingleApplication::newLocalServer()
{
    mLocalServer = new QLocalServer(this);
    // Only our own user may connect.
    mLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mLocalServer, &QLocalServer::newConnection, this, &SingleApplication::newLocalConnection);
    if (mLocalServer->listen(mServerName))
        return;
    // A socket file left by an instance that did not end cleanly.
    if (mLocalServer->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(mServerName);
        mLocalServer->listen(mServerName);
    }
}

void SingleApplication::newLocalConnection()
{
    QLocalSocket *socket = mLocalServer->nextPendingConnection();
    if (!socket)
        return;
    // The text handed over is not used; wait for it so the sender is not cut off.
    socket->waitForReadyRead(1000);
    delete socket;
    activateWindow();
}

void SingleApplication::activateWindow()
{
    if (!mActivationWindow)
        return;
    mActivationWindow->raise();
    mActivationWindow->activateWindow();
    mActivationWindow->setWindowState((mActivationWindow->windowState() & ~Qt::WindowMinimized)
                                      | Qt::WindowActive);
    mActivationWindow->show();
}
