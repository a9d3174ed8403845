#pragma once

#include <functional>

class QPropertyAnimation;
class QWidget;

// The popups that rise from and sink to a fixed bottom line: an 800 ms
// geometry animation that moves only the window's top edge until the window
// has the given height. Each slide has its own animation, released when it
// has finished; `finished` then runs (in the window's context).
class TopEdgeSlide
{
public:
    static constexpr int DefaultDurationMs = 800;

    static QPropertyAnimation *toHeight(QWidget *window, int height, std::function<void()> finished = {});

    static int durationMs();
    // Tests shorten every slide here.
    static void setDurationForTest(int ms);
};
