#include "FocusFollowDialog.h"
#include "ui_FocusFollowDialog.h"

#include "ChangeTranLanguageDialog.h"
#include "ChangeTranMoreLanguageDialog.h"
#include "FocusFollowPresenter.h"
#include "PopupControls.h"
#include "PopupReadAloud.h"
#include "app/Logging.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/ShowWithoutFocus.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"
#include "voice/InputDialog.h"

#include <QMenu>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <atomic>

namespace {
constexpr int kPointerPollMs = 100;
constexpr int kRetranslateMs = 500;
constexpr int kHideLanguageViewMs = 2000;
constexpr int kDictationShowDelayMs = 30;
constexpr int kTranslateShowDelayMs = 20;
constexpr int kSendRowHeight = 42;
constexpr int kTipY = 7;

// Every picture of this popup names an image the resource tree does not hold.
const QString kCheckPicture =
    QStringLiteral(":/zh_res/res_1080/FocusFollow/Translate/voice_translation_to_word_frame_selected.png");
const QString kSelectedPicture =
    QStringLiteral(":/zh_res/res_1080/FocusFollow/Translate/voice_translation_to_word_frame_hover.png");
const QString kMicOnPicture = QStringLiteral(":/zh_res/res_1080/FocusFollow/voice_translation_to_word_mic1.png");
const QString kMicOffPicture = QStringLiteral(":/zh_res/res_1080/FocusFollow/voice_translation_to_word_mic.png");
const QString kPanelPressed = QStringLiteral(
    "QFrame#DictationLayout{border:0px solid gray;"
    "background:url(:/zh_res/res_1080/FocusFollow/Dictation/dictation_panel_background10002.png);}");
const QString kPanelNormal = QStringLiteral(
    "QFrame#DictationLayout{border:0px solid gray;"
    "background:url(:/zh_res/res_1080/FocusFollow/Dictation/dictation_panel_background10001.png);}");

void setY(QWidget *widget, int y)
{
    widget->move(widget->x(), y);
}

void setHeightAndY(QWidget *widget, int height, int y)
{
    widget->setGeometry(widget->x(), y, widget->width(), height);
}
} // namespace

FocusFollowDialog *FocusFollowDialog::getInstance(QWidget *parent)
{
    static std::atomic<FocusFollowDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new FocusFollowDialog(parent); });
}

FocusFollowDialog::FocusFollowDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FocusFollowDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    // It shows by itself, while the user may be typing elsewhere.
    new ShowWithoutFocus(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Velmora"));
    initMenu();
    mPresenter = new FocusFollowPresenter(this);
    initViews();
    initDatas();
    setListener();
}

FocusFollowDialog::~FocusFollowDialog()
{
    delete mPresenter;
    delete ui;
}

void FocusFollowDialog::initMenu()
{
    mRightClickMenu = new QMenu(ui->mStackedWidget);
    mSendModeMenu = new QMenu(ui->mButtonSetSendMode);
    mTargetMenu = new QMenu(ui->mTextTranslateTargetOut);
    mActionEnterSend = new QAction(mSendModeMenu);
    mActionSpaceSend = new QAction(mSendModeMenu);
    mActionAutoSend = new QAction(mSendModeMenu);
}

void FocusFollowDialog::initViews()
{
    createSendModeMenu();
    ui->mButtonSetSendMode->setToolTip(QStringLiteral("选择发送方式"));
    ui->mButtonTranslateEdit2->setToolTip(QStringLiteral("编辑"));
    ui->mTextTranslateSourceOut->setReadOnly(true);
    ui->mTextTranslateTargetOut->setReadOnly(true);
}

void FocusFollowDialog::initDatas()
{
    isEditState = false;
    mIsMouseEnter = false;
    mIsButtonSendPress = false;
    mIsButtonEditPress = false;
    mDictationProgressBar.view = ui->mDictationImageMic;
    mTranslateProgressBar.view = ui->mTranslateImageMic;

    mTimerHideLanguageView = new QTimer(this);
    mTimerHideLanguageView->setInterval(kHideLanguageViewMs);
    mTimerHideLanguageView->setSingleShot(true);

    // A picker stays up while the pointer is on it and goes 2000 ms after it left.
    mChangeTranLanguageDialog = ChangeTranLanguageDialog::getInstance(nullptr);
    connect(mChangeTranLanguageDialog, &ChangeTranLanguageDialog::signalsMouseEnter, this,
            &FocusFollowDialog::stopHideLanguageView);
    connect(mChangeTranLanguageDialog, &ChangeTranLanguageDialog::signalsMouseLeave, mTimerHideLanguageView,
            QOverload<>::of(&QTimer::start));
    mChangeTranMoreLanguageDialog = ChangeTranMoreLanguageDialog::getInstance(nullptr);
    connect(mChangeTranMoreLanguageDialog, &ChangeTranMoreLanguageDialog::signalsMouseEnter, this,
            &FocusFollowDialog::stopHideLanguageView);
    connect(mChangeTranMoreLanguageDialog, &ChangeTranMoreLanguageDialog::signalsMouseLeave, mTimerHideLanguageView,
            QOverload<>::of(&QTimer::start));

    mTimerMouseCheck = new QTimer(this);
    mTimerMouseCheck->setInterval(kPointerPollMs);
    connect(mTimerMouseCheck, &QTimer::timeout, this, &FocusFollowDialog::onPointerPoll);

    mTimerTranslate = new QTimer(this);
    mTimerTranslate->setInterval(kRetranslateMs);
    mTimerTranslate->setSingleShot(true);
    connect(mTimerTranslate, &QTimer::timeout, this, [this] {
        if (!ui->mTextTranslateSourceOut->toPlainText().isEmpty())
            mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
    });

    connect(mTimerHideLanguageView, &QTimer::timeout, this, [this] {
        if (isHidden())
            return;
        mChangeTranLanguageDialog->hide();
        mChangeTranMoreLanguageDialog->hide();
    });

    mGrowth.reset(new TranslateViewGrowth({this, ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow,
                                           ui->TranslateLayout, ui->Layout2, ui->mTextTranslateSourceOut, ui->mLine2,
                                           ui->mTranslateTextTargetLanguage, ui->mTextTranslateTargetOut,
                                           ui->mLabelShowHint, ui->mButtonFollowSpeak, ui->mButtonSend, ui->mLine3,
                                           ui->mButtonSetSendMode}));
}

void FocusFollowDialog::setListener()
{
    connect(ui->mTextTranslateSourceOut->document(), &QTextDocument::contentsChanged, this,
            &FocusFollowDialog::textChange, Qt::QueuedConnection);
    connect(ui->mTextTranslateTargetOut->document(), &QTextDocument::contentsChanged, this,
            &FocusFollowDialog::textChange, Qt::QueuedConnection);
    connect(ui->mTextTranslateSourceOut, &QTextEdit::textChanged, this, [this] {
        if (ui->mTextTranslateSourceOut->isReadOnly()) {
            mTimerTranslate->stop();
            return;
        }
        mTimerTranslate->stop();
        mTimerTranslate->start();
    });
    connect(ui->mTextTranslateSourceOut, &TextEdit::signalEditFinish, this, &FocusFollowDialog::finishEditingByReturn);
    connect(ui->mButtonSend, &QPushButton::clicked, this, [this] {
        sendNow();
        qCDebug(lcPopups) << "mButtonSend::clicked::toHide()";
    });
    connect(ui->mTextTranslateTargetOut, &TextEdit::signalEditSpaceKey, this, [this] {
        if (!mPresenter->isSpaceKeySend())
            return;
        qCDebug(lcPopups) << "signalEditSpaceKey::clicked::toHide()";
        sendNow();
    });
    connect(ui->mTextTranslateTargetOut, &TextEdit::signalEditEnterKey, this, [this] {
        if (!mPresenter->isEnterKeySend())
            return;
        qCDebug(lcPopups) << "signalEditEnterKey::clicked::toHide()";
        sendNow();
    });

    connect(ui->mDictationTextLanguage, &label::signalsMousePress, this, [this] {
        mTimerHideLanguageView->stop();
        ui->DictationLayout->setStyleSheet(kPanelPressed);
        if (!mChangeTranLanguageDialog->isHidden())
            return;
        const QRect popup = WindowPlaceKeeper::placedGeometry(this);
        moveChangeTranLanguageDialog(
            popup.x() + popup.width() - WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).width() - 8,
            popup.y() - 60);
        mChangeTranLanguageDialog->show();
        InputDialog::getInstance()->stopVoiceStatus();
    }, Qt::QueuedConnection);
    connect(ui->mDictationTextLanguage, &label::signalsMouseRelease, this, [this] {
        ui->DictationLayout->setStyleSheet(kPanelNormal);
        mTimerHideLanguageView->start();
    });
    connect(ui->mDictationTextLanguage, &label::signalsMouseEnter, this, [this] {
        ui->DictationLayout->setStyleSheet(kPanelPressed);
        if (mChangeTranLanguageDialog->isVisible())
            mTimerHideLanguageView->stop();
    }, Qt::QueuedConnection);
    connect(ui->mDictationTextLanguage, &label::signalsMouseLeave, this,
            [this] { ui->DictationLayout->setStyleSheet(kPanelNormal); });

    connect(ui->mButtonSetSendMode, &QPushButton::clicked, this, [this] {
        ui->mButtonSetSendMode->showMenu();
        mSendModeMenu->setFocus();
    });
    connect(ui->mButtonTranslateEdit2, &QPushButton::clicked, this, [this] {
        mIsButtonEditPress = true;
        onEditView();
    });
    connect(ui->mButtonInitTranslateEdit2, &QPushButton::clicked, this, [this] {
        mIsButtonEditPress = true;
        onEditView();
    });
    connect(ui->mTextTranslateSourceOut, &TextEdit::signalEditMouseButtonRelease, this, &FocusFollowDialog::onEditView);

    for (label *button : {ui->mButtonTranslateChangeLang, ui->mButtonInitTranslateChangeLang}) {
        connect(button, &label::signalsMousePress, this, &FocusFollowDialog::onChangeLanguagePress);
        connect(button, &label::signalsMouseEnter, this, [this] {
            if (mChangeTranLanguageDialog->isVisible())
                mTimerHideLanguageView->stop();
        });
        connect(button, &label::signalsMouseRelease, this, [this, button] {
            if (button == ui->mButtonTranslateChangeLang)
                qCDebug(lcPopups) << "mButtonTranslateChangeLang::signalsMouseRelease";
        });
        connect(button, &label::signalsMouseLeave, mTimerHideLanguageView, QOverload<>::of(&QTimer::start));
    }

    ui->mStackedWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->mStackedWidget, &QWidget::customContextMenuRequested, this, &FocusFollowDialog::onShortMenu);
    ui->mTextTranslateTargetOut->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->mTextTranslateTargetOut, &QWidget::customContextMenuRequested, this, &FocusFollowDialog::onTargetMenu);

    mReadAloud = new PopupReadAloud(ui->mButtonFollowSpeak, ui->mTextTranslateTargetOut,
                                    PopupReadAloud::missingIdleStyle(), [this] { toWaitingHide(); }, this);
}

void FocusFollowDialog::createSendModeMenu()
{
    PopupControls::buildSendModeMenu(ui->mButtonSetSendMode, mSendModeMenu,
                                     {mActionEnterSend, mActionSpaceSend, mActionAutoSend}, mPresenter, kCheckPicture,
                                     kSelectedPicture, [this](QAction *action) { onSendModeChosen(action); });
}

// ---- showing and hiding ---------------------------------------------------

void FocusFollowDialog::showLater(int delayMs)
{
    QTimer::singleShot(delayMs, this, [this] {
        toShow();
        if (WindowPlaceKeeper::placedGeometry(this).contains(CursorSource::pos()))
            mIsMouseEnter = true;
    });
}

void FocusFollowDialog::toShow()
{
    setMicStatus(true);
    isEditState = false;
    mIsButtonSendPress = false;
    ui->mButtonFollowSpeak->setVisible(mPresenter->isSupportFollowSpeak());
    setTranslateStatus(0);
    ui->mTextTranslateSourceOut->clear();
    ui->mTextTranslateTargetOut->clear();
    show();
    mTimerMouseCheck->start();
    mPresenter->startSession();
    mPresenter->setAudioEnable(true);
}

bool FocusFollowDialog::IsHidden()
{
    return isHidden();
}

void FocusFollowDialog::toHide()
{
    qCDebug(lcPopups) << "FocusFollowDialog::toHide";
    mTimerMouseCheck->stop();
    mTimerHideLanguageView->stop();
    ui->mTextTranslateSourceOut->setReadOnly(true);
    ui->mTextTranslateSourceOut->setFocusPolicy(Qt::NoFocus);
    setTranslateStatus(0);
    if (mChangeTranMoreLanguageDialog->isVisible())
        mChangeTranMoreLanguageDialog->hide();
    if (mChangeTranLanguageDialog->isVisible())
        mChangeTranLanguageDialog->hide();
    InputDialog::getInstance()->stopVoiceStatus();
    mPresenter->setAudioEnable(false);
    mPresenter->hideView();
}

void FocusFollowDialog::toWaitingHide()
{
    mPresenter->waitingHide();
}

PopupHideState FocusFollowDialog::hideState()
{
    return {ui->mStackedWidget->currentIndex(), mReadAloud->isPlaying(), mIsButtonSendPress, isEditState,
            mIsMouseEnter};
}

void FocusFollowDialog::hideWindow()
{
    hide();
}

void FocusFollowDialog::leaveEditing()
{
    isEditState = false;
}

void FocusFollowDialog::onPointerPoll()
{
    const QPoint pointer = CursorSource::pos();
    if (WindowPlaceKeeper::placedGeometry(this).contains(pointer) || mRightClickMenu->geometry().contains(pointer)
        || mSendModeMenu->geometry().contains(pointer)) {
        mIsMouseEnter = true;
    } else if (mPresenter->pointerAwayCounts(ui->mStackedWidget->currentIndex(), isEditState)) {
        mIsMouseEnter = false;
    }
}

void FocusFollowDialog::moveWindow()
{
    const int page = ui->mStackedWidget->currentIndex();
    QLabel *tip = page == 0 ? ui->mDictationImageTop
                            : page == 1 ? ui->mTranslateImageTop : page == 2 ? ui->mTranslateImageInitTop : nullptr;
    if (tip)
        tip->show();
    const QPoint caret = WinUtils::getInstance()->getPosition1();
    if (caret.x() == 0 || caret.y() == 0)
        return;

    // Worked out within the available area of the caret's screen, from its corner.
    const QRect screen = WinUtils::getInstance()->getScreenAt(caret);
    const int sw = screen.width();
    const int sh = screen.height();
    const QSize size = WindowPlaceKeeper::placedGeometry(this).size();
    const int W = size.width();
    const int H = size.height();
    const int T = tip ? tip->width() : 0;
    const int px = caret.x() - screen.x();
    const int py = caret.y() - screen.y();
    // The dictation tip sits a whole tip width left of the caret, the others half.
    const int tipOffset = page == 0 ? T : T / 2;
    int x = 0;
    int tipX = 0;
    if (px < T / 2) {
        x = 2;
        tipX = 2;
    } else if (px < W / 2) {
        x = 2;
        tipX = px - tipOffset;
    } else if (px < sw - W / 2) {
        x = px - W / 2;
        tipX = page == 0 ? 51 : 162;
    } else if (px <= sw - T / 2) {
        x = sw - W;
        tipX = W - (sw - px + tipOffset);
    } else if (px <= sw) {
        x = sw - W - 2;
        tipX = W - (sw - px + tipOffset) - 10;
    } else {
        x = sw - W - 2;
        tipX = page == 0 ? 95 : 320;
    }
    if (!tip)
        tipX = 0;

    int y = 0;
    bool tipHidden = false;
    if (py <= 0) {
        y = 2;
    } else if (py < sh - H) {
        y = py;
    } else {
        y = sh - H - 2;
        x = sw - W - 2;
        tipHidden = true;
    }
    if (page == 1 || page == 2) {
        ui->mTranslateImageTop->move(tipX, kTipY);
        ui->mTranslateImageInitTop->move(tipX, kTipY);
    } else if (page == 0) {
        ui->mDictationImageTop->move(tipX, kTipY);
    }
    if (tip && tipHidden)
        tip->hide();
    WindowPlaceKeeper::move(this, screen.topLeft() + QPoint(x, y));
}

// ---- pages ----------------------------------------------------------------

void FocusFollowDialog::setInitDictationView()
{
    mGrowth->stop(); // the page is laid out anew
    // A new session: no answer or result of the last one may act in it.
    mPresenter->clearTranslateResult();
    setMicStatus(true);
    WindowPlaceKeeper::resize(this, QSize(124, 131));
    ui->mStackedWidget->resize(124, 131);
    ui->mDictationImageMic->hide();
    ui->mDictationImageMic_0->hide();
    ui->mDictationImageSpeak->show();
    ui->mStackedWidget->setCurrentIndex(0);
    moveWindow();
    mPresenter->startMoveWindow();
    showLater(kDictationShowDelayMs);
}

void FocusFollowDialog::startDictationAnimation()
{
    ui->mDictationImageSpeak->hide();
    ui->mDictationImageMic->show();
    ui->mDictationImageMic_0->show();
    ui->mStackedWidget->setCurrentIndex(0);
    show();
}

void FocusFollowDialog::setInitTranslateView()
{
    mGrowth->stop(); // the page is laid out anew
    mPresenter->clearTranslateResult();
    setMicStatus(true);
    WindowPlaceKeeper::resize(this, QSize(360, 215));
    ui->mStackedWidget->resize(360, 215);
    clearText();
    const bool autoSend = mPresenter->isAutoSendMode();
    if (autoSend)
        setInitAutoSendModeTranslateView();
    else
        setInitNoAutoSendModeTranslateView();
    ui->TranslateInitView->resize(360, autoSend ? 179 : 215);
    ui->Layout0->setGeometry(0, 77, 360, autoSend ? 102 : 138);
    ui->LayoutInit1->move(0, 0);
    ui->mButtonInitTranslateChangeLang->move(300, 40);
    ui->mButtonInitTranslateEdit2->move(265, 40);
    ui->mButtonInitTranslateEdit2->hide();
    ui->mTranslateChangeSourceLanguage->move(145, autoSend ? 125 : 133);
    ui->mTranslateChangeTargetLanguage->move(195, autoSend ? 125 : 133);
    ui->mTranslateImageChange->move(133, autoSend ? 125 : 135);
    ui->mTranslateImageMic_1->move(164, 25);
    ui->mTranslateImageSpeak->move(133, autoSend ? 90 : 100);
    ui->mStackedWidget->setCurrentIndex(2);
    moveWindow();
    mPresenter->startMoveWindow();
    showLater(kTranslateShowDelayMs);
}

void FocusFollowDialog::setInitAutoSendModeTranslateView()
{
    WindowPlaceKeeper::resize(this, QSize(360, 179));
    for (QWidget *w : QList<QWidget *>{ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow, ui->TranslateLayout})
        w->resize(360, 179);
    ui->Layout2->setGeometry(0, 77, 360, 102);
    setHeightAndY(ui->mTextTranslateSourceOut, 28, 81);
    setY(ui->mLine2, 118);
    setY(ui->mTranslateTextTargetLanguage, 125);
    setHeightAndY(ui->mTextTranslateTargetOut, 28, 125);
    setY(ui->mLabelShowHint, 158);
    setY(ui->mButtonFollowSpeak, 120);
    ui->mLine3->hide();
    ui->mButtonSend->hide();
    ui->mButtonSetSendMode->hide();
}

void FocusFollowDialog::setInitNoAutoSendModeTranslateView()
{
    WindowPlaceKeeper::resize(this, QSize(360, 215));
    for (QWidget *w : QList<QWidget *>{ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow, ui->TranslateLayout})
        w->resize(360, 215);
    ui->Layout2->setGeometry(0, 77, 360, 138);
    ui->mButtonTranslateEdit2->move(265, 40);
    ui->mButtonTranslateEdit2->show();
    setHeightAndY(ui->mTextTranslateSourceOut, 28, 81);
    setY(ui->mLine2, 118);
    setY(ui->mTranslateTextTargetLanguage, 125);
    setHeightAndY(ui->mTextTranslateTargetOut, 28, 125);
    setY(ui->mLabelShowHint, 158);
    setY(ui->mButtonFollowSpeak, 120);
    setY(ui->mLine3, 170);
    ui->mLine3->show();
    setY(ui->mButtonSend, 177);
    setY(ui->mButtonSetSendMode, 177);
    ui->mButtonSend->show();
    ui->mButtonSetSendMode->show();
}

void FocusFollowDialog::startTranslateAnimation()
{
    moveWindow();
    ui->mTextTranslateSourceOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mTextTranslateTargetOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mStackedWidget->setCurrentIndex(1);
}

void FocusFollowDialog::showMicView(bool)
{
    mPresenter->clearTranslateResult();
    setCurrentIndex(3);
    toShow();
}

void FocusFollowDialog::setCurrentIndex(int page)
{
    PopupControls::switchPageBehindHiddenStack(ui->mStackedWidget, page);
}

void FocusFollowDialog::setCurrentStackedWidgetIndex(int index)
{
    ui->mStackedWidget->setCurrentIndex(index);
}

int FocusFollowDialog::getCurrentViewStatus()
{
    return ui->mStackedWidget->currentIndex();
}

// ---- view operations ------------------------------------------------------

void FocusFollowDialog::onUpdateVolume()
{
    if (isHidden())
        return;
    const int page = ui->mStackedWidget->currentIndex();
    changeVolume(page == 0 ? &mDictationProgressBar : &mTranslateProgressBar, mPresenter->getVolume(),
                 [this](QLabel *view, int level) {
                     const int current = ui->mStackedWidget->currentIndex();
                     if (!((ui->mDictationImageSpeak->isHidden() && current == 0) || current == 1))
                         return false;
                     const QString name = level < 10 ? QStringLiteral("voice_search_btn_mic_white000%1.png")
                                                     : QStringLiteral("voice_search_btn_mic_white00%1.png");
                     view->setPixmap(QPixmap(QStringLiteral(":/zh_res/res_1080/Input/") + name.arg(level)));
                     return true;
                 });
}

void FocusFollowDialog::onRecVolume(int value)
{
    mPresenter->onRecVolume(value);
}

void FocusFollowDialog::setDictationTextLanguageName(QString name)
{
    static const QStringList names{QStringLiteral("普通话简体"), QStringLiteral("普通话繁体"),
                                   QStringLiteral("粤语简体"),   QStringLiteral("粤语繁体"),
                                   QStringLiteral("四川话"),     QStringLiteral("英语")};
    const int picture = names.indexOf(name) + 1;
    if (picture == 0)
        return;
    ui->mDictationTextLanguage->setPixmap(
        QPixmap(QStringLiteral(":/zh_res/res_1080/FocusFollow/Dictation/dictation_text_language%1.png").arg(picture)));
}

void FocusFollowDialog::setTranslateTextSourceLanguageName(QString name)
{
    ui->mTranslateTextSourceLanguage->setText(QStringLiteral("%1:").arg(name));
}

void FocusFollowDialog::setTranslateTextTargetLanguageName(QString name)
{
    ui->mTranslateTextTargetLanguage->setText(QStringLiteral("%1:").arg(name));
}

void FocusFollowDialog::setInitTranslateSrcLanguage(QString text)
{
    ui->mTranslateChangeSourceLanguage->setText(text);
}

void FocusFollowDialog::setInitTranslateDstLanguage(QString text)
{
    ui->mTranslateChangeTargetLanguage->setText(text);
}

int FocusFollowDialog::getVolumeSample()
{
    return 40;
}

void FocusFollowDialog::setVoiceTranslateSourceText(QString text)
{
    if (isHidden()) {
        ui->mTextTranslateSourceOut->clear();
        return;
    }
    qCDebug(lcPopups) << "setVoiceTranslateSourceText: length" << text.size();
    setTranslateStatus(0);
    ui->mTextTranslateSourceOut->setPlainText(text);
    mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
    ui->mTextTranslateSourceOut->setFocus();
    ui->mTextTranslateSourceOut->moveCursor(QTextCursor::End);
}

void FocusFollowDialog::setVoiceTranslateTargetText(QString text)
{
    if (ui->mTextTranslateSourceOut->toPlainText().isEmpty() || isHidden()) {
        ui->mTextTranslateTargetOut->clear();
        return;
    }
    ui->mTextTranslateTargetOut->document()->setTextWidth(ui->mTextTranslateTargetOut->width() - 15);
    ui->mTextTranslateTargetOut->setPlainText(text);
    if (!mPresenter->isAutoSendMode())
        activateWindow();
    if (!ui->mTextTranslateSourceOut->isReadOnly())
        ui->mTextTranslateSourceOut->setFocus();
}

bool FocusFollowDialog::isVoiceTranslateTextNull()
{
    return ui->mTextTranslateSourceOut->toPlainText().isEmpty();
}

void FocusFollowDialog::clearText()
{
    ui->mTextTranslateSourceOut->clear();
    ui->mTextTranslateTargetOut->clear();
}

void FocusFollowDialog::setMicStatus(bool on)
{
    const QPixmap picture(on ? kMicOnPicture : kMicOffPicture);
    for (QLabel *mic : {ui->mDictationImageMic, ui->mDictationImageMic_0, ui->mTranslateImageMic,
                        ui->mTranslateImageMic_0})
        mic->setPixmap(picture);
}

void FocusFollowDialog::setTranslateStatus(int status)
{
    PopupControls::showTranslateStatus(ui->mLabelShowHint, status);
}

void FocusFollowDialog::changeMenuEnterStatus(int on)
{
    mActionEnterSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void FocusFollowDialog::changeMenuSpaceStatus(int on)
{
    mActionSpaceSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void FocusFollowDialog::changeMenuAutoSendStatus(int on)
{
    mActionAutoSend->setIcon(PopupControls::checkIcon(on != 0, kCheckPicture));
}

void FocusFollowDialog::setCurrentIpId(int id)
{
    mPresenter->setCurrentIpId(id);
}

// ---- queries and operations of the voice input bar -------------------------

void FocusFollowDialog::stopMoveWindow()
{
    mPresenter->stopMoveWindow();
}

bool FocusFollowDialog::isOnMouseEnter() const
{
    return mIsMouseEnter;
}

bool FocusFollowDialog::isMouseOnSetSendModeMenuView() const
{
    return PopupControls::isPointerOnMenu(mSendModeMenu);
}

bool FocusFollowDialog::isMouseOnClickRightMenuView() const
{
    return PopupControls::isPointerOnMenu(mRightClickMenu);
}

bool FocusFollowDialog::isMouseOnTargetMenuView() const
{
    return PopupControls::isPointerOnMenu(mTargetMenu);
}

bool FocusFollowDialog::isOnEditing() const
{
    return isEditState;
}

bool FocusFollowDialog::isPlaying() const
{
    return mReadAloud->isPlaying();
}

void FocusFollowDialog::changeVoiceTranslateLang()
{
    if (!ui->mTextTranslateSourceOut->toPlainText().isEmpty())
        mPresenter->translate(ui->mTextTranslateSourceOut->toPlainText());
}

void FocusFollowDialog::clearTranslateResult()
{
    mPresenter->clearTranslateResult();
}

void FocusFollowDialog::forceFinishView()
{
    mIsButtonSendPress = true;
    mPresenter->translateNow();
}

void FocusFollowDialog::dismiss()
{
    mPresenter->dismissView();
}

void FocusFollowDialog::hoverAnimation(int state)
{
    const int page = ui->mStackedWidget->currentIndex();
    if (page == 0 || (state != 0 && state != 1))
        return;
    QLabel *panel = page == 1 ? ui->Layout2 : ui->Layout0;
    PopupControls::hoverPanel(panel, state);
    // The upper panel and the tip have hover pictures, none of which the resource tree holds.
    QLabel *upper = page == 1 ? ui->Layout1 : ui->LayoutInit1;
    upper->setPixmap(QPixmap());
}

// ---- controls ---------------------------------------------------------------

void FocusFollowDialog::onSendModeChosen(QAction *action)
{
    ui->mTextTranslateSourceOut->setReadOnly(true);
    if (action == mActionAutoSend)
        toHide();
    else
        ui->mTextTranslateTargetOut->setFocus();
}

void FocusFollowDialog::sendNow()
{
    PopupControls::prepareSend(mTimerTranslate, mPresenter, ui->mTextTranslateSourceOut->toPlainText());
    mIsButtonSendPress = true;
    toHide();
}

void FocusFollowDialog::finishEditingByReturn()
{
    ui->mTextTranslateSourceOut->setReadOnly(true);
    PopupControls::prepareSend(mTimerTranslate, mPresenter, ui->mTextTranslateSourceOut->toPlainText());
    mIsButtonSendPress = true;
    ui->mTextTranslateTargetOut->setFocus();
    if (mPresenter->isEnterKeySend())
        toHide();
}

void FocusFollowDialog::stopHideLanguageView()
{
    mTimerHideLanguageView->stop();
}

void FocusFollowDialog::onChangeLanguagePress()
{
    if (mTimerHideLanguageView->isActive())
        mTimerHideLanguageView->stop();
    if (!mChangeTranLanguageDialog->isHidden())
        return;
    const QRect popup = WindowPlaceKeeper::placedGeometry(this);
    const QPoint corner = popup.topLeft() + ui->Layout1->pos();
    const QSize picker = WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).size();
    moveChangeTranLanguageDialog(corner.x() + popup.width() - picker.width(), corner.y() - picker.height() - 2);
    mChangeTranLanguageDialog->show();
    InputDialog::getInstance()->stopVoiceStatus();
}

void FocusFollowDialog::moveChangeTranLanguageDialog(int x, int y)
{
    const QRect screen = WinUtils::getInstance()->getScreenOf(WindowPlaceKeeper::placedGeometry(this));
    const QSize picker = WindowPlaceKeeper::placedGeometry(mChangeTranLanguageDialog).size();
    WindowPlaceKeeper::move(mChangeTranLanguageDialog,
                            PopupControls::pickerPosition(x, y, picker, screen, screen.top()));
}

void FocusFollowDialog::textChange()
{
    mGrowth->textChange();
}

void FocusFollowDialog::onEditView()
{
    setMicStatus(false);
    isEditState = true;
    mPresenter->stopMoveWindow();
    InputDialog::getInstance()->stopVoiceStatus();
    ui->mTextTranslateSourceOut->setReadOnly(false);
    if (mIsButtonEditPress) {
        mIsButtonEditPress = false;
        ui->mTextTranslateSourceOut->setFocus();
        ui->mTextTranslateSourceOut->moveCursor(QTextCursor::End);
    }
    if (!ui->mButtonSend->isHidden())
        return;
    // The automatic-send layout has no send row: add it once, at once.
    WindowPlaceKeeper::resize(this, QSize(360, WindowPlaceKeeper::placedGeometry(this).height() + kSendRowHeight));
    for (QWidget *w : QList<QWidget *>{ui->mStackedWidget, ui->TranslateView, ui->TranslateShadow, ui->TranslateLayout,
                                       ui->Layout2})
        w->resize(360, w->height() + kSendRowHeight);
    const int y0 = ui->Layout2->y() + ui->Layout2->height();
    setY(ui->mLine3, y0 - 40);
    setY(ui->mButtonSend, y0 - 37);
    setY(ui->mButtonSetSendMode, y0 - 37);
    ui->mLine3->show();
    ui->mButtonSend->show();
    ui->mButtonSetSendMode->show();
}

void FocusFollowDialog::onShortMenu(QPoint)
{
    PopupControls::fillPopupMenu(mRightClickMenu, mPresenter, kCheckPicture, kSelectedPicture, false,
                                 ui->mTextTranslateTargetOut, [this] { toHide(); });
    mRightClickMenu->popup(CursorSource::pos());
}

void FocusFollowDialog::onTargetMenu(QPoint)
{
    PopupControls::fillPopupMenu(mTargetMenu, mPresenter, kCheckPicture, kSelectedPicture, true,
                                 ui->mTextTranslateTargetOut, [this] { toHide(); });
    mTargetMenu->exec(CursorSource::pos());
}

// ---- window events ------------------------------------------------------------

void FocusFollowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    mPresenter->setViewShown(true);
}

void FocusFollowDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    mPresenter->setViewShown(false);
}
