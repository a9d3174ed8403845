#pragma once

#include <QDialog>
#include <QTimer>

namespace Ui {
class TextRecDialog;
}

// A small box that shows a text at the pointer and hides itself after 30 ticks
// of 100 ms; while the pointer rests on it the count holds at 20, so it hides
// ten ticks after the pointer leaves. Its context menu sends select-all and
// copy to the application that has the keyboard focus.
class TextRecDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHideTicks = 30;
    static constexpr int kHoverHoldTicks = 20;

    explicit TextRecDialog(QWidget *parent = nullptr);
    ~TextRecDialog() override;

    void setText(QString text);
    QString text() const;

    // The tick of the hide timer; tests lengthen it and tick by hand.
    void setHideTickInterval(int ms);
    bool isCounting() const { return mHideTimer.isActive(); }

public slots:
    void onHide();
    void onSelectAllAndCopy();
    void onSelectAll();
    void onCopyContent();
    void onCutContent();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Ui::TextRecDialog *ui;
    QTimer mHideTimer;
    int mCount = 0;
    bool mHover = false;
};
