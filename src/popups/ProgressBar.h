#pragma once

#include <QString>

#include <functional>

class QLabel;

// A stepped microphone-level meter: the label shows no picture below level 4
// and the window's picture for levels 4 to 12. Every voice window keeps one
// record per meter label and steps it with changeVolume.
struct ProgressBar
{
    QLabel *view = nullptr; // not owned
    int level = 0;          // the level the view shows now
    int target = 0;         // the newest level asked for; a stepping under way stops there
};

// Sets the picture of a level of 4 or more on the view. Answering false leaves
// the view as it is, picture and visibility alike.
using MeterPicture = std::function<bool(QLabel *view, int level)>;

// Steps the record one level at a time to `level`, hiding the view below 4 and
// applying `picture` from 4 on, with a short sleep after each step so that a
// whole change fits into one 40 ms sampling period. Pending events run before
// every step; a stepping started by one of them wins: the earlier one ends
// where the newer one left the record.
void changeVolume(ProgressBar *bar, int level, const MeterPicture &picture);

// The sleep after each step of a change of `change` levels, in milliseconds.
int meterStepWaitMs(int change);

enum class MicColour { White, Blue };
// "QLabel{image: url(...)}" of the meter picture of a level in one colour.
QString micLevelStyleSheet(MicColour colour, int level);
