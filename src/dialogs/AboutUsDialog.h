#pragma once

#include "dialogs/WindowDragger.h"

#include <QDialog>

namespace Ui {
class AboutUsDialog;
}

// Our version and a link to the maker's web site (the configured
// website_url); the close button ends it with 0, the bottom button with 1.
class AboutUsDialog : public QDialog
{
    Q_OBJECT

public:
    static AboutUsDialog *getInstance(QWidget *parent = nullptr);

    explicit AboutUsDialog(QWidget *parent = nullptr);
    ~AboutUsDialog() override;

    void setAppVersion(QString version);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void initView();

    Ui::AboutUsDialog *ui;
    WindowDragger mDragger;
};
