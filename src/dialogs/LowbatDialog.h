#pragma once

#include "dialogs/LowBatView.h"
#include "dialogs/WindowDragger.h"

#include <QDialog>

class LowbatPresenter;
class PointerWatch;

namespace Ui {
class LowbatDialog;
}

// The battery popup at the bottom right of the screen: 0 low battery, 1 power
// shortage, 2 shut down, 3 charging. Pages 0 and 1 offer "no longer remind".
// It sinks away after the pointer has stayed off it for fifty polls.
class LowbatDialog : public QDialog, public LowBatView
{
    Q_OBJECT

public:
    static constexpr int PanelWidth = 282;
    static constexpr int PanelHeight = 294;
    static constexpr int ShownWidth = 298;
    static constexpr int ShownHeight = 308;
    static constexpr int PointerAwayTicks = 50;

    static LowbatDialog *getInstance(QWidget *parent = nullptr);

    explicit LowbatDialog(QWidget *parent = nullptr);
    ~LowbatDialog() override;

    bool IsHidden() override;
    void toShow() override;
    void setLowbatAnimationImage(int frame) override;
    void setMinLowbatAnimationImage(int frame) override;

    void setLowbatAnimationView();
    void setMinLowAnimationView();
    void setMouseShutdownView();
    void setMouseChargingView();
    void changeView(int index);

    void animationShow();
    void animationHide();

signals:
    void signalLowbatNoLongerRemind();
    void signalMinLowbatNoLongerRemind();
    void signalLowbatViewAutoHide();
    void signalMinLowbatViewAutoHide();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void onNoLongerRemind();
    int currentPage() const;

    Ui::LowbatDialog *ui;
    LowbatPresenter *mPresenter;
    PointerWatch *mPointerWatch;
    WindowDragger mDragger;
};
