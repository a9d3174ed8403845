// The voice windows in a process of their own on a real X display, driven by
// tst_VoiceWindowsOnX11 over stdin and stdout, one command a line:
//   prefs <auto-send 0|1> <click mode 0|1>   -> "ok"
//   translate <text>     the fixed popup with the translation of <text>; -> "send <x> <y>"
//                        (the send button's middle on the screen)
//   show <window> <png>  shows a window as a session leaves it, or as the
//                        program brings it by itself, saves what it paints
//                        (with its transparency) to <png> ("-": not saved);
//                        -> "shown <X window id> <x> <y> <w> <h>" (its geometry());
//                        "<window>-user": as the user opens it from the program
//   spot <window> <widget>  -> "spot <x> <y>", the middle of a widget on the screen
//   text <window> <widget>  -> "text <Base64 of the UTF-8 text of a text box>"
//   below                a plain window under the voice bar's place, then the bar; -> "below <x> <y> <w> <h>"
//   presses              -> "presses <on the window below> <on the bar>"
//   over                 whether the voice bar takes the pointer for being over it; -> "over 0|1"
//   visible <window>     -> "visible 0|1"
//   session <text>       a voice translation session as the voice input bar
//                        routes it: the fixed popup prepared, turned to its
//                        result page, given <text> (each \n in it a line
//                        break) and its translation; -> "session <X window
//                        id> <x> <y>" (the send button's
//                        middle in the popup) once it has grown to its texts
//   caret-session <x> <y> <text>
//                        a voice translation in the caret popup, the caret at
//                        (x, y): prepared and shown there, and 150 ms after it
//                        shows (while a window manager may still frame it)
//                        turned to its result page and given <text> (each \n
//                        in it a line break) and its translation, as a
//                        session's first words do; -> "caret <X window id>"
//                        at once
//   where <window>       -> "where <X window id> <x> <y> <w> <h> <device pixel ratio>"
//                        (its geometry() now)
//   force-finish         a press of the mouse's left key, as the presenter
//                        hands it to the bar; -> "ok"
//   hide                 hides every window; -> "ok"
// It starts with "ready" once the windows are built.

#include "PopupTestSupport.h"
#include "XvfbSession.h"
#include "app/Resources.h"
#include "app/PreferencesUtils.h"
#include "ble/FakeBleBackend.h"
#include "device/BLEManager.h"
#include "dialogs/AboutUsDialog.h"
#include "dialogs/BLEConnectedDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/CalendarPhrasesDialog.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/NotificationDialog.h"
#include "dialogs/PreferenceSettingDialog.h"
#include "dialogs/RestDialog.h"
#include "dialogs/TextRecDialog.h"
#include "dialogs/USBChangeMessageDialog.h"
#include "dialogs/UpdateDialog.h"
#include "dialogs/VelmoraMessageDialog.h"
#include "platform/CursorSource.h"
#include "popups/ChangeSearchLanguageDialog.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/FocusFollowDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/PopupPresenter.h"
#include "popups/TextEdit.h"
#include "popups/TextTranslateDialog.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <functional>

using namespace popup_test;

namespace {

const QString kSpoken = QStringLiteral("今天天气很好");

// Where the selection toolbar and the text translation window open.
QPoint kToolbarPoint()
{
    return QPoint(300, 300);
}

void reply(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString rect(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Counts the presses on the widgets of a window.
class PressCounter : public QObject
{
public:
    QMap<const QWidget *, int> presses;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            const QWidget *window = static_cast<QWidget *>(watched)->window();
            // Each press reaches the widget and then its parents: count it once.
            if (watched == QApplication::widgetAt(static_cast<QMouseEvent *>(event)->globalPos()))
                ++presses[window];
        }
        return false;
    }
};

class Host
{
public:
    Host()
    {
        mBar = InputDialog::getInstance();
        mBar->setIntervals({30, 100000, 30});
        mFixed = NoFocusFollowDialog::getInstance();
        mCaret = FocusFollowDialog::getInstance();
        mWindows.insert("InputDialog", mBar);
        mWindows.insert("NoFocusFollowDialog", mFixed);
        mWindows.insert("FocusFollowDialog", mCaret);
        mWindows.insert("BLEConnectedDialog", BLEConnectedDialog::getInstance(nullptr));
        mWindows.insert("LowbatDialog", LowbatDialog::getInstance());
        mWindows.insert("TextTranslateDialog", TextTranslateDialog::getInstance());
        // Its language title, drawn on the transparent header, changed in place.
        mWindows.insert("TextTranslateDialog-relabelled", TextTranslateDialog::getInstance());
        mWindows.insert("ChangeTranLanguageDialog", ChangeTranLanguageDialog::getInstance());
        mWindows.insert("ChangeSearchLanguageDialog", ChangeSearchLanguageDialog::getInstance());
        mWindows.insert("PaddleWordsDialog", PaddleWordsDialog::getInstance());
        mWindows.insert("BLEConnentionGuidanceDialog", BLEConnentionGuidanceDialog::getInstance(nullptr));
        mWindows.insert("UpdateDialog", UpdateDialog::getInstance());
        mWindows.insert("UpdateDialog-user", UpdateDialog::getInstance());
        mWindows.insert("VelmoraMessageDialog", VelmoraMessageDialog::getInstance());
        mWindows.insert("CalendarPhrasesDialog", CalendarPhrasesDialog::getInstance());
        mWindows.insert("RestDialog", RestDialog::getInstance());
        mWindows.insert("TextRecDialog", &mTextRec);
        mWindows.insert("PreferenceSettingDialog-user", &mPreferenceSetting);
        mWindows.insert("AboutUsDialog-user", AboutUsDialog::getInstance());
        mWindows.insert("TextTranslateDialog-user", TextTranslateDialog::getInstance());
        // Each toast is a window of its own, gone once it slides out.
        mWindows.insert("USBChangeMessageDialog", nullptr);
        mWindows.insert("NotificationDialog", nullptr);
        qApp->installEventFilter(&mPresses);
    }

    bool start() { return mService.start(); }

    void run(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString command = words.first();
        if (command == "prefs" && words.size() == 3) {
            changePreferences([&](UserPreferences &p) {
                p.isAutoSendMode = words.at(1).toInt();
                p.isClickMode = words.at(2).toInt();
            });
            reply("ok");
        } else if (command == "translate" && words.size() == 2) {
            if (!showFixed(words.at(1)))
                return;
            auto *send = child<QPushButton>(mFixed, "mButtonSend");
            if (!send->isVisible())
                reply("error: no send button");
            else
                reply("send " + QStringLiteral("%1 %2").arg(send->mapToGlobal(send->rect().center()).x())
                                    .arg(send->mapToGlobal(send->rect().center()).y()));
        } else if (command == "show" && words.size() == 3 && mWindows.contains(words.at(1))) {
            mPainted = words.at(2) != "-";
            QWidget *window = show(words.at(1));
            if (!window)
                return;
            if (words.at(2) != "-")
                window->grab().save(words.at(2));
            reply(QStringLiteral("shown %1 ").arg(window->winId()) + rect(window->geometry()));
        } else if ((command == "spot" || command == "text") && words.size() == 3 && mWindows.value(words.at(1))) {
            QWidget *widget = mWindows.value(words.at(1))->findChild<QWidget *>(words.at(2));
            if (!widget)
                reply("error: no " + words.at(2));
            else if (command == "spot")
                reply(QStringLiteral("spot %1 %2").arg(widget->mapToGlobal(widget->rect().center()).x())
                          .arg(widget->mapToGlobal(widget->rect().center()).y()));
            else
                reply("text " + QString::fromLatin1(textOf(widget).toUtf8().toBase64()));
        } else if (command == "below") {
            showBelowTheBar();
        } else if (command == "presses") {
            reply(QStringLiteral("presses %1 %2").arg(mPresses.presses.value(&mBelow)).arg(mPresses.presses.value(mBar)));
        } else if (command == "over") {
            // The bar's own test, with the pointer where the X server has it.
            CursorSource::setForTest([] { return QCursor::pos(); });
            const bool over = mBar->isOnMouseEnter();
            CursorSource::setForTest(kToolbarPoint);
            reply(QStringLiteral("over %1").arg(over ? 1 : 0));
        } else if (command == "session" && words.size() == 2) {
            runSession(QString(words.at(1)).replace("\\n", "\n"));
        } else if (command == "caret-session" && words.size() == 4) {
            runCaretSession(QPoint(words.at(1).toInt(), words.at(2).toInt()),
                            QString(words.at(3)).replace("\\n", "\n"));
        } else if (command == "where" && words.size() == 2 && mWindows.value(words.at(1))) {
            QWidget *window = mWindows.value(words.at(1));
            reply(QStringLiteral("where %1 ").arg(window->winId()) + rect(window->geometry())
                  + QStringLiteral(" %1").arg(window->devicePixelRatioF()));
        } else if (command == "force-finish") {
            mBar->presenter()->onForceFinshView(1, 1);
            reply("ok");
        } else if (command == "visible" && words.size() == 2 && mWindows.value(words.at(1))) {
            reply(QStringLiteral("visible %1").arg(mWindows.value(words.at(1))->isVisible() ? 1 : 0));
        } else if (command == "hide") {
            for (QWidget *window : qAsConst(mWindows)) {
                if (window)
                    window->hide();
            }
            if (mToast)
                mToast->close();
            // Closed, an exec() ends its modality.
            UpdateDialog::getInstance()->setAttribute(Qt::WA_ShowModal, false);
            mBelow.hide();
            QTest::qWait(100);
            reply("ok");
        } else {
            reply("error: " + line);
        }
    }

private:
    static QString textOf(QWidget *widget)
    {
        if (auto *edit = qobject_cast<QTextEdit *>(widget))
            return edit->toPlainText();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            return edit->toPlainText();
        return QString();
    }

    // Replies the error when the condition does not come true.
    static bool waitFor(const std::function<bool()> &condition, const char *what)
    {
        if (QTest::qWaitFor(condition, 10000))
            return true;
        reply(QStringLiteral("error: %1").arg(QLatin1String(what)));
        return false;
    }

    // Shown and exposed; with `painted`, also painted and its mask worked out.
    static bool settle(QWidget *window, bool painted = true)
    {
        if (!waitFor([window] { return window->isVisible() && QTest::qWaitForWindowExposed(window, 100); },
                     "the window did not show"))
            return false;
        if (painted)
            QTest::qWait(300);
        return true;
    }

    bool showFixed(const QString &text)
    {
        mFixed->setInitTranslateView(true);
        mFixed->startTranslateAnimation();
        if (!waitFor([this] { return mFixed->isVisible(); }, "the fixed popup did not show"))
            return false;
        mFixed->setVoiceTranslateSourceText(text);
        auto *target = child<QTextEdit>(mFixed, "mTextTranslateTargetOut");
        return waitFor([&] { return target->toPlainText() == "T(" + text + ")"; }, "no translation")
            && settle(mFixed);
    }

    void runSession(const QString &text)
    {
        mBar->initNoFoTranslateView(false);
        // The program goes on to start the recogniser; on a busy machine the
        // window manager answers the set-up's resize late, and the popup shows
        // before Qt has read that answer. Made sure here by keeping busy.
        QThread::msleep(60);
        if (!waitFor([this] { return mFixed->isVisible(); }, "the fixed popup did not show"))
            return;
        // The voice turns loud at once, and its words come straight after.
        mBar->startNoFoTranslateAnimation();
        mBar->setVoiceTranslateSourceText(text);
        auto *target = child<QTextEdit>(mFixed, "mTextTranslateTargetOut");
        if (!waitFor([&] { return target->toPlainText() == "T(" + text + ")"; }, "no translation"))
            return;
        QTest::qWait(300); // grown to the texts
        auto *send = child<QPushButton>(mFixed, "mButtonSend");
        const QPoint middle = send->mapTo(mFixed, send->rect().center());
        reply(QStringLiteral("session %1 %2 %3").arg(mFixed->winId()).arg(middle.x()).arg(middle.y()));
    }

    void runCaretSession(const QPoint &caret, const QString &text)
    {
        WinUtils::getInstance()->setFocusSourceForTest([caret] { return caret; }, {});
        mCaret->setInitTranslateView();
        if (!waitFor([this] { return mCaret->isVisible(); }, "the caret popup did not show"))
            return;
        // The first words come a moment after the popup shows, as they do
        // from a recogniser.
        QTest::qWait(150);
        mCaret->startTranslateAnimation();
        mCaret->setVoiceTranslateSourceText(text);
        reply(QStringLiteral("caret %1").arg(mCaret->winId()));
    }

    QWidget *show(const QString &name)
    {
        QWidget *window = mWindows.value(name);
        if (name == "InputDialog") {
            mBar->toShow();
            mBar->setContent(kSpoken);
        } else if (name == "NoFocusFollowDialog") {
            return showFixed(kSpoken) ? window : nullptr;
        } else if (name == "FocusFollowDialog") {
            mCaret->setInitTranslateView();
            mCaret->startTranslateAnimation();
            if (!waitFor([this] { return mCaret->isVisible(); }, "the caret popup did not show"))
                return nullptr;
            mCaret->setVoiceTranslateSourceText(kSpoken);
            auto *target = child<QTextEdit>(mCaret, "mTextTranslateTargetOut");
            if (!waitFor([&] { return !target->toPlainText().isEmpty(); }, "no translation"))
                return nullptr;
        } else if (name == "BLEConnectedDialog") {
            window->move(100, 100);
            window->show();
        } else if (name == "LowbatDialog") {
            LowbatDialog::getInstance()->changeView(0);
        } else if (name.startsWith("TextTranslateDialog")) {
            auto *toolbar = PaddleWordsDialog::getInstance();
            toolbar->startShow(); // the window opens from the toolbar's point
            toolbar->toHide();
            auto *dialog = TextTranslateDialog::getInstance();
            dialog->setSourceText(kSpoken);
            if (name.endsWith("-relabelled")) {
                if (!settle(window))
                    return nullptr;
                auto *language = child<QComboBox>(dialog, "mComboTextTranslateLanguage");
                language->setCurrentIndex((language->currentIndex() + 2) % language->count());
            }
        } else if (name == "ChangeTranLanguageDialog" || name == "ChangeSearchLanguageDialog"
                   || name == "PreferenceSettingDialog-user" || name == "AboutUsDialog-user") {
            window->move(200, 200);
            window->show();
        } else if (name == "PaddleWordsDialog") {
            PaddleWordsDialog::getInstance()->startShow();
        } else if (name == "BLEConnentionGuidanceDialog") {
            BLEConnentionGuidanceDialog::getInstance(nullptr)->showGuidance();
        } else if (name == "UpdateDialog") {
            // As the version check brings it (MainWindow::setUpdateView).
            auto *update = UpdateDialog::getInstance();
            update->showPage(1);
            update->showUnasked();
        } else if (name == "UpdateDialog-user") {
            // As the menu's version check opens it (MainWindow::onManualCheckAppVersion),
            // up to exec()'s own loop, which would hold this command's reply.
            auto *update = UpdateDialog::getInstance();
            update->move(200, 200);
            update->onVersionCheckStarted();
            update->setAttribute(Qt::WA_ShowModal, true);
            update->show();
        } else if (name == "VelmoraMessageDialog") {
            VelmoraMessageDialog::getInstance()->setMessageText(kSpoken);
        } else if (name == "CalendarPhrasesDialog") {
            CalendarPhrases phrases;
            phrases.title = QStringLiteral("每日一句");
            phrases.content = kSpoken;
            CalendarPhrasesDialog::getInstance()->showContent(phrases);
        } else if (name == "RestDialog") {
            RestDialog::getInstance()->showContent();
        } else if (name == "TextRecDialog") {
            mTextRec.setText(kSpoken);
        } else if (name == "USBChangeMessageDialog") {
            auto *toast = new USBChangeMessageDialog();
            mToast = toast;
            toast->showMessage(true);
            window = toast;
        } else if (name == "NotificationDialog") {
            auto *toast = new NotificationDialog();
            mToast = toast;
            toast->showMessage(kSpoken);
            window = toast;
        }
        return settle(window, mPainted) ? window : nullptr;
    }

    void showBelowTheBar()
    {
        const QRect screen = WinUtils::getInstance()->getScreen();
        const QRect bar(screen.width() - 842, screen.height() - 56, 840, 54);
        mBelow.setWindowFlags(Qt::FramelessWindowHint);
        mBelow.setWindowTitle("below");
        mBelow.setStyleSheet("background:#f0e8d0;");
        mBelow.setGeometry(bar);
        mBelow.show();
        if (!settle(&mBelow))
            return;
        show("InputDialog");
        reply("below " + rect(mBelow.geometry()));
    }

    TranslationService mService;
    InputDialog *mBar = nullptr;
    NoFocusFollowDialog *mFixed = nullptr;
    FocusFollowDialog *mCaret = nullptr;
    QMap<QString, QWidget *> mWindows;
    QWidget mBelow;
    TextRecDialog mTextRec;
    PreferenceSettingDialog mPreferenceSetting;
    QPointer<QDialog> mToast;
    // The window shown is to be saved as it paints.
    bool mPainted = true;
    PressCounter mPresses;
};

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName("VelmoraV2");
    initResources();
    CursorSource::setForTest(kToolbarPoint);
    PopupPresenter::setTranslateDelayForTest(20);
    // The pairing guide's device link, without the system's Bluetooth.
    BLEManager::setDefaultBackend(new FakeBleBackend);

    Host host;
    if (!host.start()) {
        reply("error: no translation service");
        return 1;
    }
    reply("ready");

    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    velmora_x11::serveLines(&notifier, [&](const QByteArray &line) {
        if (line == "quit")
            app.quit();
        else
            host.run(QString::fromUtf8(line));
    });
    return app.exec();
}
