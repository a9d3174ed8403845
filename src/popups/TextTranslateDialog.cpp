/*
 * Runs the text translation window as a single, lazily created instance. The presenter uses the
 * window as its view: it translates what setSourceText puts in the source box and delivers the
 * result through setTargetText. The status label, copy-hint timer and read-aloud helper report
 * progress. Queued document-change signals drive the growth rule, which animates both boxes to fit
 * their text and keeps the window on screen. The source box is editable only after an edit
 * request; while it is editable, each change is translated again. setSourceText, toShow and toHide
 * make it read-only again.
 */
#include "popups/TextTranslateDialog.h"
#include "ui_TextTranslateDialog.h"

#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/PopupReadAloud.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {
constexpr int kSmallDocument = 50; // a document this high or lower resizes nothing
constexpr int kTallDocument = 138; // from here on a box scrolls, capped at kTallBoxHeight
constexpr int kTallBoxHeight = 134;
constexpr int kLastReadableRow = 5; // target rows 0 to 5 can be read aloud

const QString kScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical{width:6px;background:transparent;}"
    "QScrollBar:horizontal{height:6px;background:transparent;}"
    "QScrollBar::handle:vertical,QScrollBar::handle:horizontal{background:#96D9F2;border-radius:3px;}"
    "QScrollBar::handle:vertical:hover,QScrollBar::handle:horizontal:hover{background:#96D9F2;border-radius:3px;}"
    "QScrollBar::sub-line,QScrollBar::add-line{background:#FFFFFF;}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}");

// Gives the status label its font and background, with the colour substituted: green for normal
// states, red for errors.
QString statusStyle(const char *colour)
{
    return QStringLiteral("QLabel{border:0px;font:14px \"Noto Sans S Chinese Medium\";background:#F6FCFE;color:%1;}")
        .arg(QLatin1String(colour));
}
} // namespace

TextTranslateDialog *TextTranslateDialog::getInstance(QWidget *parent)
{
    static std::atomic<TextTranslateDialog *> instance{nullptr};
    // The parent is captured in the factory lambda, so it matters only when lazySingleton calls
    // that lambda to create the instance.
    return lazySingleton(instance, [parent] { return new TextTranslateDialog(parent); });
}

TextTranslateDialog::TextTranslateDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TextTranslateDialog)
{
    initResources();
    // setupUi comes first because everything after it uses the ui widgets.
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    // initData runs before setListener, so the presenter's change to the combo during construction
    // does not reach onChangeLanguage.
    initData();
    setListener();
    initView();
    ui->mTextEditSource->verticalScrollBar()->setStyleSheet(kScrollBarStyle);
    ui->mTextEditTarget->verticalScrollBar()->setStyleSheet(kScrollBarStyle);
}

TextTranslateDialog::~TextTranslateDialog()
{
    // Widgets built by setupUi are children of the dialog, and QDialog deletes them; only the ui
    // holder is deleted here.
    delete ui;
}

void TextTranslateDialog::initData()
{
    mEditFocusRequest = false;
    // The form is built: the presenter sets the combo while it is made.
    mPresenter = new TextTranslatePresenter(this);
    // The dialog becomes the presenter's parent, which ties the presenter's lifetime to the
    // window.
    mPresenter->setParent(this);
    ui->mButtonEdit->setToolTip(QStringLiteral("编辑原文"));
    ui->mButtonCopy->setToolTip(QStringLiteral("复制译文"));
    ui->mTextEditSource->setReadOnly(true);
    ui->mTextEditTarget->setReadOnly(true);
    // The hint shows for two timer ticks; onCloseLabel counts them down.
    mCopyHintCount = 2;
    mTimerCopyHint = new QTimer(this);
    mTimerCopyHint->setObjectName(QStringLiteral("mTimerCopyHint"));
    mTimerCopyHint->setInterval(CopyHintIntervalMs);
    connect(mTimerCopyHint, &QTimer::timeout, this, &TextTranslateDialog::onCloseLabel);
    // Right-clicking the target box opens this window's own menu instead of the standard edit
    // menu.
    ui->mTextEditTarget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->mTextEditTarget, &QWidget::customContextMenuRequested, this, &TextTranslateDialog::onRightMenu);
}

void TextTranslateDialog::setListener()
{
    // Closing clears both boxes and ends any speech before the window closes.
    connect(ui->mButtonClose, &QPushButton::clicked, this, [this] {
        ui->mTextEditSource->clear();
        ui->mTextEditTarget->clear();
        SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
        if (speech->isPlaying())
            speech->stop();
        close();
    });
    connect(ui->mButtonEdit, &QPushButton::clicked, this, [this] {
        // Only the edit button sets the request, so only that path moves focus and the cursor in
        // onButtonEdit.
        mEditFocusRequest = true;
        onButtonEdit();
    });
    connect(ui->mButtonCopy, &QPushButton::clicked, this, &TextTranslateDialog::onButtonCopy);
    connect(ui->mComboTextTranslateLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TextTranslateDialog::onChangeLanguage);
    // Queued: the growth rule runs once the change that caused it is handled.
    connect(ui->mTextEditSource->document(), &QTextDocument::contentsChanged, this,
            &TextTranslateDialog::onTextChange, Qt::QueuedConnection);
    connect(ui->mTextEditTarget->document(), &QTextDocument::contentsChanged, this,
            &TextTranslateDialog::onTextChange, Qt::QueuedConnection);
    connect(ui->mTextEditSource, &QTextEdit::textChanged, this, [this] {
        // While the box is read-only, text placed by code, such as setSourceText, starts no
        // translation. Once editable, every edit translates again and shows status 1.
        if (ui->mTextEditSource->isReadOnly())
            return;
        mPresenter->toTranslate();
        setTranslateStatus(1);
    });
    // A left click in the source box makes it editable but does not move focus or the cursor.
    connect(ui->mTextEditSource, &TextEdit::signalEditMouseButtonRelease, this, &TextTranslateDialog::onButtonEdit);
    ui->mButtonFollowSpeak->setStyleSheet(PopupReadAloud::missingIdleStyle());
    // There is no waiting hide, so the end of a reading only resets the button's look.
    mReadAloud = new PopupReadAloud(ui->mButtonFollowSpeak, ui->mTextEditTarget, PopupReadAloud::missingIdleStyle(),
                                    nullptr, this);
}

void TextTranslateDialog::setIntervals(int copyHintMs, const TextTranslatePresenter::Intervals &presenter)
{
    // Takes effect the next time the hint timer starts.
    mTimerCopyHint->setInterval(copyHintMs);
    mPresenter->setIntervals(presenter);
}

// The resting layout, restored on every show.
void TextTranslateDialog::initView()
{
    // Undoes any growth from setNewTextTranslateView: a 456 by 361 window, the background from y
    // 46 (46 + 315 = 361), and both boxes 90 high.
    WindowPlaceKeeper::resize(this, QSize(456, 361));
    ui->Shadow->resize(456, 361);
    ui->gridFrame->resize(456, 361);
    ui->Bg->setGeometry(0, 46, 456, 315);
    ui->mTextEditSource->resize(435, 90);
    ui->line->move(0, 165);
    ui->mTextTarget->move(10, 170);
    ui->mTextEditTarget->setGeometry(10, 190, 435, 90);
    ui->mButtonFollowSpeak->move(410, 170);
}

QString TextTranslateDialog::getSourceText()
{
    return ui->mTextEditSource->toPlainText();
}

void TextTranslateDialog::setSourceTextIsOnlyRead(bool readOnly)
{
    ui->mTextEditSource->setReadOnly(readOnly);
}

void TextTranslateDialog::setSourceText(QString text)
{
    // Read-only first, so the new text is not taken for an edit; plain text,
    // so a selection that looks like markup shows as it was selected.
    ui->mTextEditSource->setReadOnly(true);
    ui->mTextEditSource->setPlainText(text);
    // The translation is requested before the window shows; its result arrives through
    // setTargetText.
    mPresenter->translate(text);
    TextTranslateView *view = this;
    view->toShow();
    // The hint is requested after show.
    mPresenter->showRecHint();
}

void TextTranslateDialog::setTargetText(QString text)
{
    setTranslateStatus(0);
    // The source is cleared when the window closes or hides, so a translation that arrives
    // afterwards is dropped instead of filling an empty window.
    if (!ui->mTextEditSource->toPlainText().isEmpty())
        ui->mTextEditTarget->setPlainText(text);
}

void TextTranslateDialog::setComboTextTranslateLanguage(int row)
{
    ui->mComboTextTranslateLanguage->setCurrentIndex(row);
}

int TextTranslateDialog::getComboTextTranslateLanguage()
{
    return ui->mComboTextTranslateLanguage->currentIndex();
}

void TextTranslateDialog::setShowHint(QString text)
{
    ui->mLabelShow->setText(text);
}

void TextTranslateDialog::setTranslateStatus(int status)
{
    // Status 0 clears the label, 1 shows the in-progress text, 2 shows the error in red, and 3
    // shows the copy success. Any other value leaves the label as it is.
    switch (status) {
    case 0:
        ui->mLabelShow->setStyleSheet(statusStyle("#339933"));
        ui->mLabelShow->setText(QString());
        break;
    case 1:
        ui->mLabelShow->setStyleSheet(statusStyle("#339933"));
        ui->mLabelShow->setText(QStringLiteral("正在翻译中..."));
        break;
    case 2:
        ui->mLabelShow->setStyleSheet(statusStyle("#D80000"));
        ui->mLabelShow->setText(QStringLiteral("翻译错误!"));
        break;
    case 3:
        ui->mLabelShow->setStyleSheet(statusStyle("#339933"));
        ui->mLabelShow->setText(QStringLiteral("复制成功!"));
        break;
    default:
        break;
    }
}

bool TextTranslateDialog::isHiddenView()
{
    return isHidden();
}

void TextTranslateDialog::toShow()
{
    // The read-aloud button appears only when the presenter supports reading.
    ui->mButtonFollowSpeak->setVisible(mPresenter->isSupportFollowSpeak());
    setTranslateStatus(0);
    initView();
    // Positioned before show, because moveWindow moves only a hidden window.
    moveWindow();
    show();
    ui->mTextEditSource->setReadOnly(true);
}

void TextTranslateDialog::setCurrentIpId(int id)
{
    mPresenter->setCurrentIpId(id);
}

void TextTranslateDialog::toHide()
{
    // Both boxes are emptied before hiding, which also makes setTargetText drop late results.
    ui->mTextEditSource->clear();
    ui->mTextEditTarget->clear();
    hide();
    ui->mTextEditSource->setReadOnly(true);
}

bool TextTranslateDialog::isPlaying() const
{
    return mReadAloud->isPlaying();
}

// Opens where the selection toolbar was last shown, kept on the screen; the
// lower bound is the window's own size, not 0. Only a hidden window moves.
void TextTranslateDialog::moveWindow()
{
    if (!isHidden())
        return;
    // Example: on a screen with left 0 and right 1919 and a width of 456, x = 100 becomes 456 and
    // x = 1700 becomes 1920 - 456 = 1464.
    const QPoint p = PaddleWordsDialog::getInstance()->getPaddleWordViewPoint();
    const QRect screen = WinUtils::getInstance()->getScreenAt(p);
    // The size comes from the place keeper's geometry, not from the widget's current size.
    const QSize size = WindowPlaceKeeper::placedGeometry(this).size();
    const int w = size.width();
    const int h = size.height();
    int x = p.x();
    if (p.x() < screen.left() + w)
        x = screen.left() + w;
    else if (p.x() >= screen.right() + 1 - w)
        x = screen.right() + 1 - w;
    int y = p.y();
    if (p.y() < screen.top() + h)
        y = screen.top() + h;
    else if (p.y() >= screen.bottom() + 1 - h)
        y = screen.bottom() + 1 - h;
    WindowPlaceKeeper::move(this, QPoint(x, y));
}

void TextTranslateDialog::onTextChange()
{
    QTextEdit *source = ui->mTextEditSource;
    QTextEdit *target = ui->mTextEditTarget;
    for (QTextEdit *box : {source, target}) {
        // Each document wraps at its box width minus 20 before its height is read.
        box->document()->adjustSize();
        box->document()->setTextWidth(box->width() - 20);
    }
    // An empty source leaves sizes and scroll bars alone; only the wrap width above is updated.
    if (source->toPlainText().isEmpty())
        return;
    const int hS = int(source->document()->size().height());
    const int hT = int(target->document()->size().height());
    // A document 138 high or taller scrolls, and anything shorter shows no bar.
    source->setVerticalScrollBarPolicy(hS < kTallDocument ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    target->setVerticalScrollBarPolicy(hT < kTallDocument ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);

    // The heights are compared with the boxes' current heights, so unchanged text triggers no
    // animation.
    if (hS != source->height() || hT != target->height()) {
        const bool sourceFits = hS > kSmallDocument && hS < kTallDocument;
        const bool targetFits = hT > kSmallDocument && hT < kTallDocument;
        const bool sourceTall = hS >= kTallDocument;
        const bool targetTall = hT >= kTallDocument;
        // Both documents must be taller than 50. Source 80 and target 200 animate to (80, 134),
        // while a source of 40 resizes nothing.
        if ((sourceFits || sourceTall) && (targetFits || targetTall))
            setNewTextTranslateView(sourceTall ? kTallBoxHeight : hS, targetTall ? kTallBoxHeight : hT);
        // Runs even without a resize, but it moves only a hidden window.
        moveWindow();
    }
    // Both boxes jump to their last line so that newly added text is visible.
    source->verticalScrollBar()->setValue(source->verticalScrollBar()->maximum());
    target->verticalScrollBar()->setValue(target->verticalScrollBar()->maximum());
}

// The boxes take the new heights; everything below a box moves with it and
// the window grows by both changes, 5 ms per pixel.
void TextTranslateDialog::setNewTextTranslateView(int sourceHeight, int targetHeight)
{
    const int dS = sourceHeight - ui->mTextEditSource->height();
    const int dT = targetHeight - ui->mTextEditTarget->height();
    QList<WidgetAnimation> list;
    // Example: source 90 to 120 (dS 30) and target 90 to 134 (dT 44). The window and its frames
    // grow by 74, the target box moves down 30 and grows 44, and the animation runs (30 + 44) × 5
    // = 370 ms.
    list << WidgetAnimation{this, WindowPlaceKeeper::placedGeometry(this).adjusted(0, 0, 0, dS + dT)};
    for (QWidget *outer : std::initializer_list<QWidget *>{ui->gridFrame, ui->Shadow, ui->Bg})
        list << WidgetAnimation{outer, outer->geometry().adjusted(0, 0, 0, dS + dT)};
    list << WidgetAnimation{ui->mTextEditSource, ui->mTextEditSource->geometry().adjusted(0, 0, 0, dS)};
    list << WidgetAnimation{ui->line, ui->line->geometry().translated(0, dS)};
    list << WidgetAnimation{ui->mTextTarget, ui->mTextTarget->geometry().translated(0, dS)};
    // The top edge moves by dS and the bottom by dS + dT, so the target box both moves and
    // resizes.
    list << WidgetAnimation{ui->mTextEditTarget, ui->mTextEditTarget->geometry().adjusted(0, dS, 0, dS + dT)};
    list << WidgetAnimation{ui->mButtonFollowSpeak, ui->mButtonFollowSpeak->geometry().translated(0, dS)};
    animation(list, (std::abs(dS) + std::abs(dT)) * MsPerPixel);
}

void TextTranslateDialog::startShowCopySuccess()
{
    // Restarting resets the count, so a second copy makes the hint last its full two ticks again.
    mTimerCopyHint->stop();
    mCopyHintCount = 2;
    mTimerCopyHint->start();
}

void TextTranslateDialog::onCloseLabel()
{
    // The first tick at the default 1000 ms shows status 3 and leaves 1. The second shows it
    // again, reaches 0, stops the timer and clears the label.
    setTranslateStatus(3);
    --mCopyHintCount;
    if (mCopyHintCount < 1) {
        mTimerCopyHint->stop();
        setTranslateStatus(0);
    }
}

bool TextTranslateDialog::copied(const std::function<void()> &copy)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first means text left over from an earlier copy cannot make the check succeed.
    clipboard->clear();
    copy();
    return !clipboard->text().isEmpty();
}

void TextTranslateDialog::onButtonCopy()
{
    const QString target = ui->mTextEditTarget->toPlainText();
    if (target.isEmpty())
        return;
    if (copied([target] { QGuiApplication::clipboard()->setText(target); }))
        startShowCopySuccess();
    // A copy ends any source edit, whether or not the copy succeeded.
    ui->mTextEditSource->setReadOnly(true);
}

// Both menu entries act on the target box itself: keys posted to the system
// would reach whichever window has the input focus.
void TextTranslateDialog::onSelectAll()
{
    QTextEdit *target = ui->mTextEditTarget;
    if (target->toPlainText().isEmpty())
        return;
    if (copied([target] {
            // The whole text is selected so that copy() takes all of it.
            target->selectAll();
            target->copy();
        }))
        startShowCopySuccess();
    target->setFocusPolicy(Qt::NoFocus);
}

void TextTranslateDialog::onCopy()
{
    QTextEdit *target = ui->mTextEditTarget;
    if (!target->textCursor().hasSelection())
        return; // nothing would reach the clipboard
    if (copied([target] { target->copy(); }))
        startShowCopySuccess();
}

void TextTranslateDialog::onRightMenu(QPoint point)
{
    Q_UNUSED(point)
    QMenu menu;
    menu.addAction(QStringLiteral("全选并复制"), this, &TextTranslateDialog::onSelectAll);
    menu.addAction(QStringLiteral("复制"), this, &TextTranslateDialog::onCopy);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{background-color:#FFFFFF;border:1px solid #FFFFFF;}"
        "QMenu::item{background-color:transparent;font:16px \"Noto Sans S Chinese Medium\";"
        "padding:8px 32px;margin:0px;border-bottom:1px solid #DBDBDB;}"
        "QMenu::item:selected{background-image:url(:/zh_res/res_1080/TextTranslate/text_translate_menu_hover.png);}"));
    // Shown at the cursor position from CursorSource; the requested point is ignored.
    menu.exec(CursorSource::pos());
    // Focus returns to the target box after the menu closes.
    ui->mTextEditTarget->setFocus();
}

void TextTranslateDialog::onButtonEdit()
{
    QTextEdit *source = ui->mTextEditSource;
    // A box that is already editable is left alone, including its cursor.
    if (!source->isReadOnly())
        return;
    source->setReadOnly(false);
    if (!mEditFocusRequest)
        return;
    // The request is used once; the next mouse-release edit only unlocks the box.
    mEditFocusRequest = false;
    source->setFocus();
    QTextCursor cursor = source->textCursor();
    cursor.movePosition(QTextCursor::End);
    source->setTextCursor(cursor);
}

void TextTranslateDialog::onChangeLanguage(int index)
{
    mPresenter->onTextTranslateLanguageChange(index);
    // Only rows 0 to 5 can be read aloud; an index of -1 from an emptied combo also hides the
    // button.
    ui->mButtonFollowSpeak->setVisible(index >= 0 && index <= kLastReadableRow);
    // A reading in progress is stopped when the language changes.
    if (mReadAloud->isPlaying())
        mReadAloud->stop();
}

void TextTranslateDialog::mousePressEvent(QMouseEvent *event)
{
    // Press, move and release are all passed to the dragger, which moves the window from any point
    // pressed.
    mDragger.press(event);
}

void TextTranslateDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void TextTranslateDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void TextTranslateDialog::closeEvent(QCloseEvent *event)
{
    // Every way of closing, the close button included, stops speech before the base handling.
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    if (speech->isPlaying())
        speech->stop();
    QDialog::closeEvent(event);
}
