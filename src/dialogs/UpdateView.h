#pragma once

#include <QString>

// What the update presenter asks of its window.
class UpdateView
{
public:
    virtual void done0() = 0;
    virtual void done1() = 0;
    virtual void setStackedWidgetCurrentIndex(int index) = 0;
    virtual void setProgressBarValue(int value) = 0;
    // 0 shows a busy bar (a download of unknown length).
    virtual void setProgressBarMaximum(int maximum) = 0;
    virtual void toHide() = 0;
    virtual bool isHidden() const = 0;
    virtual void toShow() = 0;
    virtual void setNewestVersion(QString text) = 0;
    virtual void setDiscoverNewestVersionInfo(QString notes) = 0;
    virtual void closeAppAutoRunView() = 0;
    // The page of a version check the user asked for: its text, and whether
    // the retry button shows.
    virtual void setCheckText(QString text) = 0;
    virtual void setRetryButtonVisible(bool visible) = 0;

protected:
    ~UpdateView() = default;
};
