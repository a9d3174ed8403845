#include "VelmoraTest.h"

#include "JsonEvents.h"
#include "PeerProcess.h"
#include "ProgramUnderTest.h"
#include "Screenshots.h"
#include "XDesktop.h"
#include "mouse/TestAuthentication.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The real program on a desktop of two monitors side by side (Xorg with its
// dummy video driver, openbox), as a laptop with a monitor beside it: the
// fixed popup's first session shows at the primary's bottom right, and the
// low-battery popup wholly on the primary, whichever side it is on.
class tst_TwoMonitors : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot;
    PeerProcess mServer{QStringLiteral("maker server")};
    PeerProcess mRelay{QStringLiteral("relay")};

private slots:
    void initTestCase()
    {
        QString why;
        if (!XDesktop::available(&why))
            QSKIP(qPrintable(why));
        why = velmora_x11::XvfbServer::monitorsUnavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(mRoot.isValid());
        const QJsonObject server{{"version", "2.8.1.0"},
                                 {"openDelay", 0},
                                 {"models", QJsonArray{QJsonObject{{"vid", "248a"}, {"pid", "8266"}}}}};
        const QString serverScript = mRoot.filePath(QStringLiteral("server.json"));
        const QString relayScript = mRoot.filePath(QStringLiteral("relay.script"));
        QVERIFY(ProgramUnderTest::writeFile(serverScript, QJsonDocument(server).toJson()));
        QVERIFY(ProgramUnderTest::writeFile(relayScript, "session\nfinal 你好\n"));
        QString error;
        QVERIFY2(mServer.start(QStringLiteral(VELMORA_FAKE_SERVER), serverScript, &error), qPrintable(error));
        QVERIFY2(mRelay.start(QStringLiteral(VELMORA_FAKE_RELAY), relayScript, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        mRelay.stop();
        mServer.stop();
    }

    void popupsOnThePrimary_data()
    {
        QTest::addColumn<QList<QRect>>("monitors"); // the primary first
        QTest::newRow("the primary left of a smaller monitor")
            << QList<QRect>{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        QTest::newRow("the primary right of a smaller monitor")
            << QList<QRect>{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)};
    }

    void popupsOnThePrimary()
    {
        QFETCH(QList<QRect>, monitors);
        const QString dir = mRoot.filePath(QString::fromLatin1(QTest::currentDataTag()));
        XDesktop desktop;
        QString error;
        QVERIFY2(desktop.start(dir + QStringLiteral("/desktop"), &error, monitors), qPrintable(error));

        ProgramUnderTest::Setup setup;
        setup.program = QStringLiteral(VELMORA_BUILD_DIR "/velmora");
        setup.preload = QStringLiteral(VELMORA_MOUSE_PRELOAD);
        setup.home = dir + QStringLiteral("/home");
        setup.display = desktop.display();
        setup.mouseScript = dir + QStringLiteral("/mouse.script");
        setup.mouseEvents = dir + QStringLiteral("/mouse.events");
        setup.log = dir + QStringLiteral("/velmora.log");
        const QString data = ProgramUnderTest::dataFolder(setup.home);
        QVERIFY(ProgramUnderTest::writeFile(data + QStringLiteral("/service.ini"),
                          QStringLiteral("server_url=http://127.0.0.1:%1\nrelay_control_port=%2\n"
                                         "device_auth_table=\"%3\"\ndevice_auth_modulus=%4\n")
                              .arg(mServer.port())
                              .arg(mRelay.port())
                              .arg(QString::fromLatin1(TestAuthentication::kTable),
                                   QString::fromLatin1(TestAuthentication::kModulus))
                              .toUtf8(),
                          QFile::ReadOwner | QFile::WriteOwner));
        // Start at login asked already: no prompt in the way.
        QVERIFY(ProgramUnderTest::writeFile(data + QStringLiteral("/preferences.ini"), "[config]\nautoRunAsked=1\n"));
        QVERIFY(ProgramUnderTest::writeFile(setup.mouseScript, "plug 248a:8266 keytype=0\nwait authenticated\n"));

        JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
        ProgramUnderTest program;
        QVERIFY2(program.start(setup, &error), qPrintable(error));
        const auto mouse = [&setup](const QByteArray &lines) {
            QFile script(setup.mouseScript);
            QVERIFY(script.open(QIODevice::Append));
            script.write(lines);
        };
        const auto shownAt = [&events](const char *window, int from) {
            const QJsonObject e = events.find(QStringLiteral("shown"), JsonMatch::field(QStringLiteral("class"),
                                                                                           QString::fromLatin1(window)),
                                              from);
            return QRect(e.value("x").toInt(), e.value("y").toInt(), e.value("w").toInt(), e.value("h").toInt());
        };
        const int wait = 20000;
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("wait")) >= 0, wait);
        QVERIFY(events.find(QStringLiteral("wait")).value("reached").toBool());
        const QRect primary = monitors.first();

        // The first dictation: the popup at the primary's bottom right.
        int from = events.size();
        mouse("key 6 down\n");
        QTRY_VERIFY_WITH_TIMEOUT(!shownAt("NoFocusFollowDialog", from).isEmpty(), wait);
        QCOMPARE(shownAt("NoFocusFollowDialog", from),
                 QRect(primary.right() + 1 - 365, primary.bottom() + 1 - 230, 124, 131));
        QTest::qWait(300);
        QImage dictation = desktop.grabScreen();
        from = events.size();
        mouse("key 6 up\n");
        const auto popup = JsonMatch::field(QStringLiteral("class"), QStringLiteral("NoFocusFollowDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(events.indexOf(QStringLiteral("hidden"), popup, from) >= 0, wait);

        // Low battery: the popup wholly on the primary, at its bottom right.
        from = events.size();
        mouse("battery 3900\ncharger off\nlowbat 1\n");
        QTRY_VERIFY_WITH_TIMEOUT(!shownAt("LowbatDialog", from).isEmpty(), wait);
        const QRect lowbat = shownAt("LowbatDialog", from);
        QCOMPARE(lowbat, QRect(primary.right() + 1 - 298, primary.bottom() + 1 - 308, 298, 308));
        QTest::qWait(300);
        QImage battery = desktop.grabScreen();

        // Pictures with what lies on no monitor grey and the primary outlined.
        for (QImage *picture : {&dictation, &battery}) {
            QPainter painter(picture);
            QRegion off(picture->rect());
            for (const QRect &monitor : monitors)
                off -= monitor;
            for (const QRect &r : off)
                painter.fillRect(r, QColor(0x55, 0x55, 0x55));
            painter.setPen(QPen(QColor(0x33, 0xcc, 0x33), 4));
            painter.drawRect(primary.adjusted(2, 2, -2, -2));
        }
        const QString tag = monitors.first().x() == 0 ? QStringLiteral("primary-left") : QStringLiteral("primary-right");
        QVERIFY(dictation.save(velmora_test::screenshotDir() + QStringLiteral("/two-monitors-%1-dictation.png").arg(tag)));
        QVERIFY(battery.save(velmora_test::screenshotDir() + QStringLiteral("/two-monitors-%1-lowbat.png").arg(tag)));

        program.kill();
        desktop.stop();
    }
};

VELMORA_TEST(tst_TwoMonitors)
#include "tst_TwoMonitors.moc"
