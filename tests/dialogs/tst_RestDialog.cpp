#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/PointerWatch.h"
#include "dialogs/RestDialog.h"
#include "dialogs/TopEdgeSlide.h"
#include "platform/CursorSource.h"
#include "platform/WinUtils.h"

#include <QFrame>
#include <QPushButton>
#include <QtTest>

// The rest reminder: its backgrounds in rotation, where it rises to, and the
// two ways it sinks (pointer away after it has risen, close button).
class tst_RestDialog : public QObject
{
    Q_OBJECT

private:
    static QRect risen()
    {
        const QRect area = WinUtils::getInstance()->getScreen();
        return QRect(area.width() - 386, area.height() - 386, 384, 384);
    }

private slots:
    void initTestCase() { TopEdgeSlide::setDurationForTest(60); }
    void cleanupTestCase() { TopEdgeSlide::setDurationForTest(TopEdgeSlide::DefaultDurationMs); }
    void cleanup() { CursorSource::setForTest({}); }

    void backgroundRotation_data()
    {
        QTest::addColumn<int>("showings");
        QTest::addColumn<QString>("background");
        const QString folder = QStringLiteral(":/zh_res/res_1080/Rest/");
        QTest::newRow("first") << 1 << folder + "bg0001.png";
        QTest::newRow("second") << 2 << folder + "bg0002.png";
        QTest::newRow("fourth") << 4 << folder + "bg0004.png";
        QTest::newRow("fifth starts again") << 5 << folder + "bg0001.png";
        QTest::newRow("sixth") << 6 << folder + "bg0002.png";
    }

    void backgroundRotation()
    {
        QFETCH(int, showings);
        QFETCH(QString, background);
        RestDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        for (int i = 0; i < showings; ++i)
            dialog.showContent();
        QCOMPARE(dialog.currentBackground(), background);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
    }

    // It starts hidden at zero height, rises, and only then starts watching:
    // fifty polls with the pointer away sink it to zero height and hide it.
    void sinksWhenThePointerStaysAway()
    {
        RestDialog dialog;
        const QRect area = WinUtils::getInstance()->getScreen();
        QCOMPARE(dialog.geometry(), QRect(area.width() - 386, area.height() - 2, 384, 0));
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto *watch = dialog.findChild<PointerWatch *>();
        watch->setInterval(2);
        CursorSource::setForTest([] { return QPoint(-100, -100); });

        dialog.showContent();
        QVERIFY(dialog.isVisible());
        QVERIFY(!watch->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 10000);
        QCOMPARE(dialog.geometry(), QRect(area.width() - 386, area.height() - 2, 384, 0));
    }

    void closeButtonSinksIt()
    {
        RestDialog dialog;
        CursorSource::setForTest([&] { return dialog.geometry().center(); });
        dialog.showContent();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.geometry(), risen(), 10000);
        auto *close = dialog.findChild<QPushButton *>("mButtonClose");
        QCOMPARE(close->geometry(), QRect(350, 10, 24, 24));
        QCOMPARE(dialog.childAt(362, 22), close);
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("rest-0")));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 10000);
        QCOMPARE(dialog.height(), 0);
    }
};

VELMORA_TEST(tst_RestDialog)
#include "tst_RestDialog.moc"
