#include "TranslateViewGrowth.h"

#include "TextEdit.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

TranslateViewGrowth::TranslateViewGrowth(const TranslatePageWidgets &widgets, Placement placement,
                                         WindowPlace windowPlace)
    : w(widgets)
    , mPlacement(placement)
    , mWindowPlace(std::move(windowPlace))
    , mGrowth(new QParallelAnimationGroup)
{
}

TranslateViewGrowth::~TranslateViewGrowth() = default;

void TranslateViewGrowth::textChange()
{
    for (TextEdit *box : {w.source, w.target}) {
        box->document()->adjustSize();
        box->document()->setTextWidth(box->width() - 8);
    }
    if (w.source->toPlainText().isEmpty() && w.target->toPlainText().isEmpty())
        return;
    const int hS = int(w.source->document()->size().height());
    const int hT = int(w.target->document()->size().height());
    w.source->setVerticalScrollBarPolicy(hS < kTallDocument ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    w.target->setVerticalScrollBarPolicy(hT < kTallDocument ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    if (hS != w.source->height() || hT != w.target->height())
        setChangeTranslateView(hS < kTallDocument ? hS : kTallBoxHeight, hT < kTallDocument ? hT : kTallBoxHeight);
    for (TextEdit *box : {w.source, w.target})
        box->verticalScrollBar()->setSliderPosition(box->verticalScrollBar()->maximum());
}

bool TranslateViewGrowth::isGrowing() const
{
    return mGrowth->state() == QAbstractAnimation::Running;
}

QPoint TranslateViewGrowth::windowPlace() const
{
    return mWindowPlace ? mWindowPlace() : WindowPlaceKeeper::placedGeometry(w.window).topLeft() + QPoint(0, mRaise);
}

QRect TranslateViewGrowth::restingGeometry(QWidget *widget) const
{
    if (isGrowing()) {
        for (const WidgetAnimation &target : mTargets) {
            if (target.widget == widget)
                return target.geometry;
        }
    }
    if (widget == w.window)
        return QRect(windowPlace() - QPoint(0, mRaise), WindowPlaceKeeper::placedGeometry(widget).size());
    return widget->geometry();
}

void TranslateViewGrowth::setChangeTranslateView(int sourceHeight, int targetHeight)
{
    const int dS = sourceHeight - restingGeometry(w.source).height();
    const int dT = targetHeight - restingGeometry(w.target).height();
    if (dS == 0 && dT == 0 && isGrowing())
        return; // the growth under way ends there already
    const auto grown = [this](QWidget *widget, int by) {
        return WidgetAnimation{widget, restingGeometry(widget).adjusted(0, 0, 0, by)};
    };
    const auto moved = [this](QWidget *widget, int by) {
        return WidgetAnimation{widget, restingGeometry(widget).translated(0, by)};
    };
    const QRect resting = restingGeometry(w.window);
    QRect window = resting.adjusted(0, 0, 0, dS + dT);
    // Where the window was put: at rest, and at the end of a growth under way,
    // it stands mRaise above it.
    const int placeTop = window.top() + mRaise;
    if (mPlacement == KeepOnScreen) {
        window.moveTop(placeTop);
        // The screen it shows on: grown, it may reach below a shorter one.
        const QRect area = WinUtils::getInstance()->getScreenOf(resting.translated(0, mRaise));
        const int overflow = window.bottom() - area.bottom();
        if (overflow > 0)
            window.moveTop(std::max(area.top(), window.top() - overflow));
    }
    // The window goes on from where the growth under way has taken it, or
    // from its place: what Qt says of a window's geometry lags behind.
    const QRect windowNow = isGrowing()
        ? static_cast<QPropertyAnimation *>(mGrowth->animationAt(0))->currentValue().toRect()
        : restingGeometry(w.window);
    const QList<WidgetAnimation> list{
        WidgetAnimation{w.window, window, windowNow},
        grown(w.stack, dS + dT),
        grown(w.view, dS + dT),
        grown(w.shadow, dS + dT),
        grown(w.layout, dS + dT),
        grown(w.panel, dS + dT),
        grown(w.source, dS),
        moved(w.sourceLine, dS),
        moved(w.targetLanguage, dS),
        WidgetAnimation{w.target, restingGeometry(w.target).adjusted(0, dS, 0, dS + dT)},
        moved(w.hint, dS + dT),
        moved(w.speak, dS),
        moved(w.send, dS + dT),
        moved(w.sendLine, dS + dT),
        moved(w.sendMode, dS + dT),
    };
    // 8 ms for each pixel the boxes still have to go from where they are.
    const int duration =
        (std::abs(sourceHeight - w.source->height()) + std::abs(targetHeight - w.target->height())) * kMsPerPixel;
    stop();
    mTargets = list;
    mRaise = placeTop - window.top();
    animation(list, duration, mGrowth.get());
}

void TranslateViewGrowth::stop()
{
    mGrowth->stop();
    mGrowth->clear();
    mTargets.clear();
}

void TranslateViewGrowth::reset()
{
    stop();
    mRaise = 0;
}
