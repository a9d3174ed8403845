#include "popups/PaddleWordsDialog.h"
#include "ui_PaddleWordsDialog.h"

#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/Resources.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/PointerWatch.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/CursorSource.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QAction>
#include <QMenu>

#include <atomic>

namespace {
const QString kSelectedIcon = QStringLiteral(":/zh_res/res_1080/PaddleWords/paddle_words_selected.png");

QString readingStyle(const char *picture)
{
    return QStringLiteral("QPushButton{border:0px;background:url(:/zh_res/res_1080/PaddleWords/%1_normal.png);}"
                          "QPushButton::hover{background:url(:/zh_res/res_1080/PaddleWords/%1_hover.png);}"
                          "QPushButton::pressed{background:url(:/zh_res/res_1080/PaddleWords/%1_pressed.png);}")
        .arg(QLatin1String(picture));
}
} // namespace

PaddleWordsDialog *PaddleWordsDialog::getInstance(QWidget *parent)
{
    static std::atomic<PaddleWordsDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new PaddleWordsDialog(parent); });
}

PaddleWordsDialog::PaddleWordsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PaddleWordsDialog)
{
    initResources();
    ui->setupUi(this);
    // Shown over the application the selection was made in: it must not take
    // the keyboard focus from it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint | Qt::Tool
                   | Qt::WindowDoesNotAcceptFocus);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    initDatas();
}

PaddleWordsDialog::~PaddleWordsDialog()
{
    // Only the voice is ours to keep: the rest of the copy read at start may be
    // older than the store.
    PreferencesUtils *store = PreferencesUtils::getInstance();
    UserPreferences stored = store->getUserPreferences();
    if (stored.pronPerson != mPronPerson) {
        stored.pronPerson = mPronPerson;
        store->setUserPreferences(stored);
    }
    delete ui;
}

void PaddleWordsDialog::initDatas()
{
    mPronPerson = PreferencesUtils::getInstance()->getUserPreferences().pronPerson;

    mMenuPronPerson = new QMenu(ui->mButtonSetting);
    createPronPersonMenu();

    mTimerHide = new PointerWatch(this, PointerAwayTicks, this);
    connect(mTimerHide, &PointerWatch::signalPointerAway, this, &QWidget::hide);

    mIsFollowSpeakPlaying = false;
    connect(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesisOver, this,
            &PaddleWordsDialog::onSpeechOver);

    connect(ui->mButtonTranslate, &QPushButton::clicked, this, &PaddleWordsDialog::onTranslateClicked);
    connect(ui->mButtonReading, &QPushButton::clicked, this, &PaddleWordsDialog::onReadingClicked);
    connect(ui->mButtonSetting, &QPushButton::clicked, ui->mButtonSetting, &QPushButton::showMenu);

    ui->mButtonTranslate->setToolTip(QStringLiteral("文字翻译"));
    ui->mButtonReading->setToolTip(QStringLiteral("中/英文朗读"));
    ui->mButtonSetting->setToolTip(QStringLiteral("选择朗读者"));
}

void PaddleWordsDialog::createPronPersonMenu()
{
    mMenuPronPerson->clear();
    mActionPron0 = new QAction(QStringLiteral("女声"), mMenuPronPerson);
    mActionPron1 = new QAction(QStringLiteral("男声"), mMenuPronPerson);
    mActionPron3 = new QAction(QStringLiteral("洛比"), mMenuPronPerson);
    mActionPron4 = new QAction(QStringLiteral("胖谷"), mMenuPronPerson);

    const int stored = PreferencesUtils::getInstance()->getUserPreferences().pronPerson;
    if (QAction *marked = pronAction(stored))
        marked->setIcon(QIcon(kSelectedIcon));

    for (int pronPerson : {0, 1, 3, 4}) {
        QAction *action = pronAction(pronPerson);
        connect(action, &QAction::triggered, this, [this, pronPerson] { onPronPerson(pronPerson); });
        mMenuPronPerson->addAction(action);
    }
    mMenuPronPerson->setStyleSheet(QStringLiteral(
        "QMenu{background-color:#F6FCFE;border:0px;}"
        "QMenu::item{background-color:transparent;font:15px \"Noto Sans S Chinese DemiLight\";color:#73898C;"
        "padding:8px 32px;margin:0px 5px;border-bottom:1px solid #DBDBDB;}"
        "QMenu::item:selected{background-image:url(:/zh_res/res_1080/PaddleWords/paddle_words_menu_hover.png);}"));
    ui->mButtonSetting->setMenu(mMenuPronPerson);
}

QAction *PaddleWordsDialog::pronAction(int pronPerson) const
{
    switch (pronPerson) {
    case 0:
        return mActionPron0;
    case 1:
        return mActionPron1;
    case 3:
        return mActionPron3;
    case 4:
        return mActionPron4;
    default:
        return nullptr;
    }
}

void PaddleWordsDialog::setReadingLook(bool playing)
{
    ui->mButtonReading->setStyleSheet(playing ? readingStyle("paddle_words_btn_reading_playing")
                                              : readingStyle("paddle_words_btn_reading"));
}

void PaddleWordsDialog::startShow()
{
    setReadingLook(false);
    mPoint = CursorSource::pos();
    mTimerHide->restart();
    move(mPoint.x(), mPoint.y() - AbovePointer);
    show();
    setFocusPolicy(Qt::NoFocus);
}

void PaddleWordsDialog::toHide()
{
    mTimerHide->stop();
    hide();
}

QPoint PaddleWordsDialog::getPaddleWordViewPoint() const
{
    return mPoint;
}

bool PaddleWordsDialog::isFollowSpeakPlaying() const
{
    return mIsFollowSpeakPlaying;
}

void PaddleWordsDialog::stopPlayStatus()
{
    if (!mIsFollowSpeakPlaying)
        return;
    mIsFollowSpeakPlaying = false;
    mTimerHide->restart();
    SpeechSynthesisUtils::getInstance()->stop();
    setReadingLook(false);
}

void PaddleWordsDialog::onTranslateClicked()
{
    emit signalTranslateButtonPress();
    // The watch runs on while hidden and stops at its count.
    if (!mIsFollowSpeakPlaying)
        hide();
}

void PaddleWordsDialog::onReadingClicked()
{
    if (mIsFollowSpeakPlaying)
        stopPlayStatus();
    else
        startReading();
}

void PaddleWordsDialog::startReading()
{
    emit signalReadingButtonPress(mPronPerson);
    setReadingLook(true);
    // The toolbar stays while it reads.
    mTimerHide->stop();
    mIsFollowSpeakPlaying = true;
}

void PaddleWordsDialog::onPronPerson(int pronPerson)
{
    for (int other : {0, 1, 3, 4})
        pronAction(other)->setIcon(other == pronPerson ? QIcon(kSelectedIcon) : QIcon());
    mPronPerson = pronPerson;

    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    if (!speech->isPlaying())
        return;
    // Whatever plays (the text window's reading too) gives way to the
    // selection read with the new voice.
    speech->stop();
    qCDebug(lcPopups) << "===mPronPerson: " << pronPerson;
    startReading();
}

void PaddleWordsDialog::onSpeechOver()
{
    mIsFollowSpeakPlaying = false;
    mTimerHide->restart();
    setReadingLook(false);
}

void PaddleWordsDialog::closeEvent(QCloseEvent *event)
{
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    if (speech->isPlaying())
        speech->stop();
    QDialog::closeEvent(event);
}
