#pragma once

#include "server/VersionInfo.h"

#include <QObject>

class HttpManager;
class UpdateView;

// Compares the server's newest version with ours and fills the update
// dialog's pages; "update now" downloads the new version into the download
// folder, checks it and shows it in the file manager. The program never
// opens or runs what it downloaded. A version check the user asks for shows
// its own page until the answer comes, and a failure with a retry button.
class UpdatePresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShowFileDelayMs = 1000;

    // The stacked widget's pages.
    enum Page {
        NewestPage = 0,   // up to date
        DiscoverPage = 1, // a newer version, its notes, update now or later
        DownloadPage = 2, // only while a download runs
        CheckPage = 3,    // checking, or the check failed with a retry button
    };

    explicit UpdatePresenter(UpdateView *view, QObject *parent = nullptr);

    void onUpdate();
    void toHide();
    bool isHidden();
    void toShow();
    bool isDownloading() const { return mDownload != 0; }

    // <download folder>/VelmoraInstaller.dmg
    static QString installerPath();
    // The notes page-1 shows: the new version, then each "#"-separated part of
    // its description on a line of its own.
    static QString versionNotes(const VersionInfo &info);

    static QString checkingText() { return QStringLiteral("正在检查更新..."); }
    static QString checkFailedText() { return QStringLiteral("检查更新失败，请稍后重试"); }

signals:
    // The retry button: the version is to be asked for again.
    void signalCheckVersion();

public slots:
    void onButtonOk();
    void onButtonOnVerra();
    void onButtonUpdate();
    void onButtonCancel();
    void onButtonRetry();
    void onVersion(VersionInfo vi);
    // A version request of the user's went out: the checking page.
    void onVersionCheckStarted();
    // It failed or timed out: the failure text and the retry button.
    void onVersionCheckFailed();
    // The main window shows page 0 or 1; a running download keeps its page.
    void showPage(int page);

private:
    // Page 0 or 1 for the last version record.
    void showVersion();
    // The check page: waiting for the answer, or failed with a retry button.
    void showCheck(bool failed);
    void onDownloaded(const QString &path);
    // Leaves the download page: the version's page after a success or when a
    // version arrived meanwhile, else the offer to update again.
    void endDownload(bool succeeded);

    UpdateView *mView;
    VersionInfo mVersionInfo;
    HttpManager *mHttpManager;
    // The length the server announced for the running download; -1 for none.
    qint64 mAnnouncedSize = -1;
    // The running download's number (0: none); answers of an earlier one are ignored.
    int mDownload = 0;
    int mDownloadCount = 0;
    bool mIsVersionNew = false; // a version answer came during the download
    bool mIsChecking = false;
};
