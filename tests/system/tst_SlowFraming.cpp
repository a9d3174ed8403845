#include "VelmoraTest.h"

#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

#include <QTemporaryDir>
#include <QtTest>

// The real program under a window manager that frames each window at the
// screen's corner and moves the frame to its place only after a pause, as
// openbox does now and then on a busy machine, with and without Qt's
// high-DPI scaling. At the first press of the voice command key the voice bar
// shows at the bottom right and the program records it where the X server has
// it; a press of the mouse's left key with the pointer on the bar leaves it
// up, as a press over any of the voice windows does.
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

    void voiceBarAtTheFirstVoiceKey_data()
    {
        QTest::addColumn<int>("factor"); // Qt's high-DPI scale factor (QT_SCALE_FACTOR)
        QTest::newRow("100 %") << 1;
        QTest::newRow("200 %") << 2;
    }

    void voiceBarAtTheFirstVoiceKey()
    {
        QFETCH(int, factor);
        // A 1280x800 desktop in Qt's units.
        const QSize screen = QSize(1280, 800) * factor;
        XDesktop desktop;
        desktop.useWindowManager(QStringLiteral(VELMORA_SLOW_FRAMING_WM), {QStringLiteral("300")});
        desktop.useScreenSize(screen);
        QString error;
        const QString dir = mRoot.filePath(QString::number(factor));
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error), qPrintable(error));

        ProgramWithMouse program(dir, desktop.display(), mPeers);
        program.setup.extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
        QVERIFY2(program.start(&error), qPrintable(error));
        const auto mouse = [&program](const QByteArray &lines) { QVERIFY(program.tellMouse(lines)); };
        const auto bar = JsonMatch::field(QStringLiteral("name"), QStringLiteral("InputDialog"));
        const int wait = ProgramWithMouse::kWait;
        JsonEvents &events = program.events();
        const auto probe = [&program] { return program.probe(QStringLiteral("InputDialog")); };
        const auto recorded = [&] {
            const QJsonObject answer = probe();
            return QPoint(answer.value("x").toInt(-1), answer.value("y").toInt(-1));
        };

        mouse("key 5 down\n");
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("shown"), bar) >= 0, wait);
        const QJsonObject shown = events.find(QStringLiteral("shown"), bar);
        const QSize size(shown.value("w").toInt(), shown.value("h").toInt());
        // Where the X server has it: its window, in device pixels.
        XDesktop::Window onScreen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const XDesktop::Window &window : desktop.clients()) {
                    if (window.viewable && QString::number(window.id) == shown.value("xid").toString())
                        onScreen = window;
                }
                return onScreen.id != 0;
            }(),
            wait);
        // 2 of Qt's pixels in from the screen's bottom right corner, at its size.
        const QPoint corner(screen.width(), screen.height());
        QCOMPARE(onScreen.frame,
                 QRect(corner - (QPoint(2, 2) + QPoint(size.width(), size.height())) * factor, size * factor));
        // Qt's record comes right a moment after the window is exposed.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), onScreen.frame.topLeft() / factor, wait);
        const QPoint field = onScreen.frame.topLeft() + QPoint(size.width() - 140, size.height() / 2) * factor;
        desktop.movePointer(field);
        QImage picture = desktop.grabScreen();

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

        const QString name = factor == 1 ? QStringLiteral("slow-framing") : QStringLiteral("slow-framing-200");
        QVERIFY(picture.save(velmora_test::screenshotDir() + QStringLiteral("/%1-voice-bar.png").arg(name)));
        QVERIFY(desktop.grabScreen().save(velmora_test::screenshotDir()
                                          + QStringLiteral("/%1-left-key-on-the-bar.png").arg(name)));
        program.kill();
        desktop.stop();
    }
};

VELMORA_TEST(tst_SlowFraming)
#include "tst_SlowFraming.moc"
