/*
 * Animates microphone-level labels in steps. changeVolume records the target and picture rule,
 * takes the first step at once and, when more remain, hands them to a timer created lazily as a
 * child of the label. Each step calls stepOnce, which moves one level toward the target. The
 * timer's callback reads the same record, which is why the record cannot be copied. It stops once
 * the level equals the target.
 */
#include "ProgressBar.h"

#include <QLabel>
#include <QTimer>

#include <cstdlib>

namespace {

void stepOnce(ProgressBar *bar)
{
    // Moves one level toward target. Callers make sure that level differs from target before
    // calling.
    bar->level += bar->level > bar->target ? -1 : 1;
    if (bar->level < 4) {
        bar->view->hide();
    } else if (bar->picture(bar->view, bar->level)) {
        bar->view->show();
    }
}

void stopStepping(ProgressBar *bar)
{
    if (bar->stepper)
        bar->stepper->stop();
}

} // namespace

ProgressBar::~ProgressBar()
{
    // The pointer reads null if the view already deleted the timer as its child, and deleting null
    // does nothing.
    delete stepper.data();
}

int meterStepWaitMs(int change)
{
    // No change, no wait.
    if (change == 0)
        return 0;
    // Single precision, truncated towards zero: 1 -> 39 ms ... 12 -> 2 ms.
    const float wait = 40.0f / float(std::abs(change)) - 1.0f;
    // Gaps below one millisecond truncate to 0: a change of 20 waits 1 ms, while a change of 21 or
    // more (40/21 - 1 ≈ 0.9) waits 0.
    return wait > 0.0f ? int(wait) : 0;
}

void changeVolume(ProgressBar *bar, int level, const MeterPicture &picture)
{
    bar->target = level;
    bar->picture = picture;
    // The picture rule is still replaced when the level is already reached.
    if (bar->level == level) {
        stopStepping(bar);
        return;
    }
    const int wait = meterStepWaitMs(level - bar->level);
    stepOnce(bar);
    // A change too large for a wait between its steps is taken whole.
    while (wait == 0 && bar->level != bar->target)
        stepOnce(bar);
    if (bar->level == bar->target) {
        stopStepping(bar);
        return;
    }
    if (!bar->stepper) {
        // Owned by the view as well, so it never outlives the window's widgets.
        bar->stepper = new QTimer(bar->view);
        bar->stepper->setObjectName(QStringLiteral("meterStep"));
        // The timer is the connection's context object, so the callback is removed along with the
        // timer.
        QObject::connect(bar->stepper, &QTimer::timeout, bar->stepper, [bar] {
            if (bar->level != bar->target)
                stepOnce(bar);
            if (bar->level == bar->target)
                stopStepping(bar);
        });
    }
    // start() restarts a timer that is already running, so a new change replaces the previous
    // interval.
    bar->stepper->start(wait);
}

QString micLevelStyleSheet(MicColour colour, int level)
{
    const QString name = colour == MicColour::White ? QStringLiteral("voice_search_btn_mic_white")
                                                    : QStringLiteral("voice_search_btn_mic_blue");
    // The name serves as both the folder and the file prefix: White at level 5 gives
    // voice_search_btn_mic_white/voice_search_btn_mic_white5.svg.
    return QStringLiteral("QLabel{image: url(:/res/14voice_search/%1/%1%2.svg);}").arg(name).arg(level);
}
