#pragma once

#include "server/VersionInfo.h"

#include <QObject>

class HttpManager;
class UpdateView;

// Compares the server's newest version with ours and fills the update
// dialog's pages; "update now" downloads the new version into the download
// folder, checks it and shows it in the file manager. The program never
// opens or runs what it downloaded.
class UpdatePresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShowFileDelayMs = 1000;

    explicit UpdatePresenter(UpdateView *view, QObject *parent = nullptr);

    void onUpdate();
    void toHide();
    bool isHidden();
    void toShow();

    // <download folder>/VelmoraInstaller.dmg
    static QString installerPath();
    // The notes page-1 shows: the new version, then each "#"-separated part of
    // its description on a line of its own.
    static QString versionNotes(const VersionInfo &info);

public slots:
    void onButtonOk();
    void onButtonOnVerra();
    void onButtonUpdate();
    void onButtonCancel();
    void onVersion(VersionInfo vi);

private:
    void onDownloaded(const QString &path);

    UpdateView *mView;
    VersionInfo mVersionInfo;
    HttpManager *mHttpManager;
    // The length the server announced for the running download; -1 for none.
    qint64 mAnnouncedSize = -1;
};
