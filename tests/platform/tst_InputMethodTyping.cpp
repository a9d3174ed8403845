#include "VelmoraTest.h"

#include "InputMethodDesktop.h"
#include "LogCapture.h"
#include "TypingTexts.h"
#include "XvfbSession.h"
#include "platform/DesktopInputMethod.h"
#include "platform/IBusInputMethod.h"
#include "platform/RecordingInputMethod.h"
#include "platform/WinUtils.h"
#include "platform/X11InputBackend.h"

#include <QtTest>

using velmora_x11::InputMethodDesktop;

Q_DECLARE_METATYPE(InputMethodDesktop::Kind)

namespace {

// "nihao " typed in Chinese mode: its first candidate.
const QString kNihao = QString::fromUtf8("你好");

QString machineId()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromLatin1(file.readLine().trimmed());
    }
    return QString();
}

} // namespace

// Typing while an input method composes Chinese. The desktops with fcitx5
// and ibus run the real thing: the input method's daemon with its pinyin
// engine on a session bus of its own, and GTK and Qt text boxes in other
// processes using it; each row checks the exact text and that the input
// method is in Chinese mode afterwards, as the user left it, by typing pinyin
// on the keyboard. The rows with a recording input method check when the
// backend switches it and switches it back, on a plain desktop.
class tst_InputMethodTyping : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<InputMethodDesktop> mDesktop;
    velmora_x11::XvfbServer mPlain;
    bool mPlainUp = false;
    velmora_x11::TypingTarget mTarget;
    QString mTargetKind;
    RecordingInputMethod *mRecording = nullptr;
    X11InputBackend *mBackend = nullptr;
    std::unique_ptr<InputBackend> mPrevious;
    QString mError;

    void install(std::unique_ptr<X11InputBackend> backend)
    {
        closeBackend();
        mBackend = backend.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(backend));
    }

    void closeBackend()
    {
        if (mBackend)
            WinUtils::getInstance()->setInputBackend(std::move(mPrevious));
        mBackend = nullptr;
        mRecording = nullptr;
    }

    // The desktop of a real input method, with the backend looking for it as the program does.
    bool useDesktop(InputMethodDesktop::Kind kind)
    {
        if (mDesktop && mDesktop->kind() == kind && mBackend && !mRecording)
            return true;
        closeBackend();
        mTarget.stop();
        mTargetKind.clear();
        if (!mDesktop || mDesktop->kind() != kind) {
            mDesktop = std::make_unique<InputMethodDesktop>();
            if (!mDesktop->start(kind, &mError)) {
                mDesktop.reset();
                return false;
            }
        }
        install(X11InputBackend::open(mDesktop->display(), X11InputBackend::Limits(),
                                      std::make_unique<DesktopInputMethod>(mDesktop->environment())));
        return mBackend;
    }

    // A plain desktop without an input method; the backend gets a recording one.
    bool usePlainDesktop(const X11InputBackend::Limits &limits = X11InputBackend::Limits())
    {
        if (!mPlainUp) {
            if (!mPlain.start(&mError) || !mPlain.startWindowManager(&mError))
                return false;
            mPlainUp = true;
        }
        if (mTargetKind.startsWith(QLatin1String("plain")) == false) {
            mTarget.stop();
            mTargetKind.clear();
        }
        auto recording = std::make_unique<RecordingInputMethod>();
        RecordingInputMethod *raw = recording.get();
        install(X11InputBackend::open(mPlain.display(), limits, std::move(recording)));
        mRecording = raw;
        return mBackend;
    }

    bool startTarget(velmora_x11::TypingTarget &target, const QString &client, const QByteArray &display,
                     const QProcessEnvironment &env)
    {
        QString program = velmora_x11::typingTargetProgram();
        QStringList arguments;
        if (client == QLatin1String("gtk")) {
            program = velmora_x11::gtkPython();
            arguments << velmora_x11::gtkTargetScript(QStringLiteral(VELMORA_SOURCE_DIR));
        }
        target.setEnvironment(env);
        return target.start(program, arguments, display, &mError);
    }

    // The text box of client ("gtk" or "qt") on the desktop in use, empty, in
    // Chinese mode or direct input. Chinese mode is shown to work first: the
    // user's "nihao " becomes 你好, which also tells the box's input context is set up.
    bool useClient(const QString &client, bool chinese = true)
    {
        const QString kind = (mRecording ? QStringLiteral("plain ") : QStringLiteral("im ")) + client;
        if (mTargetKind != kind || !mTarget.isRunning()) {
            mTarget.stop();
            mTargetKind = kind;
            const bool started = mRecording
                ? startTarget(mTarget, client, mPlain.display(), QProcessEnvironment())
                : startTarget(mTarget, client, mDesktop->display(), mDesktop->environment());
            if (!started)
                return false;
        } else if (!mTarget.clear()) {
            mError = QStringLiteral("the text box did not clear");
            return false;
        }
        if (mRecording)
            return true;
        if (!mDesktop->setMode(true, &mError) || !userTypes(QStringLiteral("nihao "), kNihao))
            return false;
        if (!mTarget.clear()) {
            mError = QStringLiteral("the text box did not clear");
            return false;
        }
        return chinese || mDesktop->setMode(false, &mError);
    }

    // The user types ascii on the keyboard; true once the box shows expected.
    bool userTypes(const QString &ascii, const QString &expected)
    {
        if (!mDesktop->typeAsUser(ascii)) {
            mError = QStringLiteral("xdotool could not type");
            return false;
        }
        QString text;
        const QDeadlineTimer deadline(20000);
        while ((text = mTarget.text()) != expected && !deadline.hasExpired())
            QThread::msleep(50);
        if (text != expected)
            mError = QStringLiteral("the user's \"%1\" made the box show \"%2\", not \"%3\"").arg(ascii, text, expected);
        return text == expected;
    }

    QString report(const QString &received, const QString &expected) const
    {
        const X11InputBackend::Counters c = mBackend->counters();
        return velmora_x11::showDifference(received, expected)
            + QStringLiteral(" (\"%1\"); texts past the input method %2, switches %3, keymap changes %4")
                  .arg(received)
                  .arg(c.inputMethodTexts)
                  .arg(c.inputMethodSwitches)
                  .arg(c.keymapChanges);
    }

    static void addDesktopRows(const std::function<void(InputMethodDesktop::Kind, const QString &)> &add)
    {
        for (const InputMethodDesktop::Kind kind : {InputMethodDesktop::Fcitx5, InputMethodDesktop::IBus}) {
            for (const QString &client : {QStringLiteral("gtk"), QStringLiteral("qt")})
                add(kind, client);
        }
    }

#define REQUIRE_DESKTOP(kind, client, chinese)                                                         \
    do {                                                                                               \
        const QString missing = InputMethodDesktop::unavailable(kind);                                \
        if (!missing.isEmpty())                                                                        \
            QSKIP(qPrintable(missing));                                                                \
        QVERIFY2(useDesktop(kind), qPrintable(mError));                                                \
        if (!useClient(client, chinese) && mTarget.unavailable())                                     \
            QSKIP(qPrintable(mError));                                                                 \
        QVERIFY2(mTarget.isRunning() && mError.isEmpty(), qPrintable(mError));                        \
    } while (false)

#define REQUIRE_PLAIN(client, limits)                                                                  \
    do {                                                                                               \
        if (velmora_x11::XvfbServer::executable().isEmpty())                                           \
            QSKIP("Xvfb is not installed (package xvfb)");                                             \
        QVERIFY2(usePlainDesktop(limits), qPrintable(mError));                                         \
        if (!useClient(client) && mTarget.unavailable())                                               \
            QSKIP(qPrintable(mError));                                                                 \
        QVERIFY2(mTarget.isRunning(), qPrintable(mError));                                             \
    } while (false)

private slots:
    void init() { mError.clear(); }

    // ibus-daemon writes its address where its clients look for it: under
    // the user's config folder, named after the machine and the display.
    void ibusAddressIsFoundAsItsClientsFindIt_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QString id = machineId();
        const QString address = QStringLiteral("unix:abstract=/tmp/ibus-x,guid=1");
        QTest::newRow("local display") << QStringList{"DISPLAY=:5"} << "ibus/bus/" + id + "-unix-5" << address;
        QTest::newRow("display with screen") << QStringList{"DISPLAY=:5.0"} << "ibus/bus/" + id + "-unix-5" << address;
        QTest::newRow("display on a host")
            << QStringList{"DISPLAY=remote:3.0"} << "ibus/bus/" + id + "-remote-3" << address;
        QTest::newRow("wayland display comes first")
            << QStringList{"DISPLAY=:5", "WAYLAND_DISPLAY=wayland-1"} << "ibus/bus/" + id + "-unix-wayland-1"
            << address;
        QTest::newRow("IBUS_ADDRESS wins") << QStringList{"DISPLAY=:5", "IBUS_ADDRESS=unix:path=/run/other"}
                                           << "ibus/bus/" + id + "-unix-5" << "unix:path=/run/other";
        QTest::newRow("another display's file") << QStringList{"DISPLAY=:6"} << "ibus/bus/" + id + "-unix-5" << "";
        QTest::newRow("no display") << QStringList{} << "ibus/bus/" + id + "-unix-0" << address;
    }

    void ibusAddressIsFoundAsItsClientsFindIt()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QFileInfo(file).path()));
        QFile written(config.filePath(file));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("# written by ibus-daemon\nIBUS_ADDRESS=unix:abstract=/tmp/ibus-x,guid=1\nIBUS_DAEMON_PID=1\n");
        written.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        QCOMPARE(IBusInputMethod::addressFor(env), expected);
    }

    // An input method the environment names that does not answer is told
    // once; texts are then typed as without one.
    void unreachableInputMethodIsToldOnce_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("warnings");
        QTest::newRow("XMODIFIERS fcitx") << "XMODIFIERS" << "@im=fcitx" << 1;
        QTest::newRow("GTK_IM_MODULE ibus") << "GTK_IM_MODULE" << "ibus" << 1;
        QTest::newRow("QT_IM_MODULE fcitx5") << "QT_IM_MODULE" << "fcitx5" << 1;
        QTest::newRow("none named") << "GTK_IM_MODULE" << "gtk-im-context-simple" << 0;
    }

    void unreachableInputMethodIsToldOnce()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(int, warnings);
        QTemporaryDir home;
        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + home.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":77"));
        env.insert(variable, value);
        LogCapture log;
        DesktopInputMethod im(env);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!im.composes());
            QVERIFY(!im.suspend());
        }
        QCOMPARE(log.lines(QtWarningMsg).size(), warnings);
    }

    // While an input method composes, every character goes out on its
    // Unicode keysym (ASCII on spare keycodes too); the text arrives exactly
    // and the input method is switched back once, after typing settled.
    void composingTextGoesOutOnUnicodeKeysyms_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("text");
        for (const QString &client : {QStringLiteral("gtk"), QStringLiteral("qt")}) {
            QTest::addRow("%s, ascii", qPrintable(client)) << client << velmora_x11::asciiText(300);
            QTest::addRow("%s, mixed", qPrintable(client)) << client << velmora_x11::mixedText(300);
            QTest::addRow("%s, special", qPrintable(client)) << client << velmora_x11::specialText();
        }
    }

    void composingTextGoesOutOnUnicodeKeysyms()
    {
        QFETCH(QString, client);
        QFETCH(QString, text);
        REQUIRE_PLAIN(client, X11InputBackend::Limits());
        const QVector<quint32> mapBefore = velmora_x11::keyboardMap(mPlain.display());

        WinUtils::getInstance()->sendInput(text);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(mRecording->calls(), QStringList({"composes", "suspend"}));
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = mTarget.text()) == text, qPrintable(report(received, text)), 30000);
        QVERIFY(mBackend->counters().keymapChanges > 0);
        QTRY_COMPARE_WITH_TIMEOUT(mRecording->calls(), QStringList({"composes", "suspend", "resume"}), 10000);
        QVERIFY(!mBackend->inputMethodSwitched());

        mBackend->restoreKeymap();
        QCOMPARE(velmora_x11::keyboardMap(mPlain.display()), mapBefore);
    }

    // Texts that follow one another within the settling time are typed with
    // the input method switched once, and it is switched back once.
    void inputMethodIsSwitchedBackOnceAfterTheLastText()
    {
        X11InputBackend::Limits limits;
        limits.inputMethodSettleMs = 1500;
        REQUIRE_PLAIN("qt", limits);
        WinUtils::getInstance()->sendInput(QStringLiteral("one, "));
        WinUtils::getInstance()->backspace();
        WinUtils::getInstance()->sendInput(QStringLiteral(" two"));
        QVERIFY(mBackend->waitUntilIdle(30000));
        QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), QStringLiteral("one, two"), 30000);
        QCOMPARE(mRecording->calls(), QStringList({"composes", "suspend"}));
        QVERIFY(mBackend->inputMethodSwitched());
        QTRY_VERIFY_WITH_TIMEOUT(!mBackend->inputMethodSwitched(), 10000);
        QCOMPARE(mRecording->calls(), QStringList({"composes", "suspend", "resume"}));
        QCOMPARE(mBackend->counters().inputMethodSwitches, 1);
        QCOMPARE(mBackend->counters().inputMethodTexts, 1);
    }

    // The input method answers for the focused window only: when another
    // window has taken the focus before the switch back, it is not given the
    // typed window's mode (the log tells), and its own text is looked at afresh.
    void windowThatTookTheFocusIsNotSwitched()
    {
        X11InputBackend::Limits limits;
        limits.inputMethodSettleMs = 60000;
        REQUIRE_PLAIN("qt", limits);
        LogCapture log;
        WinUtils::getInstance()->sendInput(QStringLiteral("first"));
        QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), QStringLiteral("first"), 30000);

        velmora_x11::TypingTarget other;
        QVERIFY2(startTarget(other, QStringLiteral("qt"), mPlain.display(), QProcessEnvironment()), qPrintable(mError));
        mRecording->setComposing(false);
        WinUtils::getInstance()->sendInput(QStringLiteral("second"));
        QTRY_COMPARE_WITH_TIMEOUT(other.text(), QStringLiteral("second"), 30000);
        QCOMPARE(mRecording->calls(), QStringList({"composes", "suspend", "composes"}));
        QVERIFY(!mBackend->inputMethodSwitched());
        QCOMPARE(log.count(QStringLiteral("keeps direct input")), 1);
        QCOMPARE(mTarget.text(), QStringLiteral("first"));
    }

    // Quitting switches the input method back at once, without waiting for
    // the settling time or for the window.
    void quittingSwitchesBackAtOnce()
    {
        X11InputBackend::Limits limits;
        limits.inputMethodSettleMs = 60000;
        REQUIRE_PLAIN("gtk", limits);
        WinUtils::getInstance()->sendInput(QStringLiteral("bye"));
        QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), QStringLiteral("bye"), 30000);
        QVERIFY(mBackend->inputMethodSwitched());
        mBackend->giveBackAtQuit();
        QCOMPARE(mRecording->calls(), QStringList({"composes", "suspend", "resume"}));
    }

    // Without a composing input method texts go out as ever: ASCII on the
    // keyboard's own keys, nothing switched. One that composes but need not
    // be switched (ibus) gets Unicode keysyms and no switch.
    void switchesOnlyWhatMustBeSwitched_data()
    {
        QTest::addColumn<bool>("composing");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("keymapChanged");
        QTest::newRow("no composing input method") << false << true << QStringList{"composes"} << false;
        QTest::newRow("composing, nothing to switch") << true << false << QStringList{"composes", "suspend"} << true;
    }

    void switchesOnlyWhatMustBeSwitched()
    {
        QFETCH(bool, composing);
        QFETCH(bool, switching);
        QFETCH(QStringList, calls);
        QFETCH(bool, keymapChanged);
        X11InputBackend::Limits limits;
        limits.inputMethodSettleMs = 0;
        REQUIRE_PLAIN("qt", limits);
        mRecording->setComposing(composing);
        mRecording->setSwitching(switching);
        const QString text = velmora_x11::asciiText(120);
        WinUtils::getInstance()->sendInput(text);
        QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), text, 30000);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QCOMPARE(mBackend->counters().keymapChanges > 0, keymapChanged);
        QCOMPARE(mRecording->calls(), calls);
        QVERIFY(!mBackend->inputMethodSwitched());
        QCOMPARE(mBackend->counters().inputMethodTexts, composing ? 1 : 0);
    }

    // The real input methods in Chinese mode: the text arrives exactly and in
    // order, and afterwards the user's pinyin still becomes Chinese.
    void typesExactlyPastChineseMode_data()
    {
        QTest::addColumn<InputMethodDesktop::Kind>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QString>> texts = {
            {"words", QStringLiteral("hello world")},
            {"chinese around words", QString::fromUtf8("打开hello文件")},
            {"digits and punctuation", QStringLiteral("Q3 at 10:30, ok? 50% (x2); team@host.cn!")},
            {"chinese punctuation", QString::fromUtf8("你好，世界！好的。")},
            {"lines", QStringLiteral("line one\nline two\tend")},
            {"dictation", velmora_x11::mixedText(200)},
            {"ascii", velmora_x11::asciiText(200)},
        };
        addDesktopRows([&](InputMethodDesktop::Kind kind, const QString &client) {
            for (const auto &text : texts) {
                QTest::addRow("%s, %s, %s", qPrintable(InputMethodDesktop::kindName(kind)), qPrintable(client),
                              text.first)
                    << kind << client << text.second;
            }
        });
    }

    void typesExactlyPastChineseMode()
    {
        QFETCH(InputMethodDesktop::Kind, kind);
        QFETCH(QString, client);
        QFETCH(QString, text);
        REQUIRE_DESKTOP(kind, client, true);

        WinUtils::getInstance()->sendInput(text);
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = mTarget.text()) == text, qPrintable(report(received, text)), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!mBackend->inputMethodSwitched(), 10000);
        QCOMPARE(mDesktop->mode(), QStringLiteral("chinese"));
        QVERIFY2(userTypes(QStringLiteral("nihao "), text + kNihao), qPrintable(mError));
    }

    // In English (direct) mode nothing is switched and the text arrives exactly.
    void directModeIsLeftAlone_data()
    {
        QTest::addColumn<InputMethodDesktop::Kind>("kind");
        QTest::addColumn<QString>("client");
        addDesktopRows([](InputMethodDesktop::Kind kind, const QString &client) {
            QTest::addRow("%s, %s", qPrintable(InputMethodDesktop::kindName(kind)), qPrintable(client))
                << kind << client;
        });
    }

    void directModeIsLeftAlone()
    {
        QFETCH(InputMethodDesktop::Kind, kind);
        QFETCH(QString, client);
        REQUIRE_DESKTOP(kind, client, false);
        const X11InputBackend::Counters before = mBackend->counters();
        const QString text = velmora_x11::mixedText(100) + velmora_x11::asciiText(100);
        WinUtils::getInstance()->sendInput(text);
        QString received;
        QTRY_VERIFY2_WITH_TIMEOUT((received = mTarget.text()) == text, qPrintable(report(received, text)), 30000);
        QCOMPARE(mBackend->counters().inputMethodTexts, before.inputMethodTexts);
        QCOMPARE(mBackend->counters().inputMethodSwitches, before.inputMethodSwitches);
        QCOMPARE(mDesktop->mode(), QStringLiteral("direct"));
    }

    // Pinyin the user had begun when the text comes is not lost: fcitx5
    // commits it as typed when it is switched to direct input; ibus keeps it
    // open after the text, for the user to finish.
    void preeditTheUserHadOpenIsNotLost_data()
    {
        QTest::addColumn<InputMethodDesktop::Kind>("kind");
        QTest::addColumn<QString>("client");
        // What the box shows composed for "ni": fcitx5 the pinyin, libpinyin its first candidate.
        QTest::addColumn<QString>("composing");
        addDesktopRows([](InputMethodDesktop::Kind kind, const QString &client) {
            QTest::addRow("%s, %s", qPrintable(InputMethodDesktop::kindName(kind)), qPrintable(client))
                << kind << client
                << (kind == InputMethodDesktop::Fcitx5 ? QStringLiteral("ni") : QString::fromUtf8("你"));
        });
    }

    void preeditTheUserHadOpenIsNotLost()
    {
        QFETCH(InputMethodDesktop::Kind, kind);
        QFETCH(QString, client);
        QFETCH(QString, composing);
        REQUIRE_DESKTOP(kind, client, true);
        QVERIFY(mDesktop->typeAsUser(QStringLiteral("ni")));
        QTRY_COMPARE_WITH_TIMEOUT(mTarget.preedit(), composing, 20000);

        const QString text = QString::fromUtf8("hello, 世界 42");
        WinUtils::getInstance()->sendInput(text);
        QVERIFY(mBackend->waitUntilIdle(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!mBackend->inputMethodSwitched(), 30000);
        if (kind == InputMethodDesktop::Fcitx5) {
            QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), QStringLiteral("ni") + text, 30000);
            QCOMPARE(mTarget.preedit(), QString());
            QVERIFY2(userTypes(QStringLiteral("nihao "), QStringLiteral("ni") + text + kNihao), qPrintable(mError));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(mTarget.text(), text, 30000);
            QCOMPARE(mTarget.preedit(), composing);
            QVERIFY2(userTypes(QStringLiteral("hao "), text + kNihao), qPrintable(mError));
        }
        QCOMPARE(mDesktop->mode(), QStringLiteral("chinese"));
    }

    void cleanupTestCase()
    {
        // The backend goes first: its display must close before the server does.
        closeBackend();
        mTarget.stop();
        mDesktop.reset();
        mPlain.stop();
    }
};

VELMORA_TEST(tst_InputMethodTyping)
#include "tst_InputMethodTyping.moc"
