#pragma once

#include <QList>
#include <QRect>

class QParallelAnimationGroup;
class QWidget;

// One widget of a window's growth animation and the geometry it ends at (in
// the coordinates of QWidget::geometry(): the parent's, or the screen's for a
// window).
struct WidgetAnimation
{
    QWidget *widget = nullptr; // not owned
    QRect geometry;
    // Where it starts; null: where the widget is now.
    QRect from = QRect();
};

// Moves every widget of the list from where it is now to its target, linearly
// and in parallel, over `duration` ms; returns at once. Without a group a new
// one runs and deletes itself when it stops; a window that keeps its own group
// (and clears it before each run) passes it and it is kept.
void animation(const QList<WidgetAnimation> &list, int duration,
               QParallelAnimationGroup *group = nullptr);
