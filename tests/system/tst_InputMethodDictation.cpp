#include "VelmoraTest.h"

#include "InputMethodDesktop.h"
#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using velmora_x11::InputMethodDesktop;

Q_DECLARE_METATYPE(InputMethodDesktop::Kind)

namespace {

constexpr int kWait = 30000;
constexpr int kHoldMs = 1200; // a voice key held this long is no click

// Two dictations, the first corrected between its partial and its final text.
const QString kFirst = QString::fromUtf8("打开hello文件，10:30 OK!");
const QString kSecond = QString::fromUtf8("第二句 world 42.");
const QByteArray kRelayScript = QStringLiteral("session\npartial 打开hello\nfinal %1\nsession\nfinal %2\n")
                                    .arg(kFirst, kSecond)
                                    .toUtf8();
// "nihao " typed in Chinese mode: its first candidate.
const QString kNihao = QString::fromUtf8("你好");

} // namespace

// The real program dictating into another application's text box while
// fcitx5 or ibus composes Chinese, as the people who use the mouse have it:
// each dictation arrives exactly, and the pinyin the user types after it
// still becomes Chinese. Pictures: build/screenshots/input-method-<im>-*.png.
class tst_InputMethodDictation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(mRoot.isValid());
    }

    void dictationPastChineseMode_data()
    {
        QTest::addColumn<InputMethodDesktop::Kind>("kind");
        QTest::newRow("fcitx5") << InputMethodDesktop::Fcitx5;
        QTest::newRow("ibus") << InputMethodDesktop::IBus;
    }

    void dictationPastChineseMode()
    {
        QFETCH(InputMethodDesktop::Kind, kind);
        const QString missing = InputMethodDesktop::unavailable(kind);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString name = InputMethodDesktop::kindName(kind);
        const QString dir = mRoot.filePath(name);
        QVERIFY(QDir().mkpath(dir));
        QString error;
        MakerPeers peers;
        QVERIFY2(peers.start(dir, &error, kRelayScript), qPrintable(error));
        XDesktop desktop;
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error), qPrintable(error));
        InputMethodDesktop im;
        QVERIFY2(im.start(kind, &error, desktop.display()), qPrintable(error));

        // The program finds the input method as applications do: the session
        // bus, the input method settings and (for ibus) the user's config folder.
        ProgramWithMouse program(dir, desktop.display(), peers);
        const QProcessEnvironment desktopEnv = im.environment();
        for (const char *variable :
             {"DBUS_SESSION_BUS_ADDRESS", "GTK_IM_MODULE", "QT_IM_MODULE", "XMODIFIERS", "XDG_CONFIG_HOME"})
            program.setup.extra.insert(QString::fromLatin1(variable), desktopEnv.value(QString::fromLatin1(variable)));
        QVERIFY2(program.start(&error), qPrintable(error));

        // Another application's text box has the focus, in Chinese mode: the
        // user's "nihao " becomes 你好 there.
        velmora_x11::TypingTarget box;
        box.setEnvironment(desktopEnv);
        QVERIFY2(box.start(QStringLiteral(VELMORA_TYPING_TARGET), {}, desktop.display(), &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.activeWindow().name, QStringLiteral("typing target"), kWait);
        QVERIFY2(im.setMode(true, &error), qPrintable(error));
        QVERIFY(im.typeAsUser(QStringLiteral("nihao ")));
        QTRY_COMPARE_WITH_TIMEOUT(box.text(), kNihao, kWait);
        QVERIFY(box.clear());

        const auto shoot = [&](const QString &step) {
            QVERIFY(desktop.grabScreen().save(velmora_test::screenshotDir()
                                              + QStringLiteral("/input-method-%1-%2.png").arg(name, step)));
        };
        const auto dictate = [&](const QString &expected, const QString &step) {
            QElapsedTimer held;
            held.start();
            QVERIFY(program.tellMouse("key 6 down\n"));
            QTest::qWait(6000);
            shoot(step + "-before");
            QTRY_COMPARE_WITH_TIMEOUT(box.text(), expected, kWait);
            shoot(step);
            while (held.elapsed() < kHoldMs)
                QTest::qWait(20);
            QVERIFY(program.tellMouse("key 6 up\n"));
            // Back in Chinese mode for the user once the program has typed.
            QTRY_COMPARE_WITH_TIMEOUT(im.mode(), QStringLiteral("chinese"), kWait);
        };

        dictate(kFirst, QStringLiteral("1-dictation"));
        QVERIFY(im.typeAsUser(QStringLiteral("nihao ")));
        QTRY_COMPARE_WITH_TIMEOUT(box.text(), kFirst + kNihao, kWait);
        shoot(QStringLiteral("2-the-user-types-pinyin"));

        dictate(kFirst + kNihao + kSecond, QStringLiteral("3-second-dictation"));
        QVERIFY(im.typeAsUser(QStringLiteral("nihao ")));
        QTRY_COMPARE_WITH_TIMEOUT(box.text(), kFirst + kNihao + kSecond + kNihao, kWait);

        box.stop();
        program.kill();
        peers.stop();
    }
};

VELMORA_TEST(tst_InputMethodDictation)
#include "tst_InputMethodDictation.moc"
