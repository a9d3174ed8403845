#include "dialogs/UpdatePresenter.h"

#include "app/Constants.h"
#include "app/Logging.h"
#include "app/TextUtils.h"
#include "dialogs/UpdateView.h"
#include "platform/FileManagerUtils.h"
#include "server/HttpManager.h"
#include "server/HttpRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

UpdatePresenter::UpdatePresenter(UpdateView *view, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mHttpManager(HttpManager::getInstance())
{
}

QString UpdatePresenter::installerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/VelmoraInstaller.dmg");
}

void UpdatePresenter::onVersion(VersionInfo vi)
{
    qCDebug(lcDialogs) << "UpdateDialog::onVersion:" << TextUtils::logExcerpt(vi.version);
    qCDebug(lcDialogs) << "UpdatePresenter:APP_VERSION: " << APP_VERSION;
    mVersionInfo = vi;
    if (vi.version == APP_VERSION) {
        qCDebug(lcDialogs) << "0";
        mView->setNewestVersion(QStringLiteral("版本号：%1").arg(APP_VERSION));
        mView->setStackedWidgetCurrentIndex(0);
        return;
    }
    qCDebug(lcDialogs) << "1";
    mView->setStackedWidgetCurrentIndex(1);
    mView->setDiscoverNewestVersionInfo(versionNotes(vi));
}

QString UpdatePresenter::versionNotes(const VersionInfo &info)
{
    QString notes = QStringLiteral("发现新版本:") + info.version;
    for (const QString &part : info.description.split(QLatin1Char('#')))
        notes += QStringLiteral("\r\n") + part;
    return notes;
}

void UpdatePresenter::onButtonUpdate()
{
    mView->closeAppAutoRunView();
    onUpdate();
}

void UpdatePresenter::onUpdate()
{
    mView->setProgressBarValue(0);
    mView->setProgressBarMaximum(100);
    mView->setStackedWidgetCurrentIndex(2);

    const QString path = installerPath();
    qCDebug(lcDialogs) << "filepath: " << path;
    if (QFile::exists(path)) {
        QFile::remove(path);
        qCDebug(lcDialogs) << "removed the earlier download";
    }
    // A fresh home has no download folder yet; the download needs it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    mAnnouncedSize = -1;

    QPointer<UpdatePresenter> self(this);
    mHttpManager->downloadApp(
        mVersionInfo.version, path,
        [self](int total, int received) {
            if (!self)
                return;
            qCDebug(lcDialogs) << "total:" << total << ", progress:" << received;
            if (total >= 0)
                self->mAnnouncedSize = total;
            self->mView->setProgressBarMaximum(total);
            self->mView->setProgressBarValue(received);
        },
        [self](bool ok, QString filePath) {
            if (!self)
                return;
            if (ok)
                self->onDownloaded(filePath);
            else
                self->mView->setStackedWidgetCurrentIndex(1);
        },
        [self](QString url, QNetworkReply::NetworkError error) {
            if (!self)
                return;
            qCDebug(lcDialogs).noquote() << "url:" << HttpRequest::loggable(url) << " download failed!"
                                         << " error:" << error;
            self->mView->setStackedWidgetCurrentIndex(1);
        });
}

void UpdatePresenter::onDownloaded(const QString &path)
{
    // A transfer without a network error can still have brought nothing, or
    // less than the server announced: such a file is not offered to the user.
    const QFileInfo file(path);
    const qint64 size = file.exists() ? file.size() : -1;
    if (size <= 0 || (mAnnouncedSize >= 0 && size != mAnnouncedSize)) {
        qCWarning(lcDialogs) << "download check failed: size" << size << "announced" << mAnnouncedSize;
        QFile::remove(path);
        mView->setStackedWidgetCurrentIndex(1);
        return;
    }
    mView->toHide();
    mView->closeAppAutoRunView();
    QTimer::singleShot(ShowFileDelayMs, this, [path] { FileManagerUtils::showFile(path); });
}

void UpdatePresenter::onButtonCancel()
{
    mHttpManager->cancelDownload();
}

void UpdatePresenter::onButtonOk()
{
    mView->toHide();
}

void UpdatePresenter::onButtonOnVerra()
{
    mView->toHide();
}

void UpdatePresenter::toHide()
{
    mView->toHide();
}

bool UpdatePresenter::isHidden()
{
    return mView->isHidden();
}

void UpdatePresenter::toShow()
{
    mView->toShow();
}
