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
    mIsChecking = false;
    // A running download keeps its page; the record waits for its end.
    if (isDownloading()) {
        mIsVersionNew = true;
        return;
    }
    showVersion();
}

void UpdatePresenter::showVersion()
{
    if (mVersionInfo.version == APP_VERSION) {
        qCDebug(lcDialogs) << "0";
        mView->setNewestVersion(QStringLiteral("版本号：%1").arg(APP_VERSION));
        mView->setStackedWidgetCurrentIndex(NewestPage);
        return;
    }
    qCDebug(lcDialogs) << "1";
    mView->setStackedWidgetCurrentIndex(DiscoverPage);
    mView->setDiscoverNewestVersionInfo(versionNotes(mVersionInfo));
}

QString UpdatePresenter::versionNotes(const VersionInfo &info)
{
    QString notes = QStringLiteral("发现新版本:") + info.version;
    for (const QString &part : info.description.split(QLatin1Char('#')))
        notes += QStringLiteral("\r\n") + part;
    return notes;
}

void UpdatePresenter::onVersionCheckStarted()
{
    if (!isDownloading())
        showCheck(false);
}

void UpdatePresenter::onVersionCheckFailed()
{
    // Only the check this page waits for: an answer or a download may have come first.
    if (mIsChecking && !isDownloading())
        showCheck(true);
}

void UpdatePresenter::showCheck(bool failed)
{
    mIsChecking = !failed;
    mView->setCheckText(failed ? checkFailedText() : checkingText());
    mView->setRetryButtonVisible(failed);
    mView->setStackedWidgetCurrentIndex(CheckPage);
}

void UpdatePresenter::onButtonRetry()
{
    onVersionCheckStarted();
    emit signalCheckVersion();
}

void UpdatePresenter::showPage(int page)
{
    if (isDownloading() || (page != NewestPage && page != DiscoverPage))
        return;
    mIsChecking = false;
    mView->setStackedWidgetCurrentIndex(page);
}

void UpdatePresenter::onButtonUpdate()
{
    mView->closeAppAutoRunView();
    onUpdate();
}

void UpdatePresenter::onUpdate()
{
    if (isDownloading())
        return;
    mDownload = ++mDownloadCount;
    mIsVersionNew = false;
    mIsChecking = false;
    mView->setProgressBarValue(0);
    mView->setProgressBarMaximum(100);
    mView->setStackedWidgetCurrentIndex(DownloadPage);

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
    const int download = mDownload;
    auto current = [self, download] { return self && self->mDownload == download; };
    mHttpManager->downloadApp(
        mVersionInfo.version, path,
        [self, current](qint64 total, qint64 received) {
            if (!current())
                return;
            qCDebug(lcDialogs) << "total:" << total << ", progress:" << received;
            // Without a length the bar only shows that something goes on. The
            // server client reports nothing above its cap, so the sizes fit an int.
            if (total >= 0)
                self->mAnnouncedSize = total;
            self->mView->setProgressBarMaximum(total >= 0 ? int(total) : 0);
            self->mView->setProgressBarValue(total >= 0 ? int(received) : 0);
        },
        [self, current](bool ok, QString filePath) {
            if (!current())
                return;
            if (ok)
                self->onDownloaded(filePath);
            else
                self->endDownload(false);
        },
        [self, current](QString url, QNetworkReply::NetworkError error) {
            if (!current())
                return;
            qCDebug(lcDialogs).noquote() << "url:" << HttpRequest::loggable(url) << " download failed!"
                                         << " error:" << error;
            self->endDownload(false);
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
        endDownload(false);
        return;
    }
    endDownload(true);
    mView->toHide();
    mView->closeAppAutoRunView();
    QTimer::singleShot(ShowFileDelayMs, this, [path] { FileManagerUtils::showFile(path); });
}

void UpdatePresenter::endDownload(bool succeeded)
{
    if (!isDownloading())
        return;
    mDownload = 0;
    if (succeeded || mIsVersionNew)
        showVersion();
    else
        mView->setStackedWidgetCurrentIndex(DiscoverPage);
    mIsVersionNew = false;
}

void UpdatePresenter::onButtonCancel()
{
    // Back at once, whether or not the transfer had begun; what it still
    // reports is ignored.
    mHttpManager->cancelDownload();
    endDownload(false);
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
