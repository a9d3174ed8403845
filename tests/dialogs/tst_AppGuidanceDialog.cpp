#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "Screenshots.h"
#include "dialogs/AppGuidanceDialog.h"
#include "platform/WinUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The guide sits at the bottom right of the available area, closes with its
// button and follows a drag.
class tst_AppGuidanceDialog : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndPlace()
    {
        AppGuidanceDialog dialog;
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.size(), QSize(420, 834));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(dialog.windowFlags() & ~Qt::WindowType_Mask,
                 Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.findChild<QLabel *>("bg")->geometry(), QRect(0, 0, 420, 834));
        auto *close = dialog.findChild<QPushButton *>("mButtonClose");
        QCOMPARE(close->geometry(), QRect(380, 10, 30, 30));

        // From the sizes of the available area: the offscreen screen is lower
        // than the guide, so its top lies above the screen.
        const QRect screen = WinUtils::getInstance()->getScreen();
        QCOMPARE(dialog.pos(), QPoint(screen.width() - 420, screen.height() - 834));
        if (screen.height() < 834)
            QVERIFY(dialog.pos().y() < 0);

        dialog.show();
        const QImage picture = dialog.grab().toImage();
        // The header of the guide picture is drawn in blue.
        const QColor header = picture.pixelColor(60, 100);
        QVERIFY2(header.blue() > 150 && header.red() < 80, qPrintable(header.name()));
        QVERIFY(velmora_test::saveScreenshot(&dialog, "guide-main"));

        const QPoint before = dialog.pos();
        dragWindowBy(&dialog, QPoint(-30, 25));
        QCOMPARE(dialog.pos(), before + QPoint(-30, 25));

        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
};

VELMORA_TEST(tst_AppGuidanceDialog)
#include "tst_AppGuidanceDialog.moc"
