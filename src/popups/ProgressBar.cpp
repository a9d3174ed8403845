#include "ProgressBar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <cstdlib>

int meterStepWaitMs(int change)
{
    if (change == 0)
        return 0;
    // Single precision, truncated towards zero: 1 -> 39 ms ... 12 -> 2 ms.
    const float wait = 40.0f / float(std::abs(change)) - 1.0f;
    return wait > 0.0f ? int(wait) : 0;
}

void changeVolume(ProgressBar *bar, int level, const MeterPicture &picture)
{
    bar->target = level;
    const int wait = meterStepWaitMs(level - bar->level);
    while (bar->level != bar->target) {
        QCoreApplication::processEvents();
        // An event above may have run a newer stepping to its end.
        if (bar->level == bar->target)
            break;
        bar->level += bar->level > bar->target ? -1 : 1;
        if (bar->level < 4) {
            bar->view->hide();
        } else if (picture(bar->view, bar->level)) {
            bar->view->show();
        }
        if (wait > 0)
            QThread::msleep(wait);
    }
}

QString micLevelStyleSheet(MicColour colour, int level)
{
    const QString name = colour == MicColour::White ? QStringLiteral("voice_search_btn_mic_white")
                                                    : QStringLiteral("voice_search_btn_mic_blue");
    return QStringLiteral("QLabel{image: url(:/res/14voice_search/%1/%1%2.svg);}").arg(name).arg(level);
}
