#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QTimer;

// Sets the picture of a level of 4 or more on the view. Answering false leaves
// the view as it is, picture and visibility alike.
using MeterPicture = std::function<bool(QLabel *view, int level)>;

// A stepped microphone-level meter: the label shows no picture below level 4
// and the window's picture for levels 4 to 12. Every voice window keeps one
// record per meter label and steps it with changeVolume.
struct ProgressBar
{
    ProgressBar(QLabel *view = nullptr, int level = 0)
        : view(view)
        , level(level)
        , target(level)
    {
    }
    // A stepping under way ends with the record: its timer goes too.
    ~ProgressBar();
    // The stepping timer acts on this very record.
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    QLabel *view;         // not owned
    int level;            // the level the view shows now
    int target;           // the newest level asked for; a stepping under way stops there
    MeterPicture picture; // the picture rule of the newest change
    // Takes the steps after the first; a child of the view named "meterStep",
    // made by the first change that needs it and stopped whenever the level
    // is reached.
    QPointer<QTimer> stepper;
};

// Steps the record one level at a time to `level`, hiding the view below 4 and
// applying `picture` from 4 on. The first step is taken at once and the others
// on the event loop, meterStepWaitMs apart, so that a whole change fits into
// one 40 ms sampling period; nothing runs inside the call. A change asked for
// while another steps replaces it: the newest level wins, stepped from where
// the record is with the wait of that change.
void changeVolume(ProgressBar *bar, int level, const MeterPicture &picture);

// The wait between the steps of a change of `change` levels, in milliseconds.
int meterStepWaitMs(int change);

enum class MicColour { White, Blue };
// "QLabel{image: url(...)}" of the meter picture of a level in one colour.
QString micLevelStyleSheet(MicColour colour, int level);
