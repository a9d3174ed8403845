#include "VelmoraTest.h"

#include "JsonEvents.h"
#include "ProgramWithMouse.h"
#include "Screenshots.h"
#include "XDesktop.h"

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
    MakerPeers mPeers;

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
        QString error;
        QVERIFY2(mPeers.start(mRoot.path(), &error), qPrintable(error));
    }

    void cleanupTestCase() { mPeers.stop(); }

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
        QVERIFY(setUpProgramWithMouse(&setup, dir, desktop.display(), mPeers));

        JsonEvents events = JsonEvents::followFile(setup.mouseEvents);
        ProgramUnderTest program;
        QVERIFY2(program.start(setup, &error), qPrintable(error));
        const auto mouse = [&setup](const QByteArray &lines) { QVERIFY(tellMouse(setup, lines)); };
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
