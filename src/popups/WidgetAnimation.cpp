#include "WidgetAnimation.h"

#include "dialogs/WindowPlaceKeeper.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

void animation(const QList<WidgetAnimation> &list, int duration, QParallelAnimationGroup *group)
{
    const bool ownGroup = group == nullptr;
    if (ownGroup)
        group = new QParallelAnimationGroup();
    for (const WidgetAnimation &item : list) {
        auto *move = new QPropertyAnimation(item.widget, "geometry");
        move->setDuration(duration);
        // A window starts from where the program put it, whatever Qt recorded meanwhile.
        move->setStartValue(item.from.isNull() ? WindowPlaceKeeper::placedGeometry(item.widget) : item.from);
        move->setEndValue(item.geometry);
        group->addAnimation(move);
    }
    group->start(ownGroup ? QAbstractAnimation::DeleteWhenStopped : QAbstractAnimation::KeepWhenStopped);
}
