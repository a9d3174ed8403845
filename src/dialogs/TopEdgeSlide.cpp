#include "dialogs/TopEdgeSlide.h"

#include "dialogs/WindowPlaceKeeper.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <atomic>

namespace {
std::atomic<int> gDurationMs{TopEdgeSlide::DefaultDurationMs};
} // namespace

QPropertyAnimation *TopEdgeSlide::toHeight(QWidget *window, int height, std::function<void()> finished)
{
    auto *animation = new QPropertyAnimation(window, "geometry", window);
    animation->setDuration(gDurationMs.load());
    const QRect from = WindowPlaceKeeper::placedGeometry(window);
    QRect to = from;
    to.setTop(from.bottom() + 1 - height);
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (finished)
        QObject::connect(animation, &QPropertyAnimation::finished, window, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

int TopEdgeSlide::durationMs()
{
    return gDurationMs.load();
}

void TopEdgeSlide::setDurationForTest(int ms)
{
    gDurationMs.store(ms);
}
