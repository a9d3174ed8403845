#include "VelmoraTest.h"

#include "JsonEvents.h"
#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QTemporaryDir>
#include <QtTest>

// The real program under a window manager that frames each window at the
// screen's corner and moves the frame to its place only after a pause, as
// openbox does now and then on a busy machine. At the first press of the
// voice command key the voice bar shows at the bottom right and the program
// records it there; a press of the mouse's left key with the pointer on the
// bar leaves it up, as a press over any of the voice windows does.
class tst_SlowFraming : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;
    MakerPeers mPeers;

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(mRoot.isValid());
        QString error;
        QVERIFY2(mPeers.start(mRoot.path(), &error), qPrintable(error));
    }

    void cleanupTestCase() { mPeers.stop(); }

    void voiceBarAtTheFirstVoiceKey()
    {
        XDesktop desktop;
        desktop.useWindowManager(QStringLiteral(VELMORA_SLOW_FRAMING_WM), {QStringLiteral("300")});
        QString error;
        QVERIFY2(desktop.start(mRoot.filePath(QStringLiteral("desktop")), &error), qPrintable(error));

        ProgramUnderTest::Setup setup;
        QVERIFY(setUpProgramWithMouse(&setup, mRoot.path(), desktop.display(), mPeers));

        JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
        ProgramUnderTest program;
        QVERIFY2(program.start(setup, &error), qPrintable(error));
        const auto mouse = [&setup](const QByteArray &lines) { QVERIFY(tellMouse(setup, lines)); };
        const auto bar = JsonMatch::field(QStringLiteral("name"), QStringLiteral("InputDialog"));
        const int wait = 20000;
        // The bar as the program has it (an empty object when no answer came).
        int probes = 0;
        const auto probe = [&] {
            const QString id = QString::number(++probes);
            mouse(QStringLiteral("probe %1 InputDialog\n").arg(id).toUtf8());
            const auto byId = JsonMatch::field(QStringLiteral("id"), id);
            if (!QTest::qWaitFor([&] { return events.indexOf(QStringLiteral("probe"), byId) >= 0; }, wait))
                return QJsonObject();
            return events.find(QStringLiteral("probe"), byId);
        };
        const auto recorded = [&] {
            const QJsonObject answer = probe();
            return QPoint(answer.value("x").toInt(-1), answer.value("y").toInt(-1));
        };
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("wait")) >= 0, wait);
        QVERIFY(events.find(QStringLiteral("wait")).value("reached").toBool());

        mouse("key 5 down\n");
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("shown"), bar) >= 0, wait);
        // Where the X server has it: the client of the bar's size.
        XDesktop::Window onScreen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const XDesktop::Window &window : desktop.clients()) {
                    if (window.viewable && window.frame.size() == QSize(840, 54))
                        onScreen = window;
                }
                return onScreen.id != 0;
            }(),
            wait);
        // 2 px in from the bottom right corner of the 1280x800 screen.
        QCOMPARE(onScreen.frame.topLeft(), QPoint(1280 - 2 - 840, 800 - 2 - 54));
        // Qt's record comes right a moment after the window is exposed.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), onScreen.frame.topLeft(), wait);
        const QPoint field = onScreen.frame.topLeft() + QPoint(700, 27);
        desktop.movePointer(field);
        QImage shown = desktop.grabScreen();

        // The session ends with the key; the left key pressed on the bar keeps it.
        mouse("key 5 up\n");
        const int left = events.size();
        mouse("key 1 down\nkey 1 up\n");
        const auto leftKey = JsonMatch::field(QStringLiteral("key"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("sent"), leftKey, left) >= 0, wait);
        // A press elsewhere hides the bar 30 ms later.
        QTest::qWait(1000);
        QCOMPARE(events.indexOf(QStringLiteral("hidden"), bar, left), -1);
        QVERIFY(probe().value("visible").toBool());

        QVERIFY(shown.save(velmora_test::screenshotDir() + QStringLiteral("/slow-framing-voice-bar.png")));
        QVERIFY(desktop.grabScreen().save(velmora_test::screenshotDir()
                                          + QStringLiteral("/slow-framing-left-key-on-the-bar.png")));
        program.kill();
        desktop.stop();
    }
};

VELMORA_TEST(tst_SlowFraming)
#include "tst_SlowFraming.moc"
