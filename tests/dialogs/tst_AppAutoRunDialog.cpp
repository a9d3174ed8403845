#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/AppAutoRunDialog.h"
#include "platform/AppAutoRunUtils.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The start-at-login prompt: what a submit does with the box, and its form.
class tst_AppAutoRunDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(AppAutoRunUtils::getInstance()->setAppAutoRun(false)); }
    void cleanupTestCase() { AppAutoRunUtils::getInstance()->setAppAutoRun(false); }

    void submit_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("autoRun");
        QTest::newRow("checked, submitted") << true << "click" << 1 << true;
        QTest::newRow("unchecked, submitted") << false << "click" << 0 << false;
        QTest::newRow("checked, submitted by the update dialog's call") << true << "call" << 1 << true;
        QTest::newRow("checked, escape") << true << "escape" << 0 << false;
    }

    void submit()
    {
        QFETCH(bool, checked);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, autoRun);

        AppAutoRunDialog prompt;
        prompt.setCheckAppAutoRun(checked);
        QSignalSpy finished(&prompt, &QDialog::finished);
        prompt.open();
        if (how == "click")
            QTest::mouseClick(prompt.findChild<QPushButton *>("mSetupButtonSubmit"), Qt::LeftButton);
        else if (how == "call")
            prompt.onClickButtonSubmit();
        else
            QTest::keyClick(&prompt, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QVERIFY(prompt.isHidden());
        QCOMPARE(AppAutoRunUtils::getInstance()->isAppAutoRun(), autoRun);
    }

    void form()
    {
        AppAutoRunDialog prompt;
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(prompt.windowFlags().testFlag(Qt::FramelessWindowHint));
        auto *box = prompt.findChild<QCheckBox *>("mSetupCheckAutoRun");
        QVERIFY(box->isChecked());
        prompt.forceFinishView();
        QVERIFY(!box->isChecked());
        prompt.setCheckAppAutoRun(true);
        prompt.show();
        QCOMPARE(prompt.size(), QSize(372, 240));
        QCOMPARE(box->geometry(), QRect(124, 120, 30, 30));
        QCOMPARE(prompt.findChild<QPushButton *>("mSetupButtonSubmit")->geometry(), QRect(130, 170, 84, 30));
        QVERIFY(velmora_test::saveScreenshot(&prompt, QStringLiteral("appautorun-0")));
    }
};

VELMORA_TEST(tst_AppAutoRunDialog)
#include "tst_AppAutoRunDialog.moc"
