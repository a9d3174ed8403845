#include "VelmoraTest.h"

#include "DebugLinesOn.h"
#include "LogCapture.h"

#include "app/Constants.h"
#include "mainwindow/ComboBox.h"
#include "mainwindow/LineEdit.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

int keyFor(const QString &name)
{
    static const QMap<QString, int> keys = {
        {"Ctrl", Qt::Key_Control}, {"Shift", Qt::Key_Shift}, {"Alt", Qt::Key_Alt},
        {"Meta", Qt::Key_Meta},    {"A", Qt::Key_A},         {"B", Qt::Key_B},
        {"F1", Qt::Key_F1},        {"Unnamed", Qt::Key_Launch0},
    };
    return keys.value(name, -1);
}

QString joinCodes(const QList<int> &codes)
{
    QStringList parts;
    for (int code : codes)
        parts << QString::number(code, 16);
    return parts.join(',');
}

} // namespace

// The shortcut field as key timelines: "p:X" presses, "r:X" releases, "w" lets
// the reset timer fire. Each row gives the text shown at the end and every
// reported combination (hex Qt codes, one report per "|").
class tst_LineEdit : public QObject
{
    Q_OBJECT

private slots:
    void capture_data()
    {
        QTest::addColumn<QString>("timeline");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reports");
        const QString ctrl = QString::number(Qt::Key_Control, 16);
        const QString a = QString::number(Qt::Key_A, 16);
        const QString b = QString::number(Qt::Key_B, 16);
        const QString option = "10000e1";
        QTest::newRow("control A") << "p:Ctrl p:A r:A r:Ctrl" << "Control+A" << ctrl + "," + a;
        QTest::newRow("released key leaves at next press")
            << "p:Ctrl p:A r:A p:B r:B r:Ctrl" << "Control+B" << ctrl + "," + b;
        QTest::newRow("auto-repeat") << "p:Ctrl p:A p:A p:A r:A r:Ctrl" << "Control+A" << ctrl + "," + a;
        QTest::newRow("unnamed alone") << "p:Unnamed r:Unnamed" << "" << QString::number(Qt::Key_Launch0, 16);
        QTest::newRow("unnamed after named") << "p:Ctrl p:Unnamed r:Unnamed r:Ctrl" << "Control+"
                                             << ctrl + "," + QString::number(Qt::Key_Launch0, 16);
        QTest::newRow("unnamed between named") << "p:Ctrl p:Unnamed p:A" << "Control++A" << "";
        QTest::newRow("release without press") << "r:B" << "" << "";
        QTest::newRow("two combinations") << "p:A r:A p:B r:B" << "B" << a + "|" + b;
        QTest::newRow("reset clears the text") << "p:Ctrl p:A r:A r:Ctrl w" << "" << ctrl + "," + a;
        QTest::newRow("reset while held, release reports nothing")
            << "p:Ctrl p:A w r:A r:Ctrl" << "" << "|";
        QTest::newRow("press after reset starts afresh") << "p:A w p:B" << "B" << "";
        QTest::newRow("alt recorded as option") << "p:Alt p:A r:A r:Alt" << "Option+A" << option + "," + a;
    }

    void capture()
    {
        QFETCH(QString, timeline);
        QFETCH(QString, text);
        QFETCH(QString, reports);

        LineEdit field;
        field.setShortcutMode(true);
        auto *timer = field.findChild<QTimer *>("resetTimer");
        QVERIFY(timer);
        timer->setInterval(50);
        QSignalSpy spy(&field, &LineEdit::signalShortcut);

        for (const QString &step : timeline.split(' ', Qt::SkipEmptyParts)) {
            if (step == "w") {
                QTRY_VERIFY(!timer->isActive());
                continue;
            }
            const int key = keyFor(step.mid(2));
            QVERIFY2(key != -1, qPrintable(step));
            if (step.startsWith("p:"))
                QTest::keyPress(&field, Qt::Key(key));
            else
                QTest::keyRelease(&field, Qt::Key(key));
        }
        QCOMPARE(field.text(), text);
        QStringList got;
        for (const QList<QVariant> &args : qAsConst(spy))
            got << joinCodes(args.at(0).value<QList<int>>());
        QCOMPARE(got.join('|'), reports);
    }

    // The keys of a shortcut are the user's: the log has their number only.
    void logCarriesTheNumberOfKeys()
    {
        LineEdit field;
        field.setShortcutMode(true);
        DebugLinesOn debugOn;
        LogCapture log;
        QTest::keyPress(&field, Qt::Key_Control);
        QTest::keyPress(&field, Qt::Key_Shift);
        QTest::keyPress(&field, Qt::Key_F1);
        QTest::keyRelease(&field, Qt::Key_F1);
        QTest::keyRelease(&field, Qt::Key_Shift);
        QTest::keyRelease(&field, Qt::Key_Control);
        QCOMPARE(field.text(), QString("Control+Shift+F1"));
        QCOMPARE(log.lines(), (QStringList{"shortcut field: 1 keys", "shortcut field: 2 keys",
                                           "shortcut field: 3 keys", "shortcut recorded: 3 keys"}));
    }

    // The stored shortcut of Alt+A reads "58#,#0": Option's code, then A's.
    void altCombinationStoresOptionCode()
    {
        QCOMPARE(macKeyCodeForQtKey(LineEdit::recordedKey(Qt::Key_Alt)), 58);
        QCOMPARE(macKeyCodeForQtKey(LineEdit::recordedKey(Qt::Key_A)), 0);
    }

    void normalModeTypes()
    {
        LineEdit field;
        QSignalSpy spy(&field, &LineEdit::signalShortcut);
        QTest::keyClicks(&field, "ab");
        QCOMPARE(field.text(), QString("ab"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!field.testAttribute(Qt::WA_InputMethodEnabled));
    }

    void comboBoxTracksItsList()
    {
        ComboBox box;
        box.addItems({"a", "b"});
        QVERIFY(!box.isShowPopup());
        box.show();
        box.showPopup();
        QVERIFY(box.isShowPopup());
        box.hidePopup();
        QVERIFY(!box.isShowPopup());
    }
};

VELMORA_TEST(tst_LineEdit)
#include "tst_LineEdit.moc"
