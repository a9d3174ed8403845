#include "MainWindow.h"
#include "app/NamedTimer.h"
#include "app/WebAddress.h"
#include "ui_MainWindow.h"

#include "app/DBManager.h"
#include "app/GuiThread.h"
#include "app/Logging.h"
#include "app/PreferencesUtils.h"
#include "app/ServerPicture.h"
#include "app/ServiceConfig.h"
#include "app/Singleton.h"
#include "dialogs/AboutUsDialog.h"
#include "dialogs/AppAutoRunDialog.h"
#include "dialogs/BLEConnectedDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/CalendarPhrasesDialog.h"
#include "dialogs/DeletePopupDialog.h"
#include "dialogs/ExplainDialog.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/RestDialog.h"
#include "dialogs/USBChangeMessageDialog.h"
#include "dialogs/UpdateDialog.h"
#include "dialogs/VelmoraMessageDialog.h"
#include "dialogs/WindowPlaceKeeper.h"
#include "mainwindow/MainWindowPresenter.h"
#include "platform/WinUtils.h"
#include "popups/PaddleWordsDialog.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/InputDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {

const char kAutoRunAskedKey[] = "config/autoRunAsked";
const char kWebsiteHint[] = "Tips:请添加(http://)或(https://)";
const char kShortcutHint[] = "Tips:若快捷键不能设置，请先退出相关程序，再进行设置！";

// The caption picture of the target field for a command type (0 to 3).
QString captionStyle(int type)
{
    return QStringLiteral("image:url(:/res/AddCommand/personality_settings_add_command_word_text%1.png);")
        .arg(type + 1, 4, 10, QLatin1Char('0'));
}

QIcon commandTypeIcon(int type)
{
    switch (type) {
    case 0:
        return QIcon(QStringLiteral(":/res/AddCommand/personality_settings_icon_website.png"));
    case 1:
        return QIcon(QStringLiteral(":/res/AddCommand/personality_settings_icon_file.png"));
    case 2:
        return QIcon(QStringLiteral(":/res/AddCommand/personality_settings_icon_folder.png"));
    default:
        return QIcon(QStringLiteral(":/res/AddCommand/personality_settings_icon_key.png"));
    }
}

} // namespace

MainWindow *MainWindow::getInstance(QWidget *parent)
{
    static std::atomic<MainWindow *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new MainWindow(parent); });
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    // No native title bar on Linux: the window is frameless, the form's title
    // strip is its title bar and the window is dragged by any point.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    // The program ends by the close button only: once a system close has hidden
    // this window, closing any dialog (the manual a voice command opened, the
    // pairing guide) would otherwise count as closing the last window and quit.
    QApplication::setQuitOnLastWindowClosed(false);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    setExplain(false);
    // The presenter pushes the stored preferences into the form at once, before
    // any control is connected, so setting them reports nothing back.
    mPresenter = new MainWindowPresenter(this);
    initDatas();
    initViews();
    setListener();
    initAddCommandView();
    initEditCommandView();
    initPreferenceSettingView();
    // A place of its own in the middle of the screen: a window the window manager
    // places by itself is not where Qt believes it is (a frameless window learns
    // of no move), and the dialogs centred on it would miss it.
    const QRect screen = WinUtils::getInstance()->getScreen();
    move(screen.x() + (screen.width() - width()) / 2, qMax(screen.y(), screen.y() + (screen.height() - height()) / 2));
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::show()
{
    qCDebug(lcMainWindow) << "MainWindow::show";
    QMainWindow::show();
}

void MainWindow::createSystemTray()
{
}

void MainWindow::setSystemTray(bool)
{
}

// ---------------------------------------------------------------------------
// Construction

void MainWindow::initDatas()
{
    mDragger.setLastPoint(pos());
    // A server answer these windows keep makes them if they are not made yet
    // and hands it over once; later ones reach them through the connections
    // made with them (a connection made during an emission misses it).
    connect(mPresenter, &MainWindowPresenter::signalAppVersion, this, [this](VersionInfo vi) {
        if (!mUpdateDialog)
            updateDialog()->onVersion(vi);
    });
    connect(mPresenter, &MainWindowPresenter::signalAppVersionFailed, this, [this] {
        if (!mUpdateDialog)
            updateDialog()->onVersionCheckFailed();
    });
    connect(mPresenter, &MainWindowPresenter::signalLocalIpId, this, [this](int id) {
        if (!mInputDialog)
            inputDialog()->onLocalIpId(id);
    });
    connect(mPresenter, &MainWindowPresenter::signalDirectUIsToInput, this, [this](QList<DirectUI> directUIs) {
        if (!mInputDialog)
            inputDialog()->onGetDirectUIs(directUIs);
    });
    // The receiver and the Bluetooth mouse are opened only after this signal: the
    // bar's presenter listens to the device before a key can come from it.
    connect(mPresenter, &MainWindowPresenter::signalStartDeviceDelayOpen, this, [this] { inputDialog(); });

    ui->mCustomTable->setColumnWidth(0, 35);
    ui->stackedWidget->setCurrentIndex(0);
}

InputDialog *MainWindow::inputDialog()
{
    if (mInputDialog)
        return mInputDialog;
    mInputDialog = InputDialog::getInstance();
    // What it missed before it was made: the words loaded at start-up and where the pointer is.
    mInputDialog->onGetUserCommandWord(mPresenter->getCommandWords());
    if (underMouse())
        mInputDialog->onMouseEnterMainwindow();
    connect(mPresenter, &MainWindowPresenter::signalLoadUserCommandWord, mInputDialog,
            &InputDialog::onGetUserCommandWord);
    connect(mPresenter, &MainWindowPresenter::signalLocalIpId, mInputDialog, &InputDialog::onLocalIpId);
    connect(mPresenter, &MainWindowPresenter::signalDirectUIsToInput, mInputDialog, &InputDialog::onGetDirectUIs);
    connect(this, &MainWindow::signalsMouseEnter, mInputDialog, &InputDialog::onMouseEnterMainwindow);
    connect(this, &MainWindow::signalsMouseLeave, mInputDialog, &InputDialog::onMouseLeaveMainwindow);
    return mInputDialog;
}

UpdateDialog *MainWindow::updateDialog()
{
    if (mUpdateDialog)
        return mUpdateDialog;
    mUpdateDialog = UpdateDialog::getInstance();
    connect(mPresenter, &MainWindowPresenter::signalAppVersion, mUpdateDialog, &UpdateDialog::onVersion);
    connect(mPresenter, &MainWindowPresenter::signalAppVersionFailed, mUpdateDialog,
            &UpdateDialog::onVersionCheckFailed);
    connect(mUpdateDialog, &UpdateDialog::signalCheckVersion, mPresenter, &MainWindowPresenter::checkNewestAppVersion);
    connect(mUpdateDialog, &UpdateDialog::signalNoUpdate, this, [this] { mPresenter->recvUpdataSignalNoUpdata(); });
    return mUpdateDialog;
}

LowbatDialog *MainWindow::lowbatDialog()
{
    if (mLowbatDialog)
        return mLowbatDialog;
    mLowbatDialog = LowbatDialog::getInstance();
    connect(mLowbatDialog, &LowbatDialog::signalLowbatNoLongerRemind, this,
            [this] { mPresenter->recvLowbatSignalNoLongerRemind(); });
    connect(mLowbatDialog, &LowbatDialog::signalMinLowbatNoLongerRemind, this,
            [this] { mPresenter->recvMinLowbatSignalNoLongerRemind(); });
    return mLowbatDialog;
}

void MainWindow::makeWindowsAfterFirstPicture()
{
    inputDialog();
    updateDialog();
    lowbatDialog();
}

void MainWindow::initViews()
{
    installEventFilter(this);
    createSystemTray();
    mPresenter->loadUserCommand();
    hintAppAutoRun();
    createMenu();

    ui->mComboVoiceTranslateTarLanguage->setEditable(false);
    ui->mComboRestTime->setEditable(false);
    ui->mImage24G->hide();
    ui->mImageBLE->hide();

    ui->mButtonAdd->setToolTip(QStringLiteral("添加命令词"));
    ui->mButtonDelete->setToolTip(QStringLiteral("删除命令词"));
    ui->mButtonEdit->setToolTip(QStringLiteral("编辑命令词"));
    ui->mComboDictationLanguage->setToolTip(QStringLiteral("说话语言"));
    ui->mComboVoiceTranslateSrcLanguage->setToolTip(QStringLiteral("说话语言"));
    ui->mComboVoiceTranslateTarLanguage->setToolTip(QStringLiteral("文字语言"));
    ui->mComboTextTranslateLanguage->setToolTip(QStringLiteral("译文语言"));

    // Only the lighting switch and its status stay on the mouse page.
    ui->mCheckShakeOnOff->hide();
    ui->mCheckShakeStatus->hide();
    ui->mCheckSoundEffectOnOff->hide();
    ui->mCheckSoundEffectStatus->hide();
    ui->mCheckLowbatStatus->hide();
    ui->mCheckLowbatOnOff->hide();
}

void MainWindow::hintAppAutoRun()
{
    if (mPresenter->isAppAutoRun()) {
        ui->mCheckAutoRunOnOff->setChecked(true);
        return;
    }
    ui->mCheckAutoRunOnOff->setChecked(false);
    // The prompt runs from the event loop once the window exists: its nested
    // loop inside the constructor would let a voice key reach getInstance()
    // while the window is still being made.
    if (!isAutoRunAsked())
        QTimer::singleShot(0, this, &MainWindow::runAppAutoRunPrompt);
}

void MainWindow::runAppAutoRunPrompt()
{
    if (mPresenter->isAppAutoRun() || isAutoRunAsked())
        return;
    AppAutoRunDialog *prompt = AppAutoRunDialog::getInstance();
    prompt->setCheckAppAutoRun(true);
    prompt->move(centreOnWindow(prompt->size()));
    const int result = prompt->exec();
    qCDebug(lcMainWindow) << "start-at-login prompt answered:" << result;
    // Asked once per account: a user who declined is not asked at every start.
    QSettings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat).setValue(kAutoRunAskedKey, 1);
    ui->mCheckAutoRunOnOff->setChecked(mPresenter->isAppAutoRun());
}

bool MainWindow::isAutoRunAsked()
{
    return QSettings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat).value(kAutoRunAskedKey, 0).toInt()
           != 0;
}

void MainWindow::createMenu()
{
    auto *menu = new QMenu();
    struct Entry {
        const char *text;
        const char *icon;
        void (MainWindow::*slot)();
    };
    const Entry entries[] = {
        {"检查更新", ":/res/MainWindow/home_icon_updated.png", &MainWindow::onManualCheckAppVersion},
        {"软件网站", ":/res/MainWindow/home_icon_website.png", &MainWindow::onIntoHttpHome},
        {"关于我们", ":/res/MainWindow/home_icon_about_us.png", &MainWindow::onIntoAboutUsView},
    };
    for (const Entry &entry : entries) {
        auto *action = new QAction(QIcon(QString::fromLatin1(entry.icon)), QString::fromUtf8(entry.text), menu);
        connect(action, &QAction::triggered, this, entry.slot);
        menu->addAction(action);
    }
    menu->setStyleSheet(QStringLiteral("QMenu{font: 15px \"Noto Sans S Chinese Medium\";}"));
    ui->mButtonMenu->setMenu(menu);
}

void MainWindow::setListener()
{
    connect(ui->mButtonMinimize, &QPushButton::clicked, this, [this] {
        qCDebug(lcMainWindow) << "最小化";
        mPresenter->hide();
        showMinimized();
    });
    connect(ui->mButtonClose, &QPushButton::clicked, this, [this] {
        switch (ui->stackedWidget->currentIndex()) {
        case 4:
            leaveAddCommandPage();
            break;
        case 5:
            leaveEditCommandPage();
            break;
        case 6:
            showPage(2);
            break;
        default:
            break;
        }
        QCoreApplication::quit();
    });
    connect(ui->mRadioVelmora, &QRadioButton::clicked, this, [this] { showPage(0); });
    connect(ui->mRadioCustomSetting, &QRadioButton::clicked, this, [this] { showPage(1); });
    connect(ui->mRadioAppSetting, &QRadioButton::clicked, this, [this] { showPage(2); });
    connect(ui->mRadioMouseSetting, &QRadioButton::clicked, this, [this] { showPage(3); });
    connect(ui->mButtonExplain, &QPushButton::clicked, this, &MainWindow::onShowExplainView);

    connect(ui->mComboDictationLanguage, SIGNAL(currentIndexChanged(int)), mPresenter,
            SLOT(onComboChangeDictationLanguage(int)));
    connect(ui->mComboVoiceTranslateTarLanguage, SIGNAL(currentIndexChanged(int)), mPresenter,
            SLOT(onComboChangeTranslateTarLanguage(int)));
    connect(ui->mComboTextTranslateLanguage, SIGNAL(currentIndexChanged(int)), mPresenter,
            SLOT(onComboChangeTextTranslateLanguage(int)));
    connect(ui->mComboRestTime, SIGNAL(currentIndexChanged(int)), this, SLOT(onChangeRestTime(int)));

    connect(ui->mCheckCalendarPhrasesOnOff, &QCheckBox::clicked, mPresenter,
            &MainWindowPresenter::onCheckCalendarPhrasesOnOff);
    connect(ui->mCheckTextTranslateOnOff, &QCheckBox::clicked, this, [this](bool checked) {
        mPresenter->onCheckTextTranslateMode(checked);
        if (checked)
            return;
        SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
        if (speech->isPlaying())
            speech->stop();
        PaddleWordsDialog *toolbar = PaddleWordsDialog::getInstance();
        if (toolbar->isVisible())
            toolbar->toHide();
    });
    connect(ui->mCheckUpdateHintOnOff, &QCheckBox::clicked, mPresenter, &MainWindowPresenter::onCheckUpdateHintOnOff);
    connect(ui->mCheckAutoRunOnOff, &QCheckBox::clicked, this, [this](bool checked) {
        qCDebug(lcMainWindow) << "mCheckAutoRunOnOff:" << checked;
        mPresenter->onCheckAutoRunOnOff(checked);
    });
    // Radio 0 is the slow level, which the mouse numbers 2.
    connect(ui->mDeviceRadioLevel0, &QRadioButton::clicked, mPresenter, &MainWindowPresenter::onRadioSelectDpi2);
    connect(ui->mDeviceRadioLevel1, &QRadioButton::clicked, mPresenter, &MainWindowPresenter::onRadioSelectDpi0);
    connect(ui->mDeviceRadioLevel2, &QRadioButton::clicked, mPresenter, &MainWindowPresenter::onRadioSelectDpi1);
    connect(ui->mDeviceRadioLevel3, &QRadioButton::clicked, mPresenter, &MainWindowPresenter::onRadioSelectDpi3);
    connect(ui->mCheckLowbatOnOff, &QCheckBox::clicked, mPresenter, &MainWindowPresenter::onCheckLowbatReport);
    connect(ui->mCheckShakeOnOff, &QCheckBox::clicked, mPresenter, &MainWindowPresenter::onCheckShake);
    connect(ui->mCheckLightingEffectOnOff, &QCheckBox::clicked, mPresenter, &MainWindowPresenter::onCheckLamplight);
    connect(ui->mCheckSoundEffectOnOff, &QCheckBox::clicked, mPresenter, &MainWindowPresenter::onCheckSoundEffect);
    connect(DBManager::getInstance(), &DBManager::signalChangeCommand, mPresenter,
            &MainWindowPresenter::loadUserCommand);
    connect(ui->mButtonDelete, &QPushButton::clicked, mPresenter, &MainWindowPresenter::onButtonDeleteCommand);
    connect(ui->mButtonMenu, &QPushButton::clicked, ui->mButtonMenu, &QPushButton::showMenu);
}

void MainWindow::initPreferenceSettingView()
{
    connect(ui->mButtonPreferenceSetting, &QPushButton::clicked, this, [this] { showPage(6); });
    connect(ui->mPSButtonOk, &QPushButton::clicked, this, [this] { showPage(2); });
    connect(ui->mPSCheckBoxClick, &QCheckBox::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingCheckBoxClick);
    connect(ui->mPSRadioButtonClickSend, &QRadioButton::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingRadioButtonClickSend);
    connect(ui->mPSRadioButtonAutoSend, &QRadioButton::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingRadioButtonAutoSend);
    connect(ui->mPSCheckBoxEnterKeySend, &QCheckBox::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingCheckBoxEnterKeySend);
    connect(ui->mPSCheckBoxSpaceKeySend, &QCheckBox::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingCheckBoxSpaceKeySend);
    connect(ui->mPSCheckBoxDelAllSign, &QCheckBox::clicked, mPresenter,
            &MainWindowPresenter::onPreferenceSettingCheckBoxDelAllSign);
}

// ---------------------------------------------------------------------------
// Command-word editor pages

void MainWindow::initAddCommandView()
{
    ui->mACEditCommand->setFocus();
    ui->mACLabelKeyHint->setText(QString::fromUtf8(kWebsiteHint));
    ui->mACButtonSelectFile->hide();
    ui->mACEditCommand->setPlaceholderText(QStringLiteral("我想搜索"));
    ui->mACEditContent->setPlaceholderText(QStringLiteral("https://www.baidu.com"));
    ui->mACLabelName->setStyleSheet(captionStyle(0));

    connect(ui->mButtonAdd, &QPushButton::clicked, this, [this] { showPage(4); });
    connect(ui->mACButtonSave, &QPushButton::clicked, this, [this] {
        if (mPresenter->onAddCommandButtonSumbit() == 0)
            leaveAddCommandPage();
    });
    connect(ui->mACButtonCancel, &QPushButton::clicked, this, &MainWindow::leaveAddCommandPage);
    connect(ui->mACButtonSelectFile, &QPushButton::clicked, this,
            [this] { pickTargetOfType(ui->mACComboCommandType->currentIndex()); });
    connect(ui->mACComboCommandType, SIGNAL(currentIndexChanged(int)), this, SLOT(onAddCommandChangeType(int)));
    connect(ui->mACEditContent, &LineEdit::signalShortcut, mPresenter, &MainWindowPresenter::setShortcutList);

    mWarningTimer = makeNamedTimer(this, "mWarningTimer", 2000, true);
    connect(mWarningTimer, &QTimer::timeout, ui->label, &QLabel::clear);
}

void MainWindow::initEditCommandView()
{
    ui->mECLabelKeyHint->hide();
    ui->mECButtonSelectFile->hide();
    ui->mECLabelName->setStyleSheet(captionStyle(0));

    connect(ui->mButtonEdit, &QPushButton::clicked, this, [this] {
        const int row = ui->mCustomTable->currentRow();
        qCDebug(lcMainWindow) << "edit command row:" << row;
        const QList<CommandWord> words = mPresenter->getCommandWords();
        if (row < 0 || row >= words.size()) {
            showListWarning(QStringLiteral("请选择要编辑的命令词！"));
            return;
        }
        mPresenter->getCurrentEditCommandId(row);
        const CommandWord &word = words.at(row);
        ui->mECComboCommandType->setCurrentIndex(word.type);
        ui->mECEditCommand->setText(word.keyword);
        ui->mECEditContent->setText(word.target);
        showPage(5);
    });
    connect(ui->mECButtonSave, &QPushButton::clicked, this, [this] {
        if (mPresenter->onEditCommandButtonSumbit() == 0)
            leaveEditCommandPage();
    });
    connect(ui->mECButtonCancel, &QPushButton::clicked, this, &MainWindow::leaveEditCommandPage);
    connect(ui->mECButtonSelectFile, &QPushButton::clicked, this,
            [this] { pickTargetOfType(ui->mECComboCommandType->currentIndex()); });
    connect(ui->mECComboCommandType, SIGNAL(currentIndexChanged(int)), this, SLOT(onEditCommandChangeType(int)));
    connect(ui->mECEditContent, &LineEdit::signalShortcut, mPresenter, &MainWindowPresenter::setShortcutList);
}

void MainWindow::pickTargetOfType(int type)
{
    if (type == 1)
        mPresenter->showDesktopFile();
    else if (type == 2)
        mPresenter->showDesktopFolder();
}

void MainWindow::onAddCommandChangeType(int index)
{
    struct Shape {
        bool shortcut;
        bool selectFile;
        const char *hint; // null: hidden
        QString commandPlaceholder;
        QString contentPlaceholder;
    };
    Shape shape;
    switch (index) {
    case 0:
        shape = {false, false, kWebsiteHint, QStringLiteral("我想搜索"), QStringLiteral("https://www.baidu.com")};
        break;
    case 1:
        shape = {false, true, nullptr, QStringLiteral("待办事项"),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/待办事项.docx")};
        break;
    case 2:
        shape = {false, true, nullptr, QStringLiteral("下载"),
                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)};
        break;
    case 3:
        shape = {true, false, kShortcutHint, QStringLiteral("全选"), QStringLiteral("Contrl + A")};
        break;
    default:
        index = -1;
        break;
    }
    if (index >= 0) {
        ui->mACEditContent->setShortcutMode(shape.shortcut);
        ui->mACButtonSelectFile->setVisible(shape.selectFile);
        if (shape.hint)
            ui->mACLabelKeyHint->setText(QString::fromUtf8(shape.hint));
        ui->mACLabelKeyHint->setVisible(shape.hint != nullptr);
        ui->mACEditCommand->setPlaceholderText(shape.commandPlaceholder);
        ui->mACEditContent->setPlaceholderText(shape.contentPlaceholder);
        ui->mACLabelName->setStyleSheet(captionStyle(index));
    }
    ui->mACEditCommand->clear();
    ui->mACEditContent->clear();
    ui->mACEditCommand->setFocus();
}

void MainWindow::onEditCommandChangeType(int index)
{
    if (index >= 0 && index <= 3) {
        ui->mECEditContent->setShortcutMode(index == 3);
        ui->mECButtonSelectFile->setVisible(index == 1 || index == 2);
        ui->mECLabelKeyHint->setVisible(index == 3);
        ui->mECLabelName->setStyleSheet(captionStyle(index));
    }
    ui->mECEditCommand->setFocus();
}

void MainWindow::leaveAddCommandPage()
{
    ui->mACComboCommandType->setCurrentIndex(0);
    ui->mACEditCommand->clear();
    ui->mACEditContent->clear();
    showPage(1);
}

void MainWindow::leaveEditCommandPage()
{
    ui->mECComboCommandType->setCurrentIndex(0);
    ui->mECEditCommand->clear();
    ui->mECEditContent->clear();
    showPage(1);
}

void MainWindow::showListWarning(const QString &text)
{
    ui->label->setText(text);
    mWarningTimer->start();
}

// ---------------------------------------------------------------------------
// Slots

void MainWindow::onShowMainView(int index)
{
    QRadioButton *const radios[] = {ui->mRadioVelmora, ui->mRadioCustomSetting, ui->mRadioAppSetting,
                                    ui->mRadioMouseSetting};
    if (index >= 0 && index < 4)
        radios[index]->setChecked(true);
    showPage(index);
    show();
    if (!isHidden())
        showNormal();
}

void MainWindow::onShowExplainView()
{
    ExplainDialog::getInstance()->show();
}

void MainWindow::onIntoHttpHome()
{
    openMakerWebsite();
}

void MainWindow::onIntoAboutUsView()
{
    qCDebug(lcMainWindow) << "open about us";
    AboutUsDialog *about = AboutUsDialog::getInstance();
    about->move(centreOnWindow(about->size()));
    about->show();
}

void MainWindow::onManualCheckAppVersion()
{
    qCDebug(lcMainWindow) << "open check app version";
    UpdateDialog *update = updateDialog();
    update->move(centreOnWindow(update->size()));
    update->onVersionCheckStarted();
    mPresenter->checkNewestAppVersion();
    update->exec();
}

void MainWindow::onChangeRestTime(int index)
{
    struct Choice {
        int workTimeMs;
        const char *log;
    };
    static const Choice choices[] = {
        {10800000, "##########3"}, {9000000, "##########2.5"}, {7200000, "##########2"}, {3600000, "##########1"}};
    if (index >= 0 && index < 4) {
        mPresenter->setRestEnable(true);
        mPresenter->setWorkTime(choices[index].workTimeMs);
        qCDebug(lcMainWindow) << choices[index].log;
    } else if (index == 4) {
        mPresenter->setRestEnable(false);
    }
}

// ---------------------------------------------------------------------------
// Events

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::Paint && !mFirstPicturePainted) {
            // Queued: they are made once this picture is on the screen.
            mFirstPicturePainted = true;
            QMetaObject::invokeMethod(this, &MainWindow::makeWindowsAfterFirstPicture, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Enter) {
            emit signalsMouseEnter();
        } else if (event->type() == QEvent::Leave) {
            // The pointer on an open list of these boxes has not left the window.
            const bool listOpen = ui->mComboVoiceTranslateSrcLanguage->isShowPopup()
                                  || ui->mComboVoiceTranslateTarLanguage->isShowPopup()
                                  || ui->mACComboCommandType->isShowPopup() || ui->mECComboCommandType->isShowPopup();
            if (!listOpen)
                emit signalsMouseLeave();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close only hides the window; the close button quits.
    qCDebug(lcMainWindow) << "closeEvent";
    hide();
    event->ignore();
}

// ---------------------------------------------------------------------------
// Helpers

void MainWindow::showPage(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
}

QPoint MainWindow::centreOnWindow(const QSize &size) const
{
    // Also while the window manager still frames the main window.
    const QRect window = WindowPlaceKeeper::placedGeometry(this);
    return QPoint(window.x() + (window.width() - size.width()) / 2, window.y() + (window.height() - size.height()) / 2);
}

QString MainWindow::cpiRadioStyle(int value)
{
    QString band;
    if (value < 854)
        band = QStringLiteral("853");
    else if (value <= 1066)
        band = QStringLiteral("1066");
    else if (value <= 1138)
        band = QStringLiteral("1138");
    else if (value <= 1200)
        band = QStringLiteral("1200");
    else if (value <= 1333)
        band = QStringLiteral("1333");
    else if (value <= 1400)
        band = QStringLiteral("1400");
    const QString stem = QStringLiteral(":/res/MainWindow/DeviceManagement/device_management_btn_optimal_") + band;
    return QStringLiteral("QRadioButton{background:#00000000;}"
                          "QRadioButton::indicator::unchecked{image:url(%1_normal.png);}"
                          "QRadioButton::indicator::checked{image:url(%1_pressed.png);}"
                          "QRadioButton::hover{image:url(%1_hover.png);}")
        .arg(stem);
}

// ---------------------------------------------------------------------------
// MainWindowView

bool MainWindow::isShow()
{
    return isVisible() && !isMinimized();
}

void MainWindow::recvMenuSiganl(int index)
{
    if (index == 0)
        ui->mRadioAppSetting->setChecked(true);
    else if (index == 1)
        ui->mRadioCustomSetting->setChecked(true);
    else
        ui->mRadioMouseSetting->setChecked(true);
    showPage(index);
}

void MainWindow::setCheckVoiceTranslateOnOffChecked(bool)
{
}

void MainWindow::setCheckTextTranslateOnOffChecked(bool checked)
{
    ui->mCheckTextTranslateOnOff->setChecked(checked);
}

void MainWindow::setCheckAutoRunOnOffChecked(bool checked)
{
    ui->mCheckAutoRunOnOff->setChecked(checked);
}

void MainWindow::setCheckAutoRunStatusChecked(bool)
{
}

void MainWindow::setComboDictationLanguageCurrentIndex(int index)
{
    ui->mComboDictationLanguage->setCurrentIndex(index);
    ui->mComboVoiceTranslateSrcLanguage->setCurrentIndex(index);
}

void MainWindow::setComboVoiceTranslateSrcLanguageCurrentIndex(int)
{
}

void MainWindow::setComboVoiceTranslateTarLanguageCurrentIndex(int index)
{
    ui->mComboVoiceTranslateTarLanguage->setCurrentIndex(index);
}

void MainWindow::setComboTextTranslateLanguageCurrentIndex(int index)
{
    ui->mComboTextTranslateLanguage->setCurrentIndex(index);
}

void MainWindow::setCheckCalendarPhrasesOnOffChecked(bool checked)
{
    ui->mCheckCalendarPhrasesOnOff->setChecked(checked);
}

void MainWindow::setCheckUpdateHintOnOffChecked(bool checked)
{
    ui->mCheckUpdateHintOnOff->setChecked(checked);
}

void MainWindow::setCheckUpdateHintStatusChecked(bool)
{
}

void MainWindow::setCheckLightingEffectOnOffEnabled(bool enabled)
{
    ui->mCheckLightingEffectOnOff->setEnabled(enabled);
}

void MainWindow::setCheckLightingEffectOnOffChecked(bool checked)
{
    ui->mCheckLightingEffectOnOff->setChecked(checked);
}

void MainWindow::setCheckLightingEffectStatusChecked(bool checked)
{
    ui->mCheckLightingEffectStatus->setChecked(checked);
}

void MainWindow::setCheckShakeOnOffEnabled(bool enabled)
{
    ui->mCheckShakeOnOff->setEnabled(enabled);
}

void MainWindow::setCheckShakeOnOffChecked(bool checked)
{
    ui->mCheckShakeOnOff->setChecked(checked);
}

void MainWindow::setCheckShakeStatusChecked(bool checked)
{
    ui->mCheckShakeStatus->setChecked(checked);
}

void MainWindow::setCheckSoundEffectOnOffEnabled(bool enabled)
{
    ui->mCheckSoundEffectOnOff->setEnabled(enabled);
}

void MainWindow::setCheckSoundEffectOnOffChecked(bool checked)
{
    ui->mCheckSoundEffectOnOff->setChecked(checked);
}

void MainWindow::setCheckSoundEffectStatusChecked(bool checked)
{
    ui->mCheckSoundEffectStatus->setChecked(checked);
}

void MainWindow::setCheckLowbatOnOffChecked(bool checked)
{
    ui->mCheckLowbatOnOff->setChecked(checked);
}

void MainWindow::setCheckLowbatStatusChecked(bool checked)
{
    ui->mCheckLowbatStatus->setChecked(checked);
}

void MainWindow::setDeviceRadioLevel0Checked(bool checked)
{
    ui->mDeviceRadioLevel0->setChecked(checked);
}

void MainWindow::setDeviceRadioLevel1Checked(bool checked)
{
    ui->mDeviceRadioLevel1->setChecked(checked);
}

void MainWindow::setDeviceRadioLevel2Checked(bool checked)
{
    ui->mDeviceRadioLevel2->setChecked(checked);
}

void MainWindow::setDeviceRadioLevel3Checked(bool checked)
{
    ui->mDeviceRadioLevel3->setChecked(checked);
}

void MainWindow::clearCustomTableContents()
{
    ui->mCustomTable->clearContents();
}

void MainWindow::setCustomTableRowCount(int count)
{
    ui->mCustomTable->setRowCount(count);
}

void MainWindow::scrollCustomTableToBottom()
{
    ui->mCustomTable->scrollToBottom();
}

QList<int> MainWindow::selectedCommandRows()
{
    QList<int> rows;
    for (const QTableWidgetItem *item : ui->mCustomTable->selectedItems()) {
        if (!rows.contains(item->row()))
            rows.append(item->row());
    }
    if (rows.isEmpty())
        showListWarning(QStringLiteral("请选择要删除的命令词！"));
    return rows;
}

int MainWindow::getCurrentCustomTableIndex()
{
    return ui->mCustomTable->currentIndex().row();
}

int MainWindow::getCustomTableRowCounts()
{
    return 12;
}

int MainWindow::getWidth()
{
    return width();
}

void MainWindow::toShow()
{
    const QRect screen = WinUtils::getInstance()->getScreen();
    const QSize size = WindowPlaceKeeper::placedGeometry(this).size();
    WindowPlaceKeeper::move(this, QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                                         screen.y() + screen.height() / 2 - size.height() / 2));
    show();
}

void MainWindow::activateWindow()
{
    QMainWindow::activateWindow();
}

int MainWindow::getCommandViewPosX()
{
    return x();
}

int MainWindow::getCommandViewPosY()
{
    return y() + 125;
}

void MainWindow::setQTableWidgetItemIcon(int row, CommandWord word)
{
    auto *keyword = new QTableWidgetItem(commandTypeIcon(word.type), word.keyword);
    keyword->setTextAlignment(Qt::AlignVCenter);
    ui->mCustomTable->setItem(row, 1, keyword);
    auto *target = new QTableWidgetItem(word.target);
    target->setTextAlignment(Qt::AlignVCenter);
    target->setToolTip(word.target);
    ui->mCustomTable->setItem(row, 2, target);
}

void MainWindow::showUpdateView()
{
    UpdateDialog *update = updateDialog();
    update->move(isHidden() ? QPoint(0, 0) : centreOnWindow(update->size()));
    update->exec();
}

bool MainWindow::execDelPopupView()
{
    DeletePopupDialog *confirm = DeletePopupDialog::getInstance();
    confirm->move(centreOnWindow(confirm->size()));
    return confirm->isExec() != 0;
}

void MainWindow::onKeyEvent(int, int)
{
}

void MainWindow::setHomeImage(QString path)
{
    ui->VelmoraBg->setPixmap(readServerPicture(path));
}

void MainWindow::setDefaultHomeImage()
{
    ui->VelmoraBg->setPixmap(QPixmap(QStringLiteral(":/res/1home/home_panel_background.png")));
}

void MainWindow::setExplain(bool visible)
{
    ui->mButtonExplain->setVisible(visible);
}

void MainWindow::setExplainImage(QString path)
{
    ExplainDialog::getInstance()->setImage(path);
}

void MainWindow::setNavImage(QString path)
{
    // A pixmap, not a style sheet: the path goes into no style sheet text.
    const QPixmap picture = readServerPicture(path);
    ui->Navigation->setStyleSheet(QString());
    ui->Navigation->setAlignment(Qt::AlignCenter);
    ui->Navigation->setPixmap(
        picture.isNull() ? picture : picture.scaled(ui->Navigation->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MainWindow::setDeviceEnable(bool enable)
{
    inputDialog()->setDeviceEnable(enable);
}

void MainWindow::setDeviceTypeIcon(int type)
{
    Q_ASSERT(isGuiThread());
    ui->mImage24G->setVisible(type == 0);
    ui->mImageBLE->setVisible(type != 0);
}

void MainWindow::setChargeUpTrayAnimationImage(int)
{
}

void MainWindow::setSystemTrayStatus(QString)
{
}

void MainWindow::showLowbatView(int page)
{
    LowbatDialog *popup = lowbatDialog();
    if (!popup->isHidden())
        return;
    switch (page) {
    case 0:
        popup->setLowbatAnimationView();
        break;
    case 1:
        popup->setMinLowAnimationView();
        break;
    case 2:
        popup->setMouseShutdownView();
        break;
    case 3:
        popup->setMouseChargingView();
        break;
    default:
        break;
    }
}

void MainWindow::showCalendarPhrases(CalendarPhrases phrases)
{
    CalendarPhrasesDialog::getInstance()->showContent(phrases);
}

void MainWindow::updateSystemTray(int)
{
}

void MainWindow::setVelmoraMessage(QString text)
{
    VelmoraMessageDialog::getInstance()->setMessageText(text);
}

void MainWindow::setDeviceName(QString)
{
}

void MainWindow::showRestDialog()
{
    RestDialog::getInstance()->showContent();
}

void MainWindow::setComboRestTime(int index)
{
    ui->mComboRestTime->setCurrentIndex(index);
}

void MainWindow::setVipFunction(bool enable)
{
    if (enable) {
        ui->mDeviceRadioLevel0->move(39, 50);
        ui->mDeviceRadioLevel1->move(153, 50);
        ui->mDeviceRadioLevel2->move(267, 50);
        ui->mDeviceRadioLevel3->move(381, 50);
        ui->mDeviceRadioLevel3->show();
    } else {
        ui->mDeviceRadioLevel0->move(63, 50);
        ui->mDeviceRadioLevel1->move(210, 50);
        ui->mDeviceRadioLevel2->move(357, 50);
        ui->mDeviceRadioLevel3->hide();
    }
}

void MainWindow::setCpiValue(int value)
{
    ui->mDeviceRadioLevel3->setStyleSheet(cpiRadioStyle(value));
}

void MainWindow::showLamplightModule(int module)
{
    qCDebug(lcMainWindow) << "MainWindow::showLamplightModule: module:" << module;
    ui->mCheckLightingEffectStatus->setVisible(module != 0);
    ui->mCheckLightingEffectOnOff->setVisible(module != 0);
}

void MainWindow::setUpdateView(int page)
{
    UpdateDialog *update = updateDialog();
    update->showPage(page);
    // Opened from the menu it is up already; otherwise the version check
    // brings it by itself.
    update->showUnasked();
}

void MainWindow::setDiscoverNewestVersionInfo(QString notes)
{
    updateDialog()->setDiscoverNewestVersionInfo(notes);
}

void MainWindow::setSignalClickModeEnable(bool enable)
{
    ui->mPSCheckBoxClick->setEnabled(enable);
}

int MainWindow::getCurVolume()
{
    return inputDialog()->getCurVolume();
}

int MainWindow::getCurrentStackedWidgetIndex()
{
    return ui->stackedWidget->currentIndex();
}

void MainWindow::setAddCommandContent(QString content)
{
    ui->mACEditContent->setText(content);
}

void MainWindow::setEditCommandContent(QString content)
{
    ui->mECEditContent->setText(content);
}

int MainWindow::getAddCommmandCurrentType()
{
    return ui->mACComboCommandType->currentIndex();
}

int MainWindow::getEditCommmandCurrentType()
{
    return ui->mECComboCommandType->currentIndex();
}

QString MainWindow::getAddCommandCurrentCommand()
{
    return ui->mACEditCommand->text();
}

QString MainWindow::getEditCommandCurrentCommand()
{
    return ui->mECEditCommand->text();
}

QString MainWindow::getAddCommandCurrentContent()
{
    return ui->mACEditContent->text();
}

QString MainWindow::getEditCommandCurrentContent()
{
    return ui->mECEditContent->text();
}

void MainWindow::setAddCommandWarningText(QString text)
{
    ui->mACWarning->setText(text);
}

void MainWindow::setEditCommandWarningText(QString text)
{
    ui->mECWarning->setText(text);
}

void MainWindow::closeWarningHint()
{
    const int page = ui->stackedWidget->currentIndex();
    if (page == 4)
        ui->mACWarning->clear();
    else if (page == 5)
        ui->mECWarning->clear();
}

void MainWindow::setPreferenceSettingCheckBoxClick(bool checked)
{
    ui->mPSCheckBoxClick->setChecked(checked);
}

void MainWindow::setPreferenceSettingRadioButtonClickSend(bool checked)
{
    ui->mPSRadioButtonClickSend->setChecked(checked);
}

void MainWindow::setPreferenceSettingRadioButtonAutoSend(bool checked)
{
    ui->mPSRadioButtonAutoSend->setChecked(checked);
}

void MainWindow::setPreferenceSettingCheckBoxEnterKeySend(bool checked)
{
    ui->mPSCheckBoxEnterKeySend->setChecked(checked);
}

void MainWindow::setPreferenceSettingCheckBoxSpaceKeySend(bool checked)
{
    ui->mPSCheckBoxSpaceKeySend->setChecked(checked);
}

void MainWindow::setPreferenceSettingCheckBoxDelAllSign(bool checked)
{
    ui->mPSCheckBoxDelAllSign->setChecked(checked);
}

void MainWindow::showUSBChangeMessage(bool plugged)
{
    (new USBChangeMessageDialog())->showMessage(plugged);
}

void MainWindow::showBLEConnectedHint()
{
    BLEConnectedDialog::getInstance(nullptr)->showHint();
}

void MainWindow::showBLEGuidance()
{
    BLEConnentionGuidanceDialog::getInstance(nullptr)->showGuidance();
}

void MainWindow::closeBLEGuidance()
{
    if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
        guide->close();
}

void MainWindow::closeBLEGuidanceUnlessRegistering()
{
    if (BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance())
        guide->closeUnlessRegistering();
}

bool MainWindow::isBLEGuidanceRegistering()
{
    const BLEConnentionGuidanceDialog *guide = BLEConnentionGuidanceDialog::existingInstance();
    return guide && guide->isRegistering();
}
