#include "voice/InputDialog.h"
#include "ui_InputDialog.h"

#include "app/Logging.h"
#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/ExplainDialog.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/VelmoraMessageDialog.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "mainwindow/MainWindow.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"
#include "popups/ChangeSearchLanguageDialog.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"
#include "popups/FocusFollowDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/PopupControls.h"
#include "popups/TextTranslateDialog.h"
#include "popups/label.h"
#include "voice/InputPresenter.h"

#include <QAction>
#include <QMenu>
#include <QParallelAnimationGroup>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <initializer_list>

namespace {
constexpr int kFieldX = 560;
constexpr int kFieldWidth = 280;
constexpr int kFieldHeight = 56; // not the form's 54: the field reaches the bar's bottom edge
constexpr int kFrameX = 458;
constexpr int kWidestText = 737; // a text this wide or wider leaves the field as it is
constexpr int kMsPerPixel = 5;

const QString kMicOn = QStringLiteral("QLabel{image:url(:/res/14voice_search/voice_translation_to_word_mic1.svg);}");
const QString kMicOff = QStringLiteral("QLabel{image:url(:/res/14voice_search/voice_translation_to_word_mic.svg);}");
// The popups' tick: the picture the bar's menu once named is not in the resource tree.
const QString kCheckPicture =
    QStringLiteral(":/res/16voice_translation_to_word/voice_translation_to_word_frame_selected.svg");
const QString kSelectedPicture =
    QStringLiteral(":/zh_res/res_1080/FocusFollow/Translate/voice_translation_to_word_frame_hover.png");

QString frameStyle(bool orange, const char *picture)
{
    const QString border = orange ? QStringLiteral("border:1px solid;border-color:#FF9966 #ffffff #FF9966 #FF9966;")
                                  : QStringLiteral("border:0px;");
    return QStringLiteral("QFrame#gridFrame1{%1border-top-left-radius:4px;border-bottom-left-radius:4px;"
                          "image:url(:/res/14voice_search/%2);}")
        .arg(border, QLatin1String(picture));
}

QString fieldStyle(bool orange)
{
    const char *colour = orange ? "#FF9966" : "#676d6d";
    const char *border = orange ? "#FF9966" : "#96D9F2";
    return QStringLiteral("QLineEdit{background:#F6FCFE;border-style:solid;border-width:1px 1px 1px 0px;"
                          "border-color:%2 %2 %2 #ffffff;font:18px \"Noto Sans S Chinese DemiLight\";color:%1;"
                          "padding-left:8px;border-top-right-radius:4px;border-bottom-right-radius:4px;}")
        .arg(QLatin1String(colour), QLatin1String(border));
}

QString glyphStyle(const char *picture)
{
    return QStringLiteral("QLabel{background:transparent;border:0px;font:15px \"思源黑体 CN Regular\";color:#24bfc5;"
                          "image:url(:/res/14voice_search/%1);}")
        .arg(QLatin1String(picture));
}
} // namespace

InputDialog *InputDialog::getInstance(QWidget *parent)
{
    static std::atomic<InputDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new InputDialog(parent); });
}

InputDialog::InputDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::InputDialog)
{
    initResources();
    ui->setupUi(this);
    // A strip over other applications that never takes their keyboard focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Velmora"));
    // The strip draws only its language frame and text field: the rest of its
    // 840 px lets the pointer through to the window below, and does not count
    // as the pointer being over the bar.
    mShape = new TranslucentWindowMask(this, [this] {
        const QPoint frame = ui->mFrame->pos();
        return QRegion(ui->gridFrame1->geometry().translated(frame))
            | QRegion(ui->mTextInputOut->geometry().translated(frame));
    });

    // The presenter already asks the form for the meter interval and the language glyph.
    InputView *view = this;
    mInputPresenter = new InputPresenter(view);
    mMenu = new QMenu(this);

    // The bottom right of the primary's available area; the bar never moves again.
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.right() + 1 - width() - 2, screen.bottom() + 1 - height() - 2);

    initDatas();
    setListener();
}

InputDialog::~InputDialog()
{
    delete ui;
}

void InputDialog::initDatas()
{
    mIsMouseOnMainWindow = false;
    mIsPaddleWords = false;
    mProgressBar.view = ui->mInputImageMic;
    mFocusFollowDialog = FocusFollowDialog::getInstance();
    mNoFocusFollowDialog = NoFocusFollowDialog::getInstance();
    mTextTranslateDialog = TextTranslateDialog::getInstance();
    ui->mTextInputOut->setReadOnly(true);
    mAnimationGroup = new QParallelAnimationGroup(this);
    mChangeTranLanguageDialog = ChangeTranLanguageDialog::getInstance();
    mChangeTranMoreLanguageDialog = ChangeTranMoreLanguageDialog::getInstance();
    mChangeSearchLanguageDialog = ChangeSearchLanguageDialog::getInstance();
    mTimerHideSearchLanguage = new QTimer(this);
    mTimerHideSearchLanguage->setObjectName(QStringLiteral("mTimerHideSearchLanguage"));
    mTimerHideSearchLanguage->setInterval(mIntervals.hideSearchLanguage);
    mTimerHideSearchLanguage->setSingleShot(true);
    connect(mTimerHideSearchLanguage, &QTimer::timeout, this, &InputDialog::onSearchLanguageTimeout);
}

void InputDialog::setListener()
{
    mPaddleWordsDialog = PaddleWordsDialog::getInstance();
    connect(mPaddleWordsDialog, &PaddleWordsDialog::signalTranslateButtonPress, mInputPresenter,
            &InputPresenter::onToShowTextTranslate);
    connect(mPaddleWordsDialog, &PaddleWordsDialog::signalReadingButtonPress, mInputPresenter,
            &InputPresenter::onToStartTextReading);
    connect(mTextTranslateDialog, &TextTranslateDialog::signalToTextTranslate, mInputPresenter,
            &InputPresenter::onToTextTranslate);
    // After control returns to the event loop: the field has its new text by
    // then. A reset of the field in between (toShow, toHide) drops the change:
    // it was for a text the field no longer shows.
    connect(ui->mTextInputOut, &QLineEdit::textChanged, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this, layout = mFieldLayout] {
                if (layout == mFieldLayout)
                    onTextWidth();
            },
            Qt::QueuedConnection);
    });
    connect(mChangeSearchLanguageDialog, &ChangeSearchLanguageDialog::signalsMouseEnter, this,
            [this] { mTimerHideSearchLanguage->stop(); });
    connect(mChangeSearchLanguageDialog, &ChangeSearchLanguageDialog::signalsMouseLeave, this,
            [this] { mTimerHideSearchLanguage->start(); });

    label *language = ui->mLabelChangeLanguage;
    connect(language, &label::signalsMousePress, this, &InputDialog::onLanguagePress);
    connect(language, &label::signalsMouseRelease, this, [this] { setLanguageFrameLook(false); });
    connect(language, &label::signalsMouseEnter, this, [this] {
        setLanguageFrameLook(true);
        if (!mChangeSearchLanguageDialog->isHidden())
            mTimerHideSearchLanguage->stop();
    });
    connect(language, &label::signalsMouseLeave, this, [this] {
        setLanguageFrameLook(false);
        if (!mChangeSearchLanguageDialog->isHidden())
            mTimerHideSearchLanguage->start();
    });

    mMessageDialog = VelmoraMessageDialog::getInstance();
    connect(mChangeSearchLanguageDialog, &ChangeSearchLanguageDialog::signalChangeLanguage, this,
            &InputDialog::onChangeSearchLanguage);
    connect(mChangeTranLanguageDialog, &ChangeTranLanguageDialog::signalChangeLanguage, this,
            &InputDialog::onChangeTranLanguage);
    connect(mChangeTranMoreLanguageDialog, &ChangeTranMoreLanguageDialog::signalsChangeTranslateMoreLanguage, this,
            &InputDialog::onChangeTranLanguage);
    ui->mFrame->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->mFrame, &QWidget::customContextMenuRequested, this, &InputDialog::onShortMenu);
}

void InputDialog::setIntervals(const Intervals &intervals)
{
    mIntervals = intervals;
    mTimerHideSearchLanguage->setInterval(intervals.hideSearchLanguage);
}

// ---- called by the popups and the main window ------------------------------

void InputDialog::stopVoiceStatus()
{
    mInputPresenter->stopStatus();
    mFocusFollowDialog->setMicStatus(false);
    mNoFocusFollowDialog->setMicStatus(false);
}

void InputDialog::checkVoiceViewStatus()
{
    mInputPresenter->startCloseViewTimer();
}

int InputDialog::getCurVolume()
{
    return mInputPresenter->getCurVolume();
}

void InputDialog::setDeviceEnable(bool enable)
{
    mInputPresenter->setDeviceEnable(enable);
}

void InputDialog::onLocalIpId(int id)
{
    mInputPresenter->onLocalIpId(id);
    mNoFocusFollowDialog->setCurrentIpId(id);
    mFocusFollowDialog->setCurrentIpId(id);
    mTextTranslateDialog->setCurrentIpId(id);
}

void InputDialog::onGetUserCommandWord(QList<CommandWord> words)
{
    mInputPresenter->onGetUserCommandWord(words);
}

void InputDialog::onGetDirectUIs(QList<DirectUI> directUIs)
{
    mInputPresenter->onGetDirectUIs(directUIs);
}

void InputDialog::onMouseEnterMainwindow()
{
    mIsMouseOnMainWindow = true;
}

void InputDialog::onMouseLeaveMainwindow()
{
    mIsMouseOnMainWindow = false;
}

void InputDialog::onTextChange()
{
}

// ---- the bar's own operations ----------------------------------------------

void InputDialog::resetTextField()
{
    ++mFieldLayout;
    ui->gridFrame1->move(kFrameX, 0);
    ui->mTextInputOut->resize(kFieldWidth, kFieldHeight);
    ui->mTextInputOut->move(kFieldX, 0);
}

void InputDialog::toHide()
{
    qCDebug(lcVoice) << "toHide";
    ui->mShowFace->hide();
    mAnimationGroup->stop();
    mAnimationGroup->clear();
    mInputPresenter->clearAnimationStatus();
    mContent.clear();
    ui->mTextInputOut->clear();
    resetTextField();
    // The bar under the pointer stays until a later toHide finds it away.
    if (!isOnMouseEnter()) {
        if (!mChangeSearchLanguageDialog->isHidden())
            mChangeSearchLanguageDialog->hide();
        hide();
    }
    mInputPresenter->setAudioEnable(false);
}

void InputDialog::toShow()
{
    qCDebug(lcVoice) << "toShow";
    setVoiceSearchViewStyle(0);
    // A widening still running would carry the field off its start place again.
    mAnimationGroup->stop();
    mAnimationGroup->clear();
    resetTextField();
    ui->mVoiceSearchSpeakImage->show();
    QTimer::singleShot(mIntervals.show, this, [this] { show(); });
    mInputPresenter->restartHook();
    mInputPresenter->setAudioEnable(true);
}

bool InputDialog::isViewHidden()
{
    return isHidden();
}

void InputDialog::changeVolume(int level)
{
    ::changeVolume(&mProgressBar, level, [](QLabel *view, int step) {
        view->setStyleSheet(micLevelStyleSheet(MicColour::White, step));
        return true;
    });
}

void InputDialog::setContent(QString text)
{
    mContent = text;
    ui->mVoiceSearchSpeakImage->hide();
    ui->mShowFace->hide();
    if (!text.isEmpty()) {
        mInputPresenter->stopRecogningAnimation();
        ui->mTextInputOut->setText(text);
    } else {
        ui->mTextInputOut->clear();
    }
}

void InputDialog::setVoiceSearchViewStyle(int style)
{
    if (style != 0 && style != 1)
        return;
    const bool orange = style == 1;
    ui->gridFrame1->setStyleSheet(frameStyle(orange, "voice_search_bk_normal.svg"));
    ui->mTextInputOut->setStyleSheet(fieldStyle(orange));
}

void InputDialog::setLanguageFrameLook(bool hover)
{
    ui->gridFrame1->setStyleSheet(
        frameStyle(false, hover ? "voice_search_bk_hover.svg" : "voice_search_bk_normal.svg"));
}

void InputDialog::setTRContent(bool on, QString source, QString target)
{
    Q_UNUSED(on)
    Q_UNUSED(source)
    Q_UNUSED(target)
}

void InputDialog::clearContent()
{
    // What the width handler measures goes with the text.
    mContent.clear();
    ui->mTextInputOut->clear();
}

int InputDialog::getVolumeSample()
{
    return 40;
}

void InputDialog::setTextLanguageText(QString name)
{
    const char *glyph = nullptr;
    if (name == QStringLiteral("普通话"))
        glyph = "voice_search_text_chinese.svg";
    else if (name == QStringLiteral("英语"))
        glyph = "voice_search_text_english.svg";
    else if (name == QStringLiteral("粤语"))
        glyph = "voice_search_text_cantonese.svg";
    else if (name == QStringLiteral("四川话"))
        glyph = "voice_search_text_chuan.svg";
    if (glyph)
        ui->mLabelChangeLanguage->setStyleSheet(glyphStyle(glyph));
}

void InputDialog::setInitVoiceSearchView()
{
    hideMainWindows();
    ui->mVoiceSearchSpeakImage->show();
    toShow();
}

void InputDialog::startVoiceSearchAnimation()
{
    ui->mVoiceSearchSpeakImage->hide();
}

void InputDialog::toHideImageSpeak()
{
    ui->mVoiceSearchSpeakImage->hide();
}

void InputDialog::setMuteVolume()
{
    if (!isHidden())
        ui->mInputImageMic->setStyleSheet(kMicOff);
}

void InputDialog::showFace(int face)
{
    if (face == 0)
        ui->mShowFace->setPixmap(QPixmap(QStringLiteral(":/res/14voice_search/voice_search_expression0001.svg")));
    else if (face == 1)
        ui->mShowFace->setPixmap(QPixmap(QStringLiteral(":/res/14voice_search/voice_search_expression0002.svg")));
    ui->mShowFace->show();
}

bool InputDialog::isOnMouseEnter()
{
    return mShape->contains(CursorSource::pos());
}

void InputDialog::setMicImages(bool on)
{
    ui->mInputImageMic->setStyleSheet(on ? kMicOn : kMicOff);
    ui->mInputImageMic_0->setStyleSheet(on ? kMicOn : kMicOff);
}

void InputDialog::setMicStatus(bool on)
{
    mNoFocusFollowDialog->setMicStatus(on);
    mFocusFollowDialog->setMicStatus(on);
    setMicImages(on);
}

// Widens the field to the text (its left edge and the language frame move
// left), between 280 px and 736 px; a text outside that range leaves it.
void InputDialog::onTextWidth()
{
    const int w = ui->mTextInputOut->fontMetrics().horizontalAdvance(mContent) + 20;
    if (w <= kFieldWidth || w >= kWidestText)
        return;
    const int d = w - ui->mTextInputOut->width();
    mAnimationGroup->stop();
    mAnimationGroup->clear();
    const QList<WidgetAnimation> list{
        {ui->mTextInputOut, ui->mTextInputOut->geometry().adjusted(-d, 0, 0, 0)},
        {ui->gridFrame1, ui->gridFrame1->geometry().translated(-d, 0)}};
    animation(list, std::abs(d) * kMsPerPixel, mAnimationGroup);
}

// ---- language label, speech-language picker, menu --------------------------

void InputDialog::onLanguagePress()
{
    mTimerHideSearchLanguage->stop();
    setLanguageFrameLook(true);
    setContent(QStringLiteral("请选择语言!"));
    if (mChangeSearchLanguageDialog->isHidden()) {
        const QPoint corner =
            WindowPlaceKeeper::placedGeometry(this).topLeft() + ui->gridFrame1->mapTo(this, QPoint(0, 0));
        const int height = WindowPlaceKeeper::placedGeometry(mChangeSearchLanguageDialog).height();
        WindowPlaceKeeper::move(mChangeSearchLanguageDialog, QPoint(corner.x(), corner.y() - height - 2));
        mChangeSearchLanguageDialog->show();
        mInputPresenter->restartHook();
    }
    mInputPresenter->stopStatus();
    setMicStatus(false);
}

void InputDialog::onSearchLanguageTimeout()
{
    if (isHidden())
        return;
    mChangeSearchLanguageDialog->hide();
    mInputPresenter->startCloseViewTimer();
}

void InputDialog::onChangeSearchLanguage(int language)
{
    MainWindow::getInstance()->setComboDictationLanguageCurrentIndex(language);
    if (!isHidden())
        toHide();
    mInputPresenter->startCloseViewTimer();
}

void InputDialog::onChangeTranLanguage(int src, int dst)
{
    MainWindow *mainWindow = MainWindow::getInstance();
    mainWindow->setComboDictationLanguageCurrentIndex(src);
    mainWindow->setComboVoiceTranslateTarLanguageCurrentIndex(dst);
    if (!mChangeTranMoreLanguageDialog->isHidden())
        mChangeTranMoreLanguageDialog->hide();
    if (!mFocusFollowDialog->isHidden()) {
        const int page = mFocusFollowDialog->getCurrentViewStatus();
        if (page == 1 || page == 3) {
            mFocusFollowDialog->changeVoiceTranslateLang();
            mInputPresenter->startCloseViewTimer();
        } else {
            mFocusFollowDialog->toHide();
        }
    }
    if (!mNoFocusFollowDialog->isHidden()) {
        const int page = mNoFocusFollowDialog->getCurrentViewStatus();
        if (page == 1 || page == 3) {
            mNoFocusFollowDialog->changeVoiceTranslateLang();
            mInputPresenter->startCloseViewTimer();
        } else {
            mNoFocusFollowDialog->toHide();
        }
    }
}

void InputDialog::onShortMenu(QPoint point)
{
    Q_UNUSED(point)
    mMenu->clear(); // deletes the entries of the last opening

    auto *delSign = new QAction(PopupControls::checkIcon(mInputPresenter->isDelSign(), kCheckPicture),
                                QStringLiteral("去除标点符号"), mMenu);
    connect(delSign, &QAction::triggered, this, [this, delSign] {
        const bool on = !mInputPresenter->isDelSign();
        mInputPresenter->setDelSign(on ? 1 : 0);
        delSign->setIcon(PopupControls::checkIcon(on, kCheckPicture));
    });
    auto *singleClick = new QAction(PopupControls::checkIcon(mInputPresenter->isSupSingleClick(), kCheckPicture),
                                    QStringLiteral("支持单击模式"), mMenu);
    connect(singleClick, &QAction::triggered, this, [this, singleClick] {
        const bool on = !mInputPresenter->isSupSingleClick();
        mInputPresenter->setSupSingleClick(on ? 1 : 0);
        singleClick->setIcon(PopupControls::checkIcon(on, kCheckPicture));
        toHide();
    });
    auto *exit = new QAction(QStringLiteral("退出"), mMenu);
    connect(exit, &QAction::triggered, this, [this] { toHide(); });

    mMenu->addAction(delSign);
    if (!mInputPresenter->isSingleKeyMouse())
        mMenu->addAction(singleClick);
    mMenu->addAction(exit);
    PopupControls::styleSendModeMenu(mMenu, kSelectedPicture);

    // Above and to the left of the pointer, by the size the menu will have.
    const QPoint cursor = CursorSource::pos();
    mMenu->adjustSize();
    const QSize size = mMenu->size();
    mMenu->move(cursor.x() - size.width(), cursor.y() - size.height() - 25);
    mMenu->show();
}

bool InputDialog::isMouseOnRightClickMenuView() const
{
    return PopupControls::isPointerOnMenu(mMenu);
}

// ---- routing: the caret-following popup ------------------------------------

int InputDialog::getCurrentFocusViewStatus()
{
    return mFocusFollowDialog->getCurrentViewStatus();
}

bool InputDialog::isHiddenFocusView()
{
    return mFocusFollowDialog->isHidden();
}

void InputDialog::toHideFocusView()
{
    qCDebug(lcVoice) << "InputDialog::toHideFocusView()";
    mInputPresenter->clearAnimationStatus();
    mFocusFollowDialog->stopMoveWindow();
    mFocusFollowDialog->toHide();
}

void InputDialog::initFoDictationView()
{
    if (!isHidden()) {
        qCDebug(lcVoice) << "initFoDictationView: toHide";
        toHide();
    }
    if (!mNoFocusFollowDialog->isHidden())
        toHideNoFocusView();
    mFocusFollowDialog->setInitDictationView();
    mInputPresenter->restartHook();
}

void InputDialog::startFoDictationAnimation()
{
    mFocusFollowDialog->startDictationAnimation();
}

void InputDialog::initFoTranslateView()
{
    if (!isHidden()) {
        qCDebug(lcVoice) << "initFoTranslateView: toHide";
        toHide();
    }
    if (!mNoFocusFollowDialog->isHidden())
        toHideNoFocusView();
    mFocusFollowDialog->setInitTranslateView();
    mInputPresenter->restartHook();
}

void InputDialog::startFoTranslateAnimation()
{
    mFocusFollowDialog->startTranslateAnimation();
}

int InputDialog::getCurrentFoViewHeight()
{
    return mFocusFollowDialog->height();
}

bool InputDialog::isFoOnEditing()
{
    return mFocusFollowDialog->isOnEditing();
}

bool InputDialog::isFoMouseEnter()
{
    return mFocusFollowDialog->isOnMouseEnter();
}

bool InputDialog::isFoPlaying()
{
    return mFocusFollowDialog->isPlaying();
}

void InputDialog::clearFoTranslateResult()
{
    mFocusFollowDialog->clearTranslateResult();
}

void InputDialog::setFoMicView(bool translate)
{
    mFocusFollowDialog->showMicView(translate);
}

void InputDialog::forceFinishFoView()
{
    mFocusFollowDialog->forceFinishView();
}

// ---- routing: the fixed popup -----------------------------------------------

int InputDialog::getCurrentNoFocusViewStatus()
{
    return mNoFocusFollowDialog->getCurrentViewStatus();
}

bool InputDialog::isHiddenNoFocusView()
{
    return mNoFocusFollowDialog->isHidden();
}

void InputDialog::toHideNoFocusView()
{
    qCDebug(lcVoice) << "InputDialog::toHideNoFocusView";
    mInputPresenter->clearAnimationStatus();
    mNoFocusFollowDialog->toHide();
}

void InputDialog::initNoFoDictationView()
{
    qCDebug(lcVoice) << "initNoFoDictationView";
    if (!isHidden()) {
        qCDebug(lcVoice) << "initNoFoDictationView: toHide";
        toHide();
    }
    if (!mFocusFollowDialog->isHidden())
        toHideFocusView();
    mNoFocusFollowDialog->setInitDictationView();
    mInputPresenter->restartHook();
}

void InputDialog::startNoFoDictationAnimation()
{
    mNoFocusFollowDialog->startDictationAnimation();
}

void InputDialog::initNoFoTranslateView(bool resultPage)
{
    qCDebug(lcVoice) << "initNoFoTranslateView";
    if (!isHidden()) {
        qCDebug(lcVoice) << "initNoFoTranslateView: toHide";
        toHide();
    }
    if (!mFocusFollowDialog->isHidden())
        toHideFocusView();
    mNoFocusFollowDialog->setInitTranslateView(resultPage);
    mInputPresenter->restartHook();
}

void InputDialog::startNoFoTranslateAnimation()
{
    mNoFocusFollowDialog->startTranslateAnimation();
}

void InputDialog::changNoFoView(int page)
{
    mNoFocusFollowDialog->changeView(page);
}

bool InputDialog::isNoFoOnEditing()
{
    return mNoFocusFollowDialog->isOnEditing();
}

bool InputDialog::isNoFoMouseEnter()
{
    return mNoFocusFollowDialog->isOnMouseEnter();
}

bool InputDialog::isNoFoPlaying()
{
    return mNoFocusFollowDialog->isPlaying();
}

void InputDialog::clearNoFoTranslateResult()
{
    mNoFocusFollowDialog->clearTranslateResult();
}

void InputDialog::setNoFoMicView(bool translate)
{
    mNoFocusFollowDialog->showMicView(translate);
}

void InputDialog::forceFinishNoFoView()
{
    mNoFocusFollowDialog->forceFinishView();
}

// ---- routing: the text translation window ----------------------------------

void InputDialog::toShowTextTranslateView()
{
    mTextTranslateDialog->toShow();
}

bool InputDialog::isHiddenTextTranslateView()
{
    return mTextTranslateDialog->isHidden();
}

QString InputDialog::getTextTranslateSourceText()
{
    return mTextTranslateDialog->getSourceText();
}

void InputDialog::setTextTranslateSourceText(QString text)
{
    mTextTranslateDialog->setSourceText(text);
}

void InputDialog::setTextTranslateTargetText(QString text)
{
    mTextTranslateDialog->setTargetText(text);
}

// ---- routing: the voice translation text of the shown popups ---------------

void InputDialog::setVoiceTranslateSourceText(QString text)
{
    if (!mNoFocusFollowDialog->isHidden())
        mNoFocusFollowDialog->setVoiceTranslateSourceText(text);
    if (!mFocusFollowDialog->isHidden())
        mFocusFollowDialog->setVoiceTranslateSourceText(text);
}

void InputDialog::setVoiceTranslateTargetText(QString text)
{
    if (!mNoFocusFollowDialog->isHidden())
        mNoFocusFollowDialog->setVoiceTranslateTargetText(text);
    if (!mFocusFollowDialog->isHidden())
        mFocusFollowDialog->setVoiceTranslateTargetText(text);
}

// The caret popup has no such operation and is left alone.
void InputDialog::insertVoiceTranslateOnEditingSourceText(QString text)
{
    if (!mNoFocusFollowDialog->isHidden())
        mNoFocusFollowDialog->insertVoiceTranslateOnEditingSourceText(text);
}

bool InputDialog::isVoiceTranslateTextNull()
{
    if (!mNoFocusFollowDialog->isHidden())
        return mNoFocusFollowDialog->isVoiceTranslateTextNull();
    if (!mFocusFollowDialog->isHidden())
        return mFocusFollowDialog->isVoiceTranslateTextNull();
    return false;
}

void InputDialog::clearTranslateContent()
{
    if (!mNoFocusFollowDialog->isHidden())
        mNoFocusFollowDialog->clearText();
    if (!mFocusFollowDialog->isHidden())
        mFocusFollowDialog->clearText();
}

// ---- routing: the selection toolbar ----------------------------------------

void InputDialog::toShowPaddleWordsView()
{
    mPaddleWordsDialog->startShow();
}

bool InputDialog::isHiddenPaddleWordsView()
{
    return mPaddleWordsDialog->isHidden();
}

void InputDialog::toHiddenPaddleWordsView()
{
    mPaddleWordsDialog->toHide();
}

// Whether the toolbar may be offered now: not over the applications that have
// their own, not over the main window, not while it reads, not during a
// dictation or translation.
bool InputDialog::isShowPaddlewordsView()
{
    static const QStringList excluded{QStringLiteral("XLMAIN"),  QStringLiteral("bosa_sdm_XL9"),
                                      QStringLiteral("Net UI Tool Window"), QStringLiteral("Flash12"),
                                      QStringLiteral("illustrator"), QStringLiteral("Photoshop")};
    if (excluded.contains(WinUtils::getInstance()->getForegroundWindowName()))
        return false;
    if (mIsMouseOnMainWindow)
        return false;
    if (mPaddleWordsDialog->isFollowSpeakPlaying())
        return false;
    return mFocusFollowDialog->isHidden() && mNoFocusFollowDialog->isHidden();
}

bool InputDialog::isPaddleWords()
{
    return mIsPaddleWords;
}

void InputDialog::clearPaddleWordsStatus()
{
    mIsPaddleWords = false;
}

void InputDialog::setReviseSignViewText(int x, int y, QString text)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(text)
}

// ---- routing: pickers, pointer, main window --------------------------------

bool InputDialog::isHiddenChangeSearchLanguageView()
{
    return mChangeSearchLanguageDialog->isHidden();
}

bool InputDialog::isHiddenChangeTranLanguageView()
{
    return mChangeTranLanguageDialog->isHidden();
}

bool InputDialog::isHiddenChangeTranMoreLanguageView()
{
    return mChangeTranMoreLanguageDialog->isHidden();
}

bool InputDialog::isFocusOnMouseEnter()
{
    return mFocusFollowDialog->isOnMouseEnter();
}

bool InputDialog::isNoFocusOnMouseEnter()
{
    return mNoFocusFollowDialog->isOnMouseEnter();
}

void InputDialog::hideCommandWidget()
{
}

void InputDialog::showMainView(int page)
{
    MainWindow::getInstance()->onShowMainView(page);
}

void InputDialog::showExplain()
{
    ExplainDialog *explain = ExplainDialog::getInstance();
    if (explain->isHidden())
        explain->showNormal();
}

void InputDialog::hideMainWindows()
{
    qCDebug(lcVoice) << "hideMainWindows";
    MainWindow::getInstance()->showMinimized();
}

// ---- force-finish -----------------------------------------------------------

// A press of the mouse's left or right key: the session ends and every voice
// window goes, unless the pointer is over one of them or their menus, something
// reads aloud or a voice key is held. Only windows on screen count: a hidden
// one keeps its last place, and one never shown rests at (0,0).
void InputDialog::forceFinish()
{
    if (isHidden() && mNoFocusFollowDialog->isHidden() && mFocusFollowDialog->isHidden()
        && mChangeSearchLanguageDialog->isHidden() && mChangeTranLanguageDialog->isHidden()
        && mChangeTranMoreLanguageDialog->isHidden() && mTextTranslateDialog->isHidden()
        && mPaddleWordsDialog->isHidden())
        return;
    qCDebug(lcVoice) << "InputDialog::forceFinish()1";
    const QPoint p = CursorSource::pos();

    const auto under = [&p](const QWidget *window) {
        return window->isVisible() && WindowPlaceKeeper::placedGeometry(window).contains(p);
    };
    if (isVisible() && mShape->contains(p))
        return;
    // The fixed popup answers from where it was put, not from Qt's record.
    for (const QWidget *window : std::initializer_list<const QWidget *>{
             mFocusFollowDialog, mChangeSearchLanguageDialog, mChangeTranLanguageDialog,
             mChangeTranMoreLanguageDialog}) {
        if (under(window))
            return;
    }
    if (mNoFocusFollowDialog->isOnMouseEnter())
        return;
    if (mFocusFollowDialog->isMouseOnSetSendModeMenuView() || mFocusFollowDialog->isMouseOnClickRightMenuView()
        || mFocusFollowDialog->isMouseOnTargetMenuView() || mNoFocusFollowDialog->isMouseOnRightClickMenuView()
        || mNoFocusFollowDialog->isMouseOnSetSendModeMenuView() || mNoFocusFollowDialog->isMouseOnTargetMenuView())
        return;
    if (under(mTextTranslateDialog) || under(mMenu))
        return;
    if (mTextTranslateDialog->isPlaying() || mInputPresenter->isVoiceKeyPressing() || under(mPaddleWordsDialog)
        || mPaddleWordsDialog->isFollowSpeakPlaying())
        return;

    qCDebug(lcVoice) << "========forceFinish: ";
    mInputPresenter->stopStatus();
    QTimer::singleShot(mIntervals.forceFinishHide, this, &InputDialog::hideAllShown);
}

void InputDialog::hideAllShown()
{
    if (!mPaddleWordsDialog->isHidden())
        mPaddleWordsDialog->toHide();
    if (!mTextTranslateDialog->isHidden())
        mTextTranslateDialog->toHide();
    if (!mFocusFollowDialog->isHidden()) {
        mFocusFollowDialog->stopMoveWindow();
        qCDebug(lcVoice) << "forceFinish::toHide()";
        mFocusFollowDialog->dismiss();
    }
    if (!mNoFocusFollowDialog->isHidden())
        mNoFocusFollowDialog->dismiss();
    if (!isHidden()) {
        qCDebug(lcVoice) << "GGGGGGGGGGGGG";
        toHide();
    }
}
