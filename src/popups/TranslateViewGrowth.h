#pragma once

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
// the screen's available area.
class TranslateViewGrowth
{
public:
    enum Placement { GrowDown, KeepOnScreen };
    explicit TranslateViewGrowth(const TranslatePageWidgets &widgets, Placement placement = GrowDown);

    // Run after a change of either document.
    void textChange();
    void setChangeTranslateView(int sourceHeight, int targetHeight);

    static constexpr int kTallDocument = 140;
    static constexpr int kTallBoxHeight = 134;
    static constexpr int kMsPerPixel = 8;

private:
    TranslatePageWidgets w;
    Placement mPlacement;
};
