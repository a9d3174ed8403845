#include "NoFocusFollowDialog.h"
#include "ui_NoFocusFollowDialog.h"

#include "ChangeTranLanguageDialog.h"
#include "ChangeTranMoreLanguageDialog.h"
#include "NoFocusFollowPresenter.h"
#include "PopupControls.h"
#include "PopupReadAloud.h"
#include "app/Logging.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "mainwindow/MainWindow.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"
#include "voice/InputDialog.h"

#include <QMenu>
#include <QMouseEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {
constexpr int kPointerPollMs = 100;
constexpr int kRetranslateMs = 500;
constexpr int kShowDelayMs = 30;
constexpr int kLanguageViewHideMs = 2000;
constexpr int kPageShift = 7;
// The form's height: the place at the bottom right is worked out with it.
constexpr int kFormHeight = 180;

const QString kCheckPicture =
    QStringLiteral(":/res/16voice_translation_to_word/voice_translation_to_word_frame_selected.svg");
const QString kSelectedPicture =
    QStringLiteral(":/res/16voice_translation_to_word/voice_translation_to_word_frame_hover.svg");
const QString kMicOn = QStringLiteral("QLabel{image: url(:/res/14voice_search/voice_translation_to_word_mic1.svg)}");
const QString kMicOff = QStringLiteral("QLabel{image: url(:/res/14voice_search/voice_translation_to_word_mic.svg)}");
const QString kPanelHover = QStringLiteral(
    "QFrame#DictationLayout{border:0px solid gray;image: url(:/res/15dictation/dictation_panel_background1_hover.svg);}");
const QString kPanelNormal = QStringLiteral(
    "QFrame#DictationLayout{border:0px solid gray;image: url(:/res/15dictation/dictation_panel_background1_normal.svg);}");
} // namespace

NoFocusFollowDialog *NoFocusFollowDialog::getInstance(QWidget *parent)
{
    static std::atomic<NoFocusFollowDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new NoFocusFollowDialog(parent); });
}

NoFocusFollowDialog::NoFocusFollowDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NoFocusFollowDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Velmora"));
    initMenu();
    mPresenter = new NoFocusFollowPresenter(this);
    initDatas();
    initViews();
    setListener();
}

NoFocusFollowDialog::~NoFocusFollowDialog()
{
    delete mPresenter;
    delete ui;
}

void NoFocusFollowDialog::initMenu()
{
    mRightClickMenu = new QMenu(ui->mStackedWidget);
    mSendModeMenu = new QMenu(ui->mButtonSetSendMode);
    mTargetMenu = new QMenu(ui->mTextTranslateTargetOut);
    mActionEnterSend = new QAction(mSendModeMenu);
    mActionSpaceSend = new QAction(mSendModeMenu);
    mActionAutoSend = new QAction(mSendModeMenu);
}

void NoFocusFollowDialog::initDatas()
{
    mCurrentPage = 0;
    mIsButtonSendPress = false;
    isEditState = false;
    mIsMouseEnter = false;
    mDictationProgressBar.view = ui->mDictationImageMic;
    mTranslateProgressBar.view = ui->mTranslateImageMic;
    mSingleKeyProgressBar.view = ui->mSingleKeyImageMic;
    mChangeTranLanguageDialog = ChangeTranLanguageDialog::getInstance(nullptr);
    mChangeTranMoreLanguageDialog = ChangeTranMoreLanguageDialog::getInstance(nullptr);

    mTimerMouseCheck = new QTimer(this);
    mTimerMouseCheck->setInterval(kPointerPollMs);
    connect(mTimerMouseCheck, &QTimer::timeout, this, &NoFocusFollowDialog::onPointerPoll);

    mTimerTranslate = new QTimer(this);
    mTimerTranslate->setInterval(kRetranslateMs);
    mTimerTranslate->setSingleShot(true);
    connect(mTimerTranslate, &QTimer::timeout, this, [this] {
        if (!ui->mTextTranslateSourceOut->toPlainText().isEmpty())
            mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
    });

    mTimerLanguageViewCheck = new QTimer(this);
    mTimerLanguageViewCheck->setInterval(kPointerPollMs);
    connect(mTimerLanguageViewCheck, &QTimer::timeout, this, &NoFocusFollowDialog::onLanguageViewCheck);

    mGrowth.reset(new TranslateViewGrowth({this, ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow,
                                           ui->TranslateLayout, ui->Layout2, ui->mTextTranslateSourceOut, ui->mLine,
                                           ui->mTranslateTextTargetLanguage, ui->mTextTranslateTargetOut,
                                           ui->mLabelShowHint, ui->mButtonFollowSpeak, ui->mButtonSend, ui->mLine1,
                                           ui->mButtonSetSendMode},
                                          TranslateViewGrowth::KeepOnScreen,
                                          [this] { return mPlace + mKeptInside + QPoint(mPageShift, 0); }));
    connect(ui->mTextTranslateSourceOut->document(), &QTextDocument::contentsChanged, this,
            &NoFocusFollowDialog::textChange, Qt::QueuedConnection);
    connect(ui->mTextTranslateTargetOut->document(), &QTextDocument::contentsChanged, this,
            &NoFocusFollowDialog::textChange, Qt::QueuedConnection);
    connect(ui->mTextTranslateSourceOut, &QTextEdit::textChanged, this, [this] {
        if (mTimerTranslate->isActive())
            mTimerTranslate->stop();
        if (!ui->mTextTranslateSourceOut->isReadOnly())
            mTimerTranslate->start();
    });
}

void NoFocusFollowDialog::initViews()
{
    ui->mButtonTranslateEdit2->hide();
    createSendModeMenu();
    ui->mButtonSetSendMode->setToolTip(QStringLiteral("选择发送方式"));
    ui->mButtonTranslateEdit2->setToolTip(QStringLiteral("编辑"));
    placeAtBottomRight();
    ui->mTextTranslateSourceOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mTextTranslateTargetOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mTextTranslateTargetOut->setReadOnly(true);
}

void NoFocusFollowDialog::placeAtBottomRight()
{
    mBottomRight = bottomRight();
    putAt(mBottomRight);
}

QPoint NoFocusFollowDialog::bottomRight() const
{
    const QRect screen = WinUtils::getInstance()->getScreen();
    return QPoint(screen.right() + 1 - 365, screen.bottom() + 1 - kFormHeight - 50);
}

void NoFocusFollowDialog::putAt(const QPoint &place)
{
    mPlace = place;
    mKeptInside = QPoint();
    mPageShift = 0;
    mGrowth->reset();
    moveToPlace();
}

void NoFocusFollowDialog::keepOnScreen()
{
    mKeptInside = QPoint();
    const QList<QRect> areas = WinUtils::getInstance()->getScreens();
    const QRect shown = placedGeometry();
    // Across two screens, but on them, it stays.
    QRegion outside(shown);
    for (const QRect &area : areas)
        outside -= area;
    if (areas.isEmpty() || outside.isEmpty())
        return;
    // Into the screen holding most of it, or the nearest.
    const QRect area = WinUtils::getInstance()->getScreenOf(shown);
    const QPoint inside(std::max(area.left(), std::min(shown.left(), area.right() + 1 - shown.width())),
                        std::max(area.top(), std::min(shown.top(), area.bottom() + 1 - shown.height())));
    mKeptInside = inside - shown.topLeft();
}

QRect NoFocusFollowDialog::placedGeometry() const
{
    return QRect(mPlace + mKeptInside + QPoint(mPageShift, -mGrowth->raise()),
                 WindowPlaceKeeper::placedGeometry(this).size());
}

void NoFocusFollowDialog::moveToPlace()
{
    const QPoint at = placedGeometry().topLeft();
    if (pos() == at)
        return;
    WindowPlaceKeeper::move(this, at);
    // The popup's own move: a move still to report when it shows is someone else's.
    if (!isVisible())
        setAttribute(Qt::WA_PendingMoveEvent, false);
}

void NoFocusFollowDialog::followWhileHidden()
{
    if (isVisible())
        return;
    if (testAttribute(Qt::WA_PendingMoveEvent)) {
        setAttribute(Qt::WA_PendingMoveEvent, false);
        putAt(pos());
    } else if (mPlace == mBottomRight) {
        // Never dropped elsewhere: a lower resolution, a laptop off its dock.
        mPlace = mBottomRight = bottomRight();
    }
}

void NoFocusFollowDialog::layOutAnew()
{
    followWhileHidden();
    mGrowth->reset();
}

void NoFocusFollowDialog::setListener()
{
    connect(ui->mStackedWidget, &QStackedWidget::currentChanged, this, &NoFocusFollowDialog::onPageChanged);

    connect(ui->mTextTranslateSourceOut, &TextEdit::signalEditFinish, this,
            [this] { finishEditing(mPresenter->isEnterKeySend()); });
    connect(ui->mTextTranslateSourceOut, &TextEdit::signalEditSpaceKey, this,
            [this] { finishEditing(mPresenter->isSpaceKeySend()); });
    connect(ui->mButtonSend, &QPushButton::clicked, this, &NoFocusFollowDialog::sendNow);
    connect(ui->mTextTranslateTargetOut, &TextEdit::signalEditSpaceKey, this, [this] {
        if (mPresenter->isSpaceKeySend())
            sendNow();
    });
    connect(ui->mTextTranslateTargetOut, &TextEdit::signalEditEnterKey, this, [this] {
        if (mPresenter->isEnterKeySend())
            sendNow();
    });

    connect(ui->mDictationTextLanguage, &label::signalsMousePress, this, [this] {
        ui->DictationLayout->setStyleSheet(kPanelHover);
        if (!mTimerLanguageViewCheck->isActive())
            mTimerLanguageViewCheck->start();
        if (mChangeTranLanguageDialog->isHidden()) {
            QTimer::singleShot(kShowDelayMs, this, [this] {
                const QRect popup = placedGeometry();
                const QSize picker = WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).size();
                moveChangeTranLanguageDialog(popup.right() + 1 - picker.width(), popup.top() - picker.height() + 15);
                mChangeTranLanguageDialog->show();
            });
            InputDialog::getInstance()->stopVoiceStatus();
        }
    }, Qt::QueuedConnection);
    connect(ui->mDictationTextLanguage, &label::signalsMouseRelease, this,
            [this] { ui->DictationLayout->setStyleSheet(kPanelNormal); });
    connect(ui->mDictationTextLanguage, &label::signalsMouseEnter, this,
            [this] { ui->DictationLayout->setStyleSheet(kPanelHover); });
    connect(ui->mDictationTextLanguage, &label::signalsMouseLeave, this,
            [this] { ui->DictationLayout->setStyleSheet(kPanelNormal); });

    connect(ui->mButtonSetSendMode, &QPushButton::clicked, this, &NoFocusFollowDialog::onShowMenu);
    connect(ui->mButtonTranslateEdit2, &QPushButton::clicked, this, &NoFocusFollowDialog::onEditView);
    connect(ui->mButtonInitTranslateEdit2, &QPushButton::clicked, this, &NoFocusFollowDialog::onEditView);
    connect(ui->mTextTranslateSourceOut, &TextEdit::signalEditMouseButtonRelease, this,
            &NoFocusFollowDialog::onEditView);
    connect(ui->mButtonTranslateChangeLang, &label::signalsMousePress, this, [this] { onChangeLanguagePress(false); });
    connect(ui->mButtonTranslateChangeLang, &label::signalsMouseRelease, this, [] {});
    connect(ui->mButtonInitTranslateChangeLang, &label::signalsMousePress, this,
            [this] { onChangeLanguagePress(true); });
    connect(ui->mButtonInitTranslateChangeLang, &label::signalsMouseRelease, this, [] {});

    // The form's own picture stays the idle look: the reading look names no
    // picture the resource tree holds.
    mReadAloud = new PopupReadAloud(ui->mButtonFollowSpeak, ui->mTextTranslateTargetOut,
                                    ui->mButtonFollowSpeak->styleSheet(), [this] { toWaitingHide(); }, this);
}

// ---- showing and hiding ---------------------------------------------------

void NoFocusFollowDialog::showLater(bool checkPointer)
{
    QTimer::singleShot(kShowDelayMs, this, [this, checkPointer] {
        if (checkPointer && placedGeometry().contains(CursorSource::pos()))
            mIsMouseEnter = true;
        toShow();
    });
}

void NoFocusFollowDialog::toShow()
{
    setMicStatus(true);
    isEditState = false;
    mIsButtonSendPress = false;
    ui->mButtonFollowSpeak->setVisible(mPresenter->isSupportFollowSpeak());
    setTranslateStatus(0);
    ui->mTextTranslateSourceOut->clear();
    ui->mTextTranslateTargetOut->clear();
    // Qt's record may be a window manager's stale answer (a resize made
    // since has taken the window there) or where a past session's growth
    // moved it: it shows where it stands.
    followWhileHidden();
    // Also when a session begins while the last one still shows: its page may be larger.
    keepOnScreen();
    moveToPlace();
    show();
    mTimerMouseCheck->start();
    mPresenter->startSession();
    mPresenter->setAudioEnable(true);
}

bool NoFocusFollowDialog::IsHidden()
{
    return isHidden();
}

void NoFocusFollowDialog::toHide()
{
    qCDebug(lcPopups) << "NoFocusFollowDialog::toHide()";
    mTimerMouseCheck->stop();
    mTimerLanguageViewCheck->stop();
    setTranslateStatus(0);
    if (mChangeTranMoreLanguageDialog->isVisible())
        mChangeTranMoreLanguageDialog->hide();
    if (mChangeTranLanguageDialog->isVisible())
        mChangeTranLanguageDialog->hide();
    InputDialog::getInstance()->stopVoiceStatus();
    mPresenter->setAudioEnable(false);
    mPresenter->hideView();
}

void NoFocusFollowDialog::toWaitingHide()
{
    mPresenter->waitingHide();
}

PopupHideState NoFocusFollowDialog::hideState()
{
    return {ui->mStackedWidget->currentIndex(), mReadAloud->isPlaying(), mIsButtonSendPress, isEditState,
            mIsMouseEnter};
}

void NoFocusFollowDialog::hideWindow()
{
    hide();
}

void NoFocusFollowDialog::leaveEditing()
{
    isEditState = false;
}

void NoFocusFollowDialog::onPointerPoll()
{
    if (placedGeometry().contains(CursorSource::pos()))
        mIsMouseEnter = true;
    else if (mPresenter->pointerAwayCounts(ui->mStackedWidget->currentIndex(), isEditState))
        mIsMouseEnter = false;
}

void NoFocusFollowDialog::onLanguageViewCheck()
{
    const QPoint pointer = CursorSource::pos();
    if ((mChangeTranLanguageDialog->isVisible() && mChangeTranLanguageDialog->geometry().contains(pointer))
        || (mChangeTranMoreLanguageDialog->isVisible() && mChangeTranMoreLanguageDialog->geometry().contains(pointer))
        || (isVisible() && placedGeometry().contains(pointer))) {
        mLanguageViewHideCount = 0;
        return;
    }
    mLanguageViewHideCount += kPointerPollMs;
    if (mLanguageViewHideCount < kLanguageViewHideMs)
        return;
    mLanguageViewHideCount = 0;
    if (isVisible()) {
        mChangeTranLanguageDialog->hide();
        mChangeTranMoreLanguageDialog->hide();
        InputDialog::getInstance()->checkVoiceViewStatus();
    }
}

void NoFocusFollowDialog::onPageChanged(int page)
{
    followWhileHidden();
    const bool toTranslation = mCurrentPage == 0 && (page == 1 || page == 2);
    if ((mCurrentPage == 1 || mCurrentPage == 2) && page == 0)
        mPageShift = 0; // back by the shift made, no more
    // Each page shows wholly on the screen at its own size, as a session does.
    keepOnScreen();
    if (toTranslation) {
        // The shift right stops at the right edge of the screen's available
        // area; a shift in effect is not made twice.
        const QRect area = WinUtils::getInstance()->getScreenOf(placedGeometry());
        const int room = area.right() - (mPlace.x() + mKeptInside.x() + placedGeometry().width() - 1);
        mPageShift = std::clamp(room, 0, kPageShift);
    }
    moveToPlace();
    mCurrentPage = page;
}

// ---- pages ----------------------------------------------------------------

void NoFocusFollowDialog::setInitDictationView()
{
    layOutAnew();
    // A new session: no answer or result of the last one may act in it.
    mPresenter->clearTranslateResult();
    setMicStatus(true);
    ui->mDictationImageMic->hide();
    ui->mDictationImageMic_0->hide();
    ui->mDictationImageSpeak->show();
    WindowPlaceKeeper::resize(this, QSize(124, 131));
    ui->mStackedWidget->resize(124, 131);
    ui->mStackedWidget->setCurrentIndex(0);
    showLater(true);
}

void NoFocusFollowDialog::startDictationAnimation()
{
    layOutAnew();
    ui->mDictationImageSpeak->hide();
    ui->mDictationImageMic->show();
    ui->mDictationImageMic_0->show();
    WindowPlaceKeeper::resize(this, QSize(124, 131));
    ui->mStackedWidget->resize(124, 131);
    ui->mStackedWidget->setCurrentIndex(0);
    showLater(false);
}

void NoFocusFollowDialog::setInitTranslateView(bool resultPage)
{
    layOutAnew();
    mPresenter->clearTranslateResult();
    setMicStatus(true);
    ui->mTextTranslateSourceOut->clear();
    ui->mTextTranslateTargetOut->clear();
    // Without automatic sending the translation goes by the send button, the
    // only control of this popup a user can reach: keys never come to it.
    if (mPresenter->isAutoSendMode())
        setInitAutoSendModeTranslateView();
    else
        setInitNoAutoSendModeTranslateView();
    ui->TranslateInitView->resize(360, 179);
    ui->LayoutInit1->move(0, 0);
    ui->mTranslateImageMic_1->move(159, 12);
    ui->mButtonInitTranslateEdit2->move(265, 40);
    ui->mButtonInitTranslateEdit2->hide();
    ui->mButtonInitTranslateChangeLang->move(300, 15);
    ui->Layout0->setGeometry(0, 60, 360, 100);
    ui->mTranslateImageSpeak->move(133, 90);
    ui->mTranslateImageChange->move(133, 125);
    ui->mTranslateChangeSourceLanguage->move(145, 125);
    ui->mTranslateChangeTargetLanguage->move(195, 125);
    ui->mStackedWidget->setCurrentIndex(resultPage ? 1 : 2);
    showLater(true);
}

namespace {
void setY(QWidget *widget, int y)
{
    widget->move(widget->x(), y);
}
void setHeightAndY(QWidget *widget, int height, int y)
{
    widget->setGeometry(widget->x(), y, widget->width(), height);
}
} // namespace

void NoFocusFollowDialog::setInitAutoSendModeTranslateView()
{
    WindowPlaceKeeper::resize(this, QSize(360, 160));
    for (QWidget *w : QList<QWidget *>{ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow, ui->TranslateLayout})
        w->resize(360, 160);
    ui->Layout1->move(0, 0);
    ui->mTranslateImageMic->move(159, 12);
    ui->mTranslateImageMic_0->move(159, 12);
    ui->mButtonTranslateChangeLang->move(300, 15);
    ui->mButtonTranslateEdit2->move(265, 15);
    ui->Layout2->setGeometry(0, 60, 360, 100);
    setY(ui->mTranslateTextSourceLanguage, 66);
    setHeightAndY(ui->mTextTranslateSourceOut, 28, 66);
    setY(ui->mLine, 96);
    ui->mLine1->hide();
    setY(ui->mTranslateTextTargetLanguage, 108);
    setHeightAndY(ui->mTextTranslateTargetOut, 28, 108);
    setY(ui->mLabelShowHint, 138);
    setY(ui->mButtonFollowSpeak, 106);
    ui->mButtonSend->hide();
    ui->mButtonSetSendMode->hide();
}

void NoFocusFollowDialog::setInitNoAutoSendModeTranslateView()
{
    WindowPlaceKeeper::resize(this, QSize(360, 180));
    for (QWidget *w : QList<QWidget *>{ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow, ui->TranslateLayout})
        w->resize(360, 180);
    ui->Layout1->move(0, 0);
    ui->mTranslateImageMic->move(159, 12);
    ui->mTranslateImageMic_0->move(159, 12);
    ui->mButtonTranslateChangeLang->move(300, 15);
    ui->mButtonTranslateEdit2->move(265, 15);
    ui->Layout2->setGeometry(0, 60, 360, 120);
    setY(ui->mTranslateTextSourceLanguage, 66);
    setHeightAndY(ui->mTextTranslateSourceOut, 28, 66);
    setY(ui->mLine, 96);
    setY(ui->mLine1, 138);
    ui->mLine1->show();
    setY(ui->mTranslateTextTargetLanguage, 108);
    setHeightAndY(ui->mTextTranslateTargetOut, 28, 108);
    setY(ui->mLabelShowHint, 150);
    setY(ui->mButtonFollowSpeak, 106);
    setY(ui->mButtonSend, 144);
    setY(ui->mButtonSetSendMode, 144);
    ui->mButtonSend->show();
    ui->mButtonSetSendMode->show();
}

void NoFocusFollowDialog::startTranslateAnimation()
{
    ui->mTextTranslateSourceOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mTextTranslateTargetOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mStackedWidget->setCurrentIndex(1);
}

void NoFocusFollowDialog::showMicView(bool translation)
{
    layOutAnew();
    mPresenter->clearTranslateResult();
    if (translation) {
        WindowPlaceKeeper::resize(this, QSize(360, 160));
        ui->mSingleKeyImageMic->move(159, 12);
        ui->mSingleKeyImageMic_0->move(159, 12);
    } else {
        WindowPlaceKeeper::resize(this, QSize(124, 131));
        ui->mStackedWidget->resize(124, 131);
        const QPoint at = ui->mDictationImageMic->pos() + QPoint(8, 15);
        ui->mSingleKeyImageMic->move(at);
        ui->mSingleKeyImageMic_0->move(at);
    }
    setCurrentIndex(3);
    toShow();
}

void NoFocusFollowDialog::changeView(int page)
{
    ui->mStackedWidget->setCurrentIndex(page);
    toShow();
}

void NoFocusFollowDialog::setCurrentIndex(int page)
{
    PopupControls::switchPageBehindHiddenStack(ui->mStackedWidget, page);
}

int NoFocusFollowDialog::getCurrentViewStatus()
{
    return ui->mStackedWidget->currentIndex();
}

// ---- view operations ------------------------------------------------------

void NoFocusFollowDialog::onUpdateVolume()
{
    if (!isVisible())
        return;
    const int page = ui->mStackedWidget->currentIndex();
    ProgressBar *bar = page == 0 ? &mDictationProgressBar
                                 : page == 3 ? &mSingleKeyProgressBar : &mTranslateProgressBar;
    changeVolume(bar, mPresenter->getVolume(), [this](QLabel *view, int level) {
        const int current = ui->mStackedWidget->currentIndex();
        const bool white = (ui->mDictationImageSpeak->isHidden() && current == 0) || current == 1;
        view->setStyleSheet(micLevelStyleSheet(white ? MicColour::White : MicColour::Blue, level));
        return true;
    });
}

void NoFocusFollowDialog::onRecVolume(int value)
{
    mPresenter->onRecVolume(value);
}

void NoFocusFollowDialog::setDictationTextLanguageName(QString name)
{
    static const QMap<QString, QString> pictures{
        {QStringLiteral("普通话简体"), QStringLiteral("dictation_text_zj")},
        {QStringLiteral("英语"), QStringLiteral("dictation_text_english")},
        {QStringLiteral("粤语简体"), QStringLiteral("dictation_text_yj")},
        {QStringLiteral("普通话繁体"), QStringLiteral("dictation_text_zf")},
        {QStringLiteral("粤语繁体"), QStringLiteral("dictation_text_yf")},
        {QStringLiteral("四川话"), QStringLiteral("dictation_text_chuan")},
    };
    const auto picture = pictures.constFind(name);
    if (picture == pictures.constEnd())
        return;
    ui->mDictationTextLanguage->setStyleSheet(
        QStringLiteral("QLabel{image: url(:/res/15dictation/%1.svg);}").arg(picture.value()));
}

void NoFocusFollowDialog::setTranslateTextSourceLanguageName(QString name)
{
    ui->mTranslateTextSourceLanguage->setText(QStringLiteral("%1:").arg(name));
}

void NoFocusFollowDialog::setTranslateTextTargetLanguageName(QString name)
{
    ui->mTranslateTextTargetLanguage->setText(QStringLiteral("%1:").arg(name));
}

void NoFocusFollowDialog::setInitTranslateSrcLanguage(QString text)
{
    ui->mTranslateChangeSourceLanguage->setText(text);
}

void NoFocusFollowDialog::setInitTranslateDstLanguage(QString text)
{
    ui->mTranslateChangeTargetLanguage->setText(text);
}

int NoFocusFollowDialog::getVolumeSample()
{
    return 40;
}

void NoFocusFollowDialog::setVoiceTranslateSourceText(QString text)
{
    if (!isVisible()) {
        ui->mTextTranslateSourceOut->clear();
        return;
    }
    ui->mTextTranslateSourceOut->setPlainText(text);
    setTranslateStatus(0);
    mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
    ui->mTextTranslateSourceOut->setFocus();
    ui->mTextTranslateSourceOut->moveCursor(QTextCursor::End);
}

void NoFocusFollowDialog::setVoiceTranslateTargetText(QString text)
{
    if (ui->mTextTranslateSourceOut->toPlainText().isEmpty()) {
        qCDebug(lcPopups) << "NoFocusFollowDialog::setVoiceTranslateTargetText: text000: length" << text.size();
        ui->mTextTranslateTargetOut->clear();
    } else if (isVisible()) {
        qCDebug(lcPopups) << "NoFocusFollowDialog::setVoiceTranslateTargetText: text: length" << text.size();
        ui->mTextTranslateTargetOut->setPlainText(text);
        // Qt refuses to activate a window that takes no focus and warns each time.
        if (!mPresenter->isAutoSendMode() && !(windowFlags() & Qt::WindowDoesNotAcceptFocus))
            activateWindow();
        if (!ui->mTextTranslateSourceOut->isReadOnly())
            ui->mTextTranslateSourceOut->setFocus();
    } else {
        ui->mTextTranslateTargetOut->clear();
    }
}

bool NoFocusFollowDialog::isVoiceTranslateTextNull()
{
    return ui->mTextTranslateSourceOut->toPlainText().isEmpty();
}

void NoFocusFollowDialog::clearText()
{
    ui->mTextTranslateSourceOut->clear();
    ui->mTextTranslateTargetOut->clear();
}

void NoFocusFollowDialog::setMicStatus(bool on)
{
    const QString &style = on ? kMicOn : kMicOff;
    for (QLabel *mic : {ui->mDictationImageMic, ui->mDictationImageMic_0, ui->mTranslateImageMic,
                        ui->mTranslateImageMic_0})
        mic->setStyleSheet(style);
}

void NoFocusFollowDialog::setTranslateStatus(int status)
{
    PopupControls::showTranslateStatus(ui->mLabelShowHint, status);
}

void NoFocusFollowDialog::changeMenuEnterStatus(int on)
{
    mActionEnterSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void NoFocusFollowDialog::changeMenuSpaceStatus(int on)
{
    mActionSpaceSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void NoFocusFollowDialog::changeMenuAutoSendStatus(int on)
{
    mActionAutoSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void NoFocusFollowDialog::setCurrentIpId(int id)
{
    mPresenter->setCurrentIpId(id);
}

void NoFocusFollowDialog::hideMainWindows()
{
    MainWindow::getInstance()->showMinimized();
}

// ---- queries of the voice input bar ----------------------------------------

bool NoFocusFollowDialog::isOnEditing() const
{
    return isEditState;
}

bool NoFocusFollowDialog::isOnMouseEnter() const
{
    return isVisible() && placedGeometry().contains(CursorSource::pos());
}

bool NoFocusFollowDialog::isMouseOnSetSendModeMenuView() const
{
    return PopupControls::isPointerOnMenu(mSendModeMenu);
}

bool NoFocusFollowDialog::isMouseOnRightClickMenuView() const
{
    return PopupControls::isPointerOnMenu(mRightClickMenu);
}

bool NoFocusFollowDialog::isMouseOnTargetMenuView() const
{
    return PopupControls::isPointerOnMenu(mTargetMenu);
}

bool NoFocusFollowDialog::isPlaying() const
{
    return mReadAloud->isPlaying();
}

void NoFocusFollowDialog::changeVoiceTranslateLang()
{
    if (!ui->mTextTranslateSourceOut->toPlainText().isEmpty())
        mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
}

void NoFocusFollowDialog::clearTranslateResult()
{
    mPresenter->clearTranslateResult();
}

void NoFocusFollowDialog::forceFinishView()
{
    if (ui->mStackedWidget->currentIndex() != 1)
        return;
    // A translation still out is waited for, not taken as done: the popup
    // types the answer to the newest text when it comes, never an older one.
    mIsButtonSendPress = true;
    mPresenter->translateNow();
}

void NoFocusFollowDialog::dismiss()
{
    mPresenter->dismissView();
}

void NoFocusFollowDialog::insertVoiceTranslateOnEditingSourceText(QString text)
{
    if (ui->mTextTranslateSourceOut->isReadOnly()) {
        qCDebug(lcPopups) << "insert error";
        return;
    }
    setTranslateStatus(0);
    ui->mTextTranslateSourceOut->insertPlainText(text);
    mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
}

bool NoFocusFollowDialog::isMouseOnView() const
{
    if (!isVisible())
        return false;
    const QPoint pointer = CursorSource::pos();
    const auto over = [pointer](const QWidget *panel) {
        return QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()).contains(pointer);
    };
    switch (ui->mStackedWidget->currentIndex()) {
    case 0:
        return over(ui->DictationLayout);
    case 1:
        return over(ui->Layout1) || over(ui->Layout2);
    default:
        return over(ui->Layout0) || over(ui->LayoutInit1);
    }
}

void NoFocusFollowDialog::hoverAnimation(int state)
{
    const int page = ui->mStackedWidget->currentIndex();
    if (page == 0 || (state != 0 && state != 1))
        return;
    QLabel *panel = page == 1 ? ui->Layout2 : ui->Layout0;
    PopupControls::hoverPanel(panel, state);
    ui->Layout1->setStyleSheet(QStringLiteral(
        "QLabel#Layout1{image: url(:/res/16voice_translation_to_word/voice_translation_to_word_background_on.svg);}"));
}

// ---- controls ---------------------------------------------------------------

void NoFocusFollowDialog::createSendModeMenu()
{
    PopupControls::buildSendModeMenu(ui->mButtonSetSendMode, mSendModeMenu,
                                     {mActionEnterSend, mActionSpaceSend, mActionAutoSend}, mPresenter, kCheckPicture,
                                     kSelectedPicture, [this](QAction *action) { onSendModeChosen(action); });
}

void NoFocusFollowDialog::onSendModeChosen(QAction *action)
{
    ui->mTextTranslateTargetOut->setFocus();
    if (action == mActionAutoSend) {
        InputDialog::getInstance()->stopVoiceStatus();
        toHide();
    }
}

void NoFocusFollowDialog::sendNow()
{
    PopupControls::prepareSend(mTimerTranslate, mPresenter, ui->mTextTranslateSourceOut->toPlainText());
    mIsButtonSendPress = true;
    toHide();
}

void NoFocusFollowDialog::finishEditing(bool keySends)
{
    PopupControls::prepareSend(mTimerTranslate, mPresenter, ui->mTextTranslateSourceOut->toPlainText());
    mIsButtonSendPress = true;
    ui->mTextTranslateTargetOut->setFocus();
    if (keySends)
        toHide();
}

void NoFocusFollowDialog::onChangeLanguagePress(bool fromStartPage)
{
    if (!mTimerLanguageViewCheck->isActive())
        mTimerLanguageViewCheck->start();
    if (!mChangeTranLanguageDialog->isHidden())
        return;
    const QRect popup = placedGeometry();
    const QSize picker = WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).size();
    moveChangeTranLanguageDialog(popup.right() + 1 - picker.width(), popup.top() - picker.height());
    mChangeTranLanguageDialog->show();
    InputDialog::getInstance()->stopVoiceStatus();
    if (fromStartPage) {
        ui->mDictationImageMic->setStyleSheet(kMicOff);
        ui->mTranslateImageMic->setStyleSheet(kMicOff);
    }
}

void NoFocusFollowDialog::moveChangeTranLanguageDialog(int x, int y)
{
    // On the popup's own screen; above its top the picker opens just under the popup instead.
    const QRect popup = placedGeometry();
    const QSize picker = WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).size();
    WindowPlaceKeeper::move(mChangeTranLanguageDialog,
                            PopupControls::pickerPosition(x, y, picker, WinUtils::getInstance()->getScreenOf(popup),
                                                          popup.bottom() + 1));
}

void NoFocusFollowDialog::textChange()
{
    // A hidden popup is laid out anew before it shows again: a growth would
    // only move it unseen.
    if (isVisible())
        mGrowth->textChange();
}

void NoFocusFollowDialog::onEditView()
{
    // This popup has no edit mode: its source box stays read-only.
}

void NoFocusFollowDialog::onShortMenu(QPoint)
{
    PopupControls::fillPopupMenu(mRightClickMenu, mPresenter, kCheckPicture, kSelectedPicture, false,
                                 ui->mTextTranslateTargetOut, [this] { toHide(); });
    mRightClickMenu->adjustSize();
    mRightClickMenu->move(CursorSource::pos() - QPoint(mRightClickMenu->width(), mRightClickMenu->height()));
    mRightClickMenu->show();
}

void NoFocusFollowDialog::onSetSendModeMenu(QPoint)
{
    createSendModeMenu();
    mSendModeMenu->popup(CursorSource::pos());
}

void NoFocusFollowDialog::onTargetMenu(QPoint)
{
    PopupControls::fillPopupMenu(mTargetMenu, mPresenter, kCheckPicture, kSelectedPicture, true,
                                 ui->mTextTranslateTargetOut, [this] { toHide(); });
    mTargetMenu->exec(CursorSource::pos());
}

void NoFocusFollowDialog::onShowMenu()
{
    ui->mButtonSetSendMode->showMenu();
}

// ---- window events ------------------------------------------------------------

void NoFocusFollowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    mPresenter->setViewShown(true);
}

void NoFocusFollowDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    mGrowth->stop();
    mPresenter->setViewShown(false);
}

void NoFocusFollowDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // A move by anyone but the window system, the popup itself and its growth
    // (a drag, for one) puts the popup where it went: a drop while shifted or
    // moved up is taken as it shows.
    if (!event->spontaneous() && !mGrowth->isGrowing() && pos() != placedGeometry().topLeft())
        putAt(pos());
}

void NoFocusFollowDialog::mousePressEvent(QMouseEvent *event)
{
    // A drag goes on from where the popup stands, whatever Qt's record says.
    if (!mGrowth->isGrowing())
        moveToPlace();
    mDragger.press(event);
}

void NoFocusFollowDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void NoFocusFollowDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void NoFocusFollowDialog::keyPressEvent(QKeyEvent *)
{
    // No key closes or accepts the popup.
}
