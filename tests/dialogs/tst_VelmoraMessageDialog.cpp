#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/VelmoraMessageDialog.h"
#include "platform/WinUtils.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

// The product message: each text shows the popup until 1500 ms after the
// last one, at the bottom right, without taking the focus.
class tst_VelmoraMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Texts are handed over one after another, each once the hide timer has
    // run past half its time; the popup then stays a full interval after the
    // last text and shows that text.
    void restart_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("one text") << QStringList{"电量：80%"};
        QTest::newRow("a second text restarts the time") << QStringList{"电量：80%", "电量：79%"};
        QTest::newRow("an empty text shows the empty label") << QStringList{""};
    }

    void restart()
    {
        QFETCH(QStringList, texts);
        VelmoraMessageDialog dialog;
        auto *timer = dialog.findChild<QTimer *>("hideTimer");
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1500);
        QVERIFY(timer->isSingleShot());
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0) {
                QTRY_VERIFY_WITH_TIMEOUT(timer->remainingTime() < 750, 5000);
                QVERIFY(dialog.isVisible());
            }
            dialog.setMessageText(texts.at(i));
            QVERIFY(dialog.isVisible());
            QVERIFY(timer->remainingTime() > 750);
        }
        QCOMPARE(dialog.findChild<QLabel *>("label")->text(), texts.last());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 10000);
    }

    void form()
    {
        VelmoraMessageDialog dialog;
        const QRect area = WinUtils::getInstance()->getScreen();
        QCOMPARE(dialog.geometry(), QRect(area.width() - 288, area.height() - 90, 288, 90));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        dialog.setMessageText(QStringLiteral("电量：85%  充电中"));
        QCOMPARE(dialog.findChild<QLabel *>("label")->geometry(), QRect(0, 0, 288, 90));
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("message-0")));
    }
};

VELMORA_TEST(tst_VelmoraMessageDialog)
#include "tst_VelmoraMessageDialog.moc"
