#pragma once

#include "server/CalendarPhrases.h"

#include <QDialog>

class PointerWatch;
class QTextBrowser;

namespace Ui {
class CalendarPhrasesDialog;
}

// The phrase of the day, on a page chosen by the hour, rising from the bottom
// right of the screen and sinking after its close button or fifty polls with
// the pointer off it. It cannot be dragged.
class CalendarPhrasesDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PointerAwayTicks = 50;

    static CalendarPhrasesDialog *getInstance(QWidget *parent = nullptr);

    explicit CalendarPhrasesDialog(QWidget *parent = nullptr);
    ~CalendarPhrasesDialog() override;

    void showContent(CalendarPhrases phrases);
    void changeBackground();
    void animationShow();
    void animationHide();

    // The page for an hour of the day (0 to 23).
    static int pageForHour(int hour);
    // The phrase as one paragraph: a link only for an http or https address;
    // the server's texts are escaped.
    static QString phraseHtml(const CalendarPhrases &phrases);

private:
    void initData();
    void setListener();
    QTextBrowser *currentTextBox() const;

    Ui::CalendarPhrasesDialog *ui;
    PointerWatch *mPointerWatch = nullptr;
};
