#pragma once

#include "WidgetAnimation.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QParallelAnimationGroup;
class QWidget;
class TextEdit;

// The widgets of a popup's translation-result page that grow or move when its
// text boxes grow with their text.
struct TranslatePageWidgets
{
    QWidget *window;
    QWidget *stack;
    QWidget *view;
    QWidget *shadow;
    QWidget *layout;
    QWidget *panel;
    TextEdit *source;
    QWidget *sourceLine;
    QWidget *targetLanguage;
    TextEdit *target;
    QWidget *hint;
    QWidget *speak;
    QWidget *send;
    QWidget *sendLine;
    QWidget *sendMode;
};

// Lets both text boxes of the translation-result page follow their documents
// up to 134 px (a document of 140 px or more scrolls), moving everything
// below a growing box down with it, animated at 8 ms per pixel. A window that
// keeps on screen moves up by what its grown height would pass the bottom of
// the screen's available area, counted from where it was put each time: as
// its texts get shorter it goes back down, and a new layout ends the move up.
//
// A growth is worked out from where the page rests once the growth under way
// is over, never from the widgets' places halfway: a window moving up while it
// grows is a pixel taller or shorter halfway than its boxes have grown, and a
// growth begun then would keep that pixel.
class TranslateViewGrowth
{
public:
    enum Placement { GrowDown, KeepOnScreen };
    // Where the window was put, before any move up of its growth. By default
    // where the program put it (WindowPlaceKeeper::placedGeometry); a window
    // that keeps its own record of its place gives that.
    using WindowPlace = std::function<QPoint()>;

    explicit TranslateViewGrowth(const TranslatePageWidgets &widgets, Placement placement = GrowDown,
                                 WindowPlace windowPlace = {});
    ~TranslateViewGrowth();

    // Run after a change of either document.
    void textChange();
    void setChangeTranslateView(int sourceHeight, int targetHeight);
    // The growth under way stops where it is.
    void stop();
    // The page is laid out anew, or the window was put elsewhere: the growth
    // under way stops, and the window no longer counts as moved up.
    void reset();
    bool isGrowing() const;
    // How far the window stands above where it was put, once the growth under
    // way is over.
    int raise() const { return mRaise; }

    static constexpr int kTallDocument = 140;
    static constexpr int kTallBoxHeight = 134;
    static constexpr int kMsPerPixel = 8;

private:
    QPoint windowPlace() const;
    // Where the widget rests once the growth under way is over.
    QRect restingGeometry(QWidget *widget) const;

    TranslatePageWidgets w;
    Placement mPlacement;
    WindowPlace mWindowPlace;
    std::unique_ptr<QParallelAnimationGroup> mGrowth; // cleared for each growth
    QList<WidgetAnimation> mTargets;                  // of the growth under way
    int mRaise = 0;
};
