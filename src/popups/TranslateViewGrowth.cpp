#include "TranslateViewGrowth.h"

#include "TextEdit.h"
#include "WidgetAnimation.h"

#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

TranslateViewGrowth::TranslateViewGrowth(const TranslatePageWidgets &widgets, Placement placement)
    : w(widgets)
    , mPlacement(placement)
{
}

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

void TranslateViewGrowth::setChangeTranslateView(int sourceHeight, int targetHeight)
{
    const int dS = sourceHeight - w.source->height();
    const int dT = targetHeight - w.target->height();
    const auto grown = [](QWidget *widget, int by) {
        return WidgetAnimation{widget, widget->geometry().adjusted(0, 0, 0, by)};
    };
    const auto moved = [](QWidget *widget, int by) {
        return WidgetAnimation{widget, widget->geometry().translated(0, by)};
    };
    QRect window = w.window->geometry().adjusted(0, 0, 0, dS + dT);
    if (mPlacement == KeepOnScreen) {
        const QRect area = w.window->screen()->availableGeometry();
        const int overflow = window.bottom() - area.bottom();
        if (overflow > 0)
            window.moveTop(std::max(area.top(), window.top() - overflow));
    }
    const QList<WidgetAnimation> list{
        WidgetAnimation{w.window, window},
        grown(w.stack, dS + dT),
        grown(w.view, dS + dT),
        grown(w.shadow, dS + dT),
        grown(w.layout, dS + dT),
        grown(w.panel, dS + dT),
        grown(w.source, dS),
        moved(w.sourceLine, dS),
        moved(w.targetLanguage, dS),
        WidgetAnimation{w.target, w.target->geometry().adjusted(0, dS, 0, dS + dT)},
        moved(w.hint, dS + dT),
        moved(w.speak, dS),
        moved(w.send, dS + dT),
        moved(w.sendLine, dS + dT),
        moved(w.sendMode, dS + dT),
    };
    animation(list, (std::abs(dS) + std::abs(dT)) * kMsPerPixel);
}
