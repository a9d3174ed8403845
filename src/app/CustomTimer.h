#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Calls a function over and over on a thread of its own, pausing `interval` ms after
// each call, until stopped (once in single-shot mode). Needs no event loop.
// Every running timer is stopped and waited for when the application quits, so no
// call runs while the program's singletons are being torn down.
class CustomTimer : public QThread
{
public:
    CustomTimer(int interval, std::function<void()> function);
    ~CustomTimer() override; // stops and waits

    void start();
    // Ends the loop: no further call is made and a pause in progress is cut short. A
    // call in progress finishes. Returns at once; see stopAndWait.
    void stop();
    // stop(), then waits until the thread has ended (not from the timer's own thread).
    void stopAndWait();
    void setSingleShot(bool singleShot);
    bool isActive();

    // Stops every running timer and waits for each.
    static void stopAll();

protected:
    void run() override;

private:
    int mInterval;
    std::function<void()> mFunction;
    std::atomic_bool mRunning{false};
    bool mSingleShot = false;

    QMutex mPauseMutex;
    QWaitCondition mPauseWake;
};
