#pragma once

#include <QObject>

class LowBatView;
class QTimer;

// Runs the two battery animations of the low-battery popup: a frame every
// 40 ms, frames 1 to 153 (low battery) and 1 to 109 (power shortage), over and
// over; the popup draws them.
class LowbatPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int FrameIntervalMs = 40;
    static constexpr int LowbatFrames = 153;
    static constexpr int MinLowbatFrames = 109;

    explicit LowbatPresenter(LowBatView *view, QObject *parent = nullptr);

    void startLowbatAnimation();
    void stopLowbatAnimation();
    void startMinLowbatAnimation();
    void stopMinLowbatAnimation();

    bool isHidden();
    void toShow();
    void Isee();
    void noLongerRemind();

signals:
    void signalLowbatNoLongerRemind();

private slots:
    void onLowbatAnimation();
    void onMinLowbatAnimation();

private:
    LowBatView *mView;
    QTimer *mLowbatTimer;
    QTimer *mMinLowbatTimer;
    int mLowbatFrame = 0;
    int mMinLowbatFrame = 0;
};
