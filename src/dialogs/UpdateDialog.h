#pragma once

#include "dialogs/UpdateView.h"
#include "dialogs/WindowDragger.h"
#include "server/VersionInfo.h"

#include <QDialog>

class ShowWithoutFocus;
class UpdatePresenter;

namespace Ui {
class UpdateDialog;
}

// The update dialog: page 0 up to date, 1 a newer version with its notes,
// 2 the download in progress, 3 a version check under way or failed.
class UpdateDialog : public QDialog, public UpdateView
{
    Q_OBJECT

public:
    static UpdateDialog *getInstance(QWidget *parent = nullptr);

    explicit UpdateDialog(QWidget *parent = nullptr);
    ~UpdateDialog() override;

    void done0() override;
    void done1() override;
    void setStackedWidgetCurrentIndex(int index) override;
    void setProgressBarValue(int value) override;
    void setProgressBarMaximum(int maximum) override;
    void toHide() override;
    bool isHidden() const override;
    void toShow() override;
    void setNewestVersion(QString text) override;
    // Shown as plain text: the notes come from the server.
    void setDiscoverNewestVersionInfo(QString notes) override;
    void closeAppAutoRunView() override;
    void setCheckText(QString text) override;
    void setRetryButtonVisible(bool visible) override;

    void toExec();
    // Shows the dialog by itself, with news of a version check the user did
    // not ask for: the keyboard focus stays where the user types. Opened from
    // the menu (exec()), it takes the focus.
    void showUnasked();

public slots:
    void onVersion(VersionInfo vi);
    // The user's version check went out, or failed (the page then offers a retry).
    void onVersionCheckStarted();
    void onVersionCheckFailed();
    // Page 0 or 1 as the main window chooses it; a running download keeps its page.
    void showPage(int page);

signals:
    void signalNoUpdate();
    // The retry button: ask the server for the version again.
    void signalCheckVersion();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void initView();
    void setListener();

    Ui::UpdateDialog *ui;
    UpdatePresenter *mPresenter;
    WindowDragger mDragger;
    ShowWithoutFocus *mUnasked;
};
