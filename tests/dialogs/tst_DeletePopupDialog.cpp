/*
 * Tests the delete confirmation dialog: each way of answering it, the value isExec returns, and
 * the "deletePopup:" log lines that answer produces. It also checks the dialog's fixed size and
 * button layout. init creates the debug and log helpers for every test, and cleanup drops them.
 */
#include "VelmoraTest.h"
#include "DebugLinesOn.h"
#include "LogCapture.h"
#include "Screenshots.h"

#include "dialogs/DeletePopupDialog.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

// The delete question: each way of answering it, its result and its log line.
class tst_DeletePopupDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<DebugLinesOn> mDebugOn;
    std::unique_ptr<LogCapture> mLog;

private slots:
    void init()
    {
        mDebugOn = std::make_unique<DebugLinesOn>();
        mLog = std::make_unique<LogCapture>();
    }
    void cleanup()
    {
        mLog.reset();
        // Released in the reverse order of creation in init.
        mDebugOn.reset();
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("confirm") << "mButtonSubmit" << 1 << QStringList{"deletePopup:submit"};
        QTest::newRow("cancel") << "mButtonCancel" << 0 << QStringList{"deletePopup:cancel"};
        // QDialog's own key handling: no presenter, no line.
        QTest::newRow("escape") << "escape" << 0 << QStringList{};
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QStringList, lines);

        DeletePopupDialog dialog;
        // Asked twice, as the main window does for two deletions.
        for (int round = 0; round < 2; ++round) {
            // Queued before isExec starts, so the click or key press runs inside the dialog's own
            // event loop once it is visible.
            QTimer::singleShot(0, &dialog, [&] {
                QVERIFY(dialog.isVisible());
                if (answer == "escape")
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                else
                    QTest::mouseClick(dialog.findChild<QPushButton *>(answer), Qt::LeftButton);
            });
            // 1 for submit, 0 for cancel or Escape; the dialog must be hidden again before the
            // second round.
            QCOMPARE(dialog.isExec(), result);
            QVERIFY(dialog.isHidden());
        }
        // Two rounds double the expected lines; confirm expects two "deletePopup:submit" entries,
        // and Escape expects none.
        QCOMPARE(mLog->lines().filter(QRegularExpression("^deletePopup:")), lines + lines);
    }

    void form()
    {
        DeletePopupDialog dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(dialog.size(), QSize(372, 240));
        QCOMPARE(dialog.findChild<QPushButton *>("mButtonSubmit")->geometry(), QRect(56, 150, 87, 38));
        QCOMPARE(dialog.findChild<QPushButton *>("mButtonCancel")->geometry(), QRect(230, 150, 87, 38));
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("delete-0")));
    }
};

VELMORA_TEST(tst_DeletePopupDialog)
#include "tst_DeletePopupDialog.moc"
