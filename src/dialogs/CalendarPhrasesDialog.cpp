#include "dialogs/CalendarPhrasesDialog.h"
#include "app/WebAddress.h"
#include "ui_CalendarPhrasesDialog.h"

#include "app/Clock.h"
#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/TopEdgeSlide.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QUrl>

CalendarPhrasesDialog *CalendarPhrasesDialog::getInstance(QWidget *parent)
{
    static std::atomic<CalendarPhrasesDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new CalendarPhrasesDialog(parent); });
}

CalendarPhrasesDialog::CalendarPhrasesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CalendarPhrasesDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setWindowTitle(QStringLiteral("Velmora"));

    // Zero height on a bottom line two pixels above the bottom of the
    // available area; every slide keeps that line.
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.right() + 1 - width() - 2, screen.bottom() + 1 - 2);
    resize(width(), 0);

    initData();
    setListener();
}

CalendarPhrasesDialog::~CalendarPhrasesDialog()
{
    delete ui;
}

void CalendarPhrasesDialog::initData()
{
    mPointerWatch = new PointerWatch(this, PointerAwayTicks, this);
    connect(mPointerWatch, &PointerWatch::signalPointerAway, this, &CalendarPhrasesDialog::animationHide);
}

void CalendarPhrasesDialog::setListener()
{
    connect(ui->mButtonClose, &QPushButton::clicked, this, &CalendarPhrasesDialog::animationHide);
}

int CalendarPhrasesDialog::pageForHour(int hour)
{
    if (hour >= 6 && hour <= 10)
        return 0;
    if (hour == 11 || hour == 12)
        return 1;
    if (hour >= 13 && hour <= 17)
        return 2;
    if (hour >= 18 && hour <= 21)
        return 3;
    return 4;
}

void CalendarPhrasesDialog::changeBackground()
{
    ui->mStackedWidget->setCurrentIndex(pageForHour(Clock::currentDateTime().time().hour()));
}

QString CalendarPhrasesDialog::phraseHtml(const CalendarPhrases &phrases)
{
    const QString content = phrases.content.toHtmlEscaped();
    if (!isWebAddress(QUrl(phrases.link)))
        return QStringLiteral("<span>%1</span>").arg(content);
    // One pass for both: a "%2" inside the address stays as it is.
    return QStringLiteral("<a style='color: #FFFFFF;' href = \"%1\">%2</a>").arg(phrases.link.toHtmlEscaped(), content);
}

QTextBrowser *CalendarPhrasesDialog::currentTextBox() const
{
    const QList<QTextBrowser *> boxes{ui->mTextContent_1, ui->mTextContent_2, ui->mTextContent_3,
                                      ui->mTextContent_4, ui->mTextContent_5};
    return boxes.value(ui->mStackedWidget->currentIndex(), ui->mTextContent_1);
}

void CalendarPhrasesDialog::showContent(CalendarPhrases phrases)
{
    if (phrases.content.isEmpty())
        return;
    changeBackground();
    // Both forms start with a tag, so the box reads the paragraph as markup.
    currentTextBox()->append(phraseHtml(phrases));
    animationShow();
}

void CalendarPhrasesDialog::animationShow()
{
    showNormal();
    // Up to the panel's height from the fixed bottom line: a phrase that comes
    // while the popup is already up leaves it as it is.
    TopEdgeSlide::toHeight(this, ui->Shadow->height(), [this] { mPointerWatch->start(); });
}

void CalendarPhrasesDialog::animationHide()
{
    TopEdgeSlide::toHeight(this, 0, [this] { hide(); });
}
