#pragma once

#include <QObject>

class QTimer;
class QWidget;

// Tells a self-hiding popup that the pointer has stayed away from it: every
// 100 ms the pointer (CursorSource) is compared with the window's geometry; a
// tick outside counts, a tick inside (edges included) clears the count. When
// the count reaches the limit the watch stops, clears the count and emits
// signalPointerAway(). Starting the watch again keeps the count it had.
class PointerWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 100;

    PointerWatch(QWidget *window, int limit, QObject *parent = nullptr);

    // Restarts the interval when it runs; the count is left as it is.
    void start();
    // Starts afresh: the count begins at 0.
    void restart();
    void stop();
    bool isActive() const;

    int outsideCount() const { return mOutsideCount; }
    int limit() const { return mLimit; }
    // Tests shorten the poll here.
    void setInterval(int ms);

signals:
    void signalPointerAway();

private:
    void onTick();

    QWidget *mWindow;
    int mLimit;
    QTimer *mTimer;
    int mOutsideCount = 0;
};
