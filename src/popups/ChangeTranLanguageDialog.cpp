/*
 * Popup for choosing a language pair: seven fixed buttons each emit a (spoken row, text row) pair.
 * A custom button emits the pair stored in the user preferences, which stay current through the
 * preferences change signal. The "more" button shows the free pair picker above this one,
 * right-aligned and clamped to the screen. Any pair choice hides both pickers.
 */
#include "ChangeTranLanguageDialog.h"
#include "ui_ChangeTranLanguageDialog.h"

#include "ChangeTranMoreLanguageDialog.h"
#include "app/Constants.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/Singleton.h"
#include "dialogs/OutOfTaskbar.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <atomic>

namespace {
// Height of the free pair picker's visible frame: it opens with its bottom
// edge on this picker's top edge.
constexpr int kMoreFrameHeight = 144;

// The last custom pair of a record, as rows the tables hold.
int customSource(const UserPreferences &p)
{
    return checkedSpeechLanguageRow(p.lastVoiceTranslateSourceLanguage,
                                    PreferenceDefaults::lastVoiceTranslateSourceLanguage);
}

int customTarget(const UserPreferences &p)
{
    return checkedTranslateLanguageRow(p.lastVoiceTranslateTargetLanguage,
                                       PreferenceDefaults::lastVoiceTranslateTargetLanguage);
}
} // namespace

ChangeTranLanguageDialog *ChangeTranLanguageDialog::getInstance(QWidget *parent)
{
    static std::atomic<ChangeTranLanguageDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new ChangeTranLanguageDialog(parent); });
}

ChangeTranLanguageDialog::ChangeTranLanguageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChangeTranLanguageDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    new WindowPlaceKeeper(this);
    new OutOfTaskbar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    setWindowTitle(QStringLiteral("Velmora"));
    installEventFilter(this);
    initData();
    initView();
    setListener();
}

ChangeTranLanguageDialog::~ChangeTranLanguageDialog()
{
    delete ui;
}

void ChangeTranLanguageDialog::initData()
{
}

void ChangeTranLanguageDialog::initView()
{
    // The record is read once here and then replaced on each preferences change, so the custom
    // button's label and pair never go stale.
    mUserPreferences = PreferencesUtils::getInstance()->getUserPreferences();
    qCDebug(lcPopups) << "ChangeTranLanguageDialog->getUserPreferences";
    connect(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange, this,
            &ChangeTranLanguageDialog::onPreferences);
    setPreference(mUserPreferences);
}

void ChangeTranLanguageDialog::setListener()
{
    // Fetched before any button is connected, because choosePair and showMorePicker use it without
    // a null check.
    mChangeTranMoreLanguageDialog = ChangeTranMoreLanguageDialog::getInstance();
    // Each entry is a button with its spoken-language row and text-language row; for example the
    // Yue button sends (1, 2).
    const struct {
        QPushButton *button;
        int src;
        int dst;
    } pairs[] = {
        {ui->mButtonCh, 0, 0},          {ui->mButtonYue, 1, 2},
        {ui->mButtonChuan, 2, 0},       {ui->mButtonChToEn, 0, 4},
        {ui->mButtonChTraditional, 0, 1}, {ui->mButtonYueTraditional, 1, 3},
        {ui->mButtonEn, 3, 4},
    };
    for (const auto &pair : pairs) {
        const int src = pair.src;
        const int dst = pair.dst;
        connect(pair.button, &QPushButton::clicked, this, [this, src, dst] { choosePair(src, dst); });
    }
    // The rows are read at click time, so the button sends whatever pair the latest preferences
    // hold.
    connect(ui->mButtonCustomChange, &QPushButton::clicked, this,
            [this] { choosePair(customSource(mUserPreferences), customTarget(mUserPreferences)); });
    connect(ui->mButtonMore, &QPushButton::clicked, this, &ChangeTranLanguageDialog::showMorePicker);
}

// The pair is emitted before anything is hidden. The free picker is hidden only when it is
// visible.
void ChangeTranLanguageDialog::choosePair(int src, int dst)
{
    emit signalChangeLanguage(src, dst);
    if (mChangeTranMoreLanguageDialog->isVisible())
        mChangeTranMoreLanguageDialog->hide();
    hide();
}

void ChangeTranLanguageDialog::showMorePicker()
{
    // A click while the free picker is showing does nothing, so the picker is not moved under the
    // user.
    if (!mChangeTranMoreLanguageDialog->isHidden())
        return;
    const QRect picker = WindowPlaceKeeper::placedGeometry(this);
    // Aligns the right edges and sets the frame's bottom on this picker's top. A picker from x 100
    // to 399 with top 500, and a free picker 200 wide, gives x 200 and y 356.
    moveChangeTranMoreLanguageDialog(picker.right() + 1 - mChangeTranMoreLanguageDialog->width(),
                                     picker.top() - kMoreFrameHeight);
    mChangeTranMoreLanguageDialog->show();
}

void ChangeTranLanguageDialog::moveChangeTranMoreLanguageDialog(int x, int y)
{
    // On this picker's own screen.
    const QRect screen = WinUtils::getInstance()->getScreenOf(WindowPlaceKeeper::placedGeometry(this));
    const int width = mChangeTranMoreLanguageDialog->width();
    // Pushes the picker back left of the screen's right edge. On a screen from 0 to 1919, x 1800
    // with width 200 becomes 1720. The left clamp runs after this, so it wins when the picker is
    // wider than the screen. The bottom edge is not clamped.
    if (x + width > screen.right() + 1)
        x = screen.right() + 1 - width;
    x = qMax(x, screen.left());
    y = qMax(y, screen.top());
    mChangeTranMoreLanguageDialog->move(x, y);
}

void ChangeTranLanguageDialog::onPreferences(UserPreferences preferences)
{
    setPreference(preferences);
}

void ChangeTranLanguageDialog::setPreference(UserPreferences preferences)
{
    mUserPreferences = preferences;
    // The custom pair's rows index the two language tables. The tooltip joins the full names, and
    // the button text joins the short names, with "-" between them.
    const IFlyLanguage &spoken = ifly_languages[customSource(preferences)];
    const TranslateLanguage &text = translate_languages[customTarget(preferences)];
    ui->mButtonCustomChange->setToolTip(QStringLiteral("%1-%2").arg(spoken.name, text.name));
    ui->mButtonCustomChange->setText(QStringLiteral("%1-%2").arg(spoken.shortName, text.shortName));
}

bool ChangeTranLanguageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Enter)
        emit signalsMouseEnter();
    else if (watched == this && event->type() == QEvent::Leave)
        emit signalsMouseLeave();
    // Returning false means Enter and Leave are reported without being swallowed.
    return false;
}
