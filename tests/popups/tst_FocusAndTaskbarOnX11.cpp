#include "VelmoraTest.h"

#include "XDesktop.h"
#include "XvfbSession.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>

#include <memory>

namespace {

constexpr int kWait = 20000;
// Keys that reach a text box arrive within this; the keys of a fault never do.
constexpr int kKeysWait = 5000;

const QStringList kSkipStates{QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"),
                              QStringLiteral("_NET_WM_STATE_SKIP_PAGER")};

// Windows the program shows by itself, while the user may type elsewhere.
const char *const kUnasked[] = {"LowbatDialog", "BLEConnectedDialog", "BLEConnentionGuidanceDialog", "UpdateDialog",
                                "FocusFollowDialog"};
// Windows that never take the focus at all.
const char *const kNeverFocused[] = {"InputDialog", "NoFocusFollowDialog", "PaddleWordsDialog",
                                     "USBChangeMessageDialog", "NotificationDialog", "VelmoraMessageDialog",
                                     "CalendarPhrasesDialog", "RestDialog"};

} // namespace

// The program's windows under window managers other than the voice windows'
// test uses alone, on a real X server, with a text box of another process as
// the application the user types in: the windows that show by themselves leave
// it the keyboard (keys sent through XTest reach it) until the user clicks on
// them, and the popups and tool windows stay out of the taskbar and the pager
// at every show, while the dialogs the user opens keep their buttons. openbox
// gives the focus to each new window that does not refuse it; icewm also heeds
// no _NET_WM_USER_TIME of 0, and lists every window that does not skip it.
class tst_FocusAndTaskbarOnX11 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mHome;
    std::unique_ptr<XDesktop> mDesktop;
    // The program's windows in a process of their own (tests/popups/windows_on_x11).
    std::unique_ptr<velmora_x11::DisplayClient> mHost;
    std::unique_ptr<velmora_x11::TypingTarget> mTarget;
    XDesktop::Window mTargetWindow;
    QString mWindowManager;

    void stopDesktop()
    {
        mTarget.reset();
        mHost.reset();
        mDesktop.reset();
    }

    // A desktop under the window manager, with the windows' process and the
    // text box, started once and kept for the rows that follow.
    QString desktop(const QString &windowManager)
    {
        if (mHost && mWindowManager == windowManager)
            return QString();
        stopDesktop();
        mWindowManager = windowManager;
        mDesktop = std::make_unique<XDesktop>();
        if (windowManager == "icewm") {
            const QString icewm = QStandardPaths::findExecutable("icewm");
            if (icewm.isEmpty())
                return "icewm is not installed (package icewm; ./test.sh installs it)";
            mDesktop->useWindowManager(icewm, {});
        }
        QString error;
        if (!mDesktop->start(mHome.filePath(windowManager), &error))
            return error;
        mHost = std::make_unique<velmora_x11::DisplayClient>();
        if (!mHost->start(QStringLiteral(VELMORA_WINDOWS_ON_X11), {}, mDesktop->display(), &error))
            return error;
        mTarget = std::make_unique<velmora_x11::TypingTarget>();
        if (!mTarget->start(QStringLiteral(VELMORA_TYPING_TARGET), {}, mDesktop->display(), &error))
            return error;
        if (!QTest::qWaitFor([this] { return mDesktop->activeWindow().name == "typing target"; }, kWait))
            return "the text box never became the active window";
        mTargetWindow = mDesktop->activeWindow();
        return QString();
    }

    QString ask(const QString &command) { return QString::fromUtf8(mHost->ask(command.toUtf8(), kWait)); }

    // Shows a window in the windows' process; its X window, once the window
    // manager has handled the map, or 0.
    unsigned long show(const QString &window)
    {
        const QStringList reply = ask(QString("show %1 -").arg(window)).split(' ');
        if (reply.size() != 6 || reply.first() != "shown") {
            qWarning() << "show" << window << "answered" << reply.join(' ');
            return 0;
        }
        const unsigned long id = reply.at(1).toULong();
        const bool managed = QTest::qWaitFor([&] { return isManaged(id); }, kWait);
        return managed && mDesktop->waitForWindowManager(kWait) ? id : 0;
    }

    bool isManaged(unsigned long id)
    {
        const QList<XDesktop::Window> clients = mDesktop->clients();
        return std::any_of(clients.begin(), clients.end(), [id](const XDesktop::Window &w) { return w.id == id; });
    }

    QPoint spot(const QString &window, const QString &widget)
    {
        const QStringList reply = ask(QString("spot %1 %2").arg(window, widget)).split(' ');
        if (reply.size() != 3 || reply.first() != "spot")
            return QPoint(-1, -1);
        return QPoint(reply.at(1).toInt(), reply.at(2).toInt());
    }

    QString textOf(const QString &window, const QString &widget)
    {
        const QString reply = ask(QString("text %1 %2").arg(window, widget));
        return reply.startsWith("text ") ? QString::fromUtf8(QByteArray::fromBase64(reply.mid(5).toLatin1()))
                                         : QString();
    }

    void typeXyz()
    {
        for (unsigned long key : {XK_x, XK_y, XK_z})
            mDesktop->pressKey(key);
    }

    // Whether "xyz" typed now reaches the text box, which is emptied first.
    QString keysReachTheTextBox()
    {
        if (!mTarget->clear())
            return "the text box did not answer";
        typeXyz();
        if (QTest::qWaitFor([this] { return mTarget->text() == "xyz"; }, kKeysWait))
            return QString();
        return QString("the keys reached not the text box (\"%1\") but %2")
            .arg(mTarget->text(), mDesktop->activeWindow().name);
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(mHome.isValid());
    }

    void cleanupTestCase() { stopDesktop(); }

    void init()
    {
        if (!mHost)
            return;
        QCOMPARE(ask("hide"), QString("ok"));
        // A row that failed may have left the focus in one of the windows.
        if (mDesktop->activeWindow().id != mTargetWindow.id)
            mDesktop->click(mTargetWindow.frame.center());
        QTRY_COMPARE_WITH_TIMEOUT(mDesktop->activeWindow().id, mTargetWindow.id, kWait);
    }

    void windowsShownByThemselvesLeaveTheKeyboard_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::addColumn<QString>("window");
        for (const char *windowManager : {"openbox", "icewm"}) {
            for (const char *window : kUnasked)
                QTest::addRow("%s, %s", windowManager, window) << QString(windowManager) << QString(window);
        }
        for (const char *window : kNeverFocused)
            QTest::addRow("openbox, %s", window) << QString("openbox") << QString(window);
    }

    // The window shows while the user types in another application: the keys
    // go on reaching it.
    void windowsShownByThemselvesLeaveTheKeyboard()
    {
        QFETCH(QString, windowManager);
        QFETCH(QString, window);
        const QString error = desktop(windowManager);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(show(window));
        const QString keys = keysReachTheTextBox();
        QVERIFY2(keys.isEmpty(), qPrintable(keys));
        QCOMPARE(mDesktop->activeWindow().id, mTargetWindow.id);
    }

    void clickGivesTheFocus_data()
    {
        QTest::addColumn<QString>("windowManager");
        for (const char *windowManager : {"openbox", "icewm"})
            QTest::newRow(windowManager) << QString(windowManager);
    }

    // Shown by itself, the caret popup takes the keys once the user clicks in
    // its source box, which then holds what is typed; the low-battery
    // popup's button still works at the first click, and the keys go back to
    // the text box once it closes.
    void clickGivesTheFocus()
    {
        QFETCH(QString, windowManager);
        const QString error = desktop(windowManager);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const unsigned long popup = show("FocusFollowDialog");
        QVERIFY(popup);
        QString keys = keysReachTheTextBox();
        QVERIFY2(keys.isEmpty(), qPrintable(keys));
        const QString before = textOf("FocusFollowDialog", "mTextTranslateSourceOut");
        QVERIFY(!before.isEmpty());
        mDesktop->click(spot("FocusFollowDialog", "mTextTranslateSourceOut"));
        QTRY_COMPARE_WITH_TIMEOUT(mDesktop->activeWindow().id, popup, kWait);
        typeXyz();
        QTRY_VERIFY_WITH_TIMEOUT(textOf("FocusFollowDialog", "mTextTranslateSourceOut").contains("xyz"), kWait);
        QCOMPARE(textOf("FocusFollowDialog", "mTextTranslateSourceOut").size(), before.size() + 3);

        QCOMPARE(ask("hide"), QString("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(mDesktop->activeWindow().id, mTargetWindow.id, kWait);
        QVERIFY(show("LowbatDialog"));
        mDesktop->click(spot("LowbatDialog", "mButtonNoLongerRemind"));
        QTRY_COMPARE_WITH_TIMEOUT(ask("visible LowbatDialog"), QString("visible 0"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(mDesktop->activeWindow().id, mTargetWindow.id, kWait);
        keys = keysReachTheTextBox();
        QVERIFY2(keys.isEmpty(), qPrintable(keys));
    }

    void openedByTheUserTakesTheFocus_data()
    {
        QTest::addColumn<bool>("shownByItselfFirst");
        QTest::newRow("from the menu") << false;
        QTest::newRow("shown by itself, then from the menu") << true;
    }

    // The update dialog opened from the menu's version check takes the focus
    // as before, also when the version check had brought it up by itself.
    void openedByTheUserTakesTheFocus()
    {
        QFETCH(bool, shownByItselfFirst);
        const QString error = desktop("openbox");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (shownByItselfFirst) {
            QVERIFY(show("UpdateDialog"));
            QCOMPARE(mDesktop->activeWindow().id, mTargetWindow.id);
        }
        const unsigned long dialog = show("UpdateDialog-user");
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(mDesktop->activeWindow().id, dialog, kWait);
    }

    void outOfTheTaskbarAtEveryShow_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("skips");
        for (const char *window :
             {"InputDialog", "NoFocusFollowDialog", "FocusFollowDialog", "ChangeTranLanguageDialog",
              "ChangeSearchLanguageDialog", "PaddleWordsDialog", "LowbatDialog", "BLEConnectedDialog",
              "USBChangeMessageDialog", "NotificationDialog", "VelmoraMessageDialog", "CalendarPhrasesDialog",
              "RestDialog", "TextRecDialog", "PreferenceSettingDialog-user"})
            QTest::addRow("openbox, %s", window) << QString("openbox") << QString(window) << true;
        // The dialogs the user opens, and those that ask the user something.
        for (const char *window : {"AboutUsDialog-user", "TextTranslateDialog-user", "UpdateDialog-user",
                                   "UpdateDialog", "BLEConnentionGuidanceDialog"})
            QTest::addRow("openbox, %s", window) << QString("openbox") << QString(window) << false;
        // Each way in: the voice windows, a popup of each kind, a toast.
        for (const char *window : {"InputDialog", "NoFocusFollowDialog", "LowbatDialog", "BLEConnectedDialog",
                                   "USBChangeMessageDialog"})
            QTest::addRow("icewm, %s", window) << QString("icewm") << QString(window) << true;
        for (const char *window : {"AboutUsDialog-user", "UpdateDialog"})
            QTest::addRow("icewm, %s", window) << QString("icewm") << QString(window) << false;
    }

    // Each window manager reads the states as it maps a window and drops
    // them when the window is hidden: shown again, the window still skips the
    // taskbar and the pager.
    void outOfTheTaskbarAtEveryShow()
    {
        QFETCH(QString, windowManager);
        QFETCH(QString, window);
        QFETCH(bool, skips);
        const QString error = desktop(windowManager);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (int round = 0; round < 2; ++round) {
            const unsigned long id = show(window);
            QVERIFY(id);
            const QStringList states = mDesktop->windowStates(id);
            for (const QString &skip : kSkipStates) {
                QVERIFY2(states.contains(skip) == skips,
                         qPrintable(QString("show %1: %2").arg(round + 1).arg(states.join(", "))));
            }
            QCOMPARE(ask("hide"), QString("ok"));
            QTRY_VERIFY_WITH_TIMEOUT(!isManaged(id), kWait);
        }
    }
};

VELMORA_TEST(tst_FocusAndTaskbarOnX11)
#include "tst_FocusAndTaskbarOnX11.moc"
