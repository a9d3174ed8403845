#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "Screenshots.h"
#include "dialogs/QuitDialog.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Confirm ends the application's event loop; cancel ends the dialog with 0 and
// leaves it as it was.
class tst_QuitDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        QuitDialog dialog;
        QCOMPARE(dialog.size(), QSize(391, 253));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(dialog.windowFlags() & ~Qt::WindowType_Mask,
                 Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.findChild<QPushButton *>("mQuitButtonSubmit")->geometry(), QRect(70, 170, 87, 38));
        QCOMPARE(dialog.findChild<QPushButton *>("mQuitButtonCancel")->geometry(), QRect(240, 170, 87, 38));
        dialog.show();
        // The question's card and the confirm button's blue are drawn.
        const QImage picture = dialog.grab().toImage();
        QVERIFY(qAlpha(picture.pixel(20, 120)) > 0);
        const QColor confirm = picture.pixelColor(80, 189);
        QVERIFY2(confirm.blue() > 150 && confirm.red() < 80, qPrintable(confirm.name()));
        QVERIFY(velmora_test::saveScreenshot(&dialog, "quit-main"));

        const QPoint before = dialog.pos();
        dragWindowBy(&dialog, QPoint(15, -10));
        QCOMPARE(dialog.pos(), before + QPoint(15, -10));
    }

    // Shown without a modal loop; the click ends the running application loop
    // and sets no result first.
    void confirmEndsTheEventLoop()
    {
        QuitDialog dialog;
        dialog.show();
        auto *confirm = dialog.findChild<QPushButton *>("mQuitButtonSubmit");
        QTimer::singleShot(0, confirm, [confirm]() { QTest::mouseClick(confirm, Qt::LeftButton); });
        // Ends the loop only if the click did not.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, []() { QCoreApplication::exit(99); });
        guard.start(60000);
        const int code = QApplication::exec();
        guard.stop();
        QCOMPARE(code, 0);
        QCOMPARE(dialog.result(), 0);
    }

    void cancelEndsWithZeroAndShowsAgainUnchanged()
    {
        QuitDialog dialog;
        dialog.setResult(7);
        dialog.show();
        const QImage before = dialog.grab().toImage();
        const QRect geometry = dialog.geometry();
        auto *cancel = dialog.findChild<QPushButton *>("mQuitButtonCancel");
        QTimer::singleShot(0, cancel, [cancel]() { QTest::mouseClick(cancel, Qt::LeftButton); });
        QCOMPARE(dialog.exec(), 0);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 0);

        dialog.show();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.geometry(), geometry);
        QCOMPARE(dialog.grab().toImage(), before);
    }
};

VELMORA_TEST(tst_QuitDialog)
#include "tst_QuitDialog.moc"
