#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/BLEConnectedDialog.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

// The connected badge: its form, that it hides itself after the last showHint,
// and its picture.
class tst_BLEConnectedDialog : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        BLEConnectedDialog *hint = BLEConnectedDialog::getInstance(nullptr);
        QVERIFY(hint->isHidden());
        QCOMPARE(hint->size(), QSize(312, 300));
        QCOMPARE(hint->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(hint->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(hint->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(hint->testAttribute(Qt::WA_TranslucentBackground));
        auto *label = hint->findChild<QLabel *>("label");
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(0, 0, 312, 300));
        QVERIFY(label->styleSheet().contains(":/res/ble_connection_guidance/ble_btn_device_attachment.svg"));
        QCOMPARE(hint->findChild<QTimer *>("mHideTimer")->interval(), BLEConnectedDialog::kHideMs);
    }

    void aSecondHintRestartsTheWait()
    {
        BLEConnectedDialog *hint = BLEConnectedDialog::getInstance(nullptr);
        QTimer *timer = hint->findChild<QTimer *>("mHideTimer");
        timer->setInterval(300);
        hint->showHint();
        QVERIFY(hint->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(timer->remainingTime() < 150, 10000);
        hint->showHint();
        // Restarted: the full wait lies ahead again, so the first call's end passes unseen.
        QVERIFY(timer->remainingTime() > 150);
        QVERIFY(hint->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(hint->isHidden(), 10000);
        timer->setInterval(BLEConnectedDialog::kHideMs);
    }

    void screenshot()
    {
        BLEConnectedDialog *hint = BLEConnectedDialog::getInstance(nullptr);
        hint->showHint();
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        QVERIFY(velmora_test::saveScreenshot(hint, "BLEConnectedDialog-hint"));
        hint->hide();
    }
};

VELMORA_TEST(tst_BLEConnectedDialog)
#include "tst_BLEConnectedDialog.moc"
