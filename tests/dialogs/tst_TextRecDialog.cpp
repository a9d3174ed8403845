#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "Screenshots.h"
#include "dialogs/TextRecDialog.h"
#include "platform/CursorSource.h"
#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

// The text box at the pointer: when it hides (ticks of its 100 ms timer), and
// what its menu sends to the focused application.
class tst_TextRecDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<InputBackend> mPrevious;
    RecordingInputBackend *mRecorder = nullptr;

    static void send(QWidget *widget, QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(widget, &event);
    }

private slots:
    void init()
    {
        auto recorder = std::make_unique<RecordingInputBackend>();
        mRecorder = recorder.get();
        mPrevious = WinUtils::getInstance()->setInputBackend(std::move(recorder));
        CursorSource::setForTest([] { return QPoint(120, 140); });
    }

    void cleanup()
    {
        WinUtils::getInstance()->setInputBackend(std::move(mPrevious));
        CursorSource::setForTest(nullptr);
    }

    void layout()
    {
        TextRecDialog dialog;
        QVERIFY(!dialog.isVisible());
        dialog.setText(QStringLiteral("今天下午三点开会，请准时参加。"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.size(), QSize(520, 91));
        QCOMPARE(dialog.pos(), QPoint(120, 140));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.focusPolicy(), Qt::NoFocus);
        auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
        QCOMPARE(browser->geometry(), QRect(5, 5, 510, 81));
        QVERIFY(browser->isReadOnly());
        QCOMPARE(browser->toPlainText(), QStringLiteral("今天下午三点开会，请准时参加。"));
        QVERIFY(velmora_test::saveScreenshot(&dialog, "textrec-main"));
    }

    // Events at a tick happen right after that tick; "text@0" is the first text.
    void hidesAfterItsTicks_data()
    {
        QTest::addColumn<QString>("timeline");
        QTest::addColumn<int>("hiddenAtTick");
        QTest::newRow("untouched") << "text@0" << 30;
        QTest::newRow("two texts 2 s apart") << "text@0 text@20" << 30;
        QTest::newRow("enter at 25, leave at 40") << "text@0 enter@25 leave@40" << 50;
        QTest::newRow("enter before 20") << "text@0 enter@12 leave@40" << 50;
        QTest::newRow("enter and leave early") << "text@0 enter@5 leave@10" << 30;
        QTest::newRow("again after hiding") << "text@0 text@35" << 65;
    }

    void hidesAfterItsTicks()
    {
        QFETCH(QString, timeline);
        QFETCH(int, hiddenAtTick);
        TextRecDialog dialog;
        dialog.setHideTickInterval(3600 * 1000); // ticked by hand
        QList<QPair<int, QString>> events;
        for (const QString &item : timeline.split(' ')) {
            const QStringList parts = item.split('@');
            events.append({parts.at(1).toInt(), parts.at(0)});
        }
        int hiddenAt = -1;
        for (int tick = 0; tick <= hiddenAtTick + 15; ++tick) {
            if (tick > 0 && dialog.isCounting())
                dialog.onHide();
            if (hiddenAt < 0 && tick > 0 && !dialog.isVisible())
                hiddenAt = tick;
            for (const auto &event : qAsConst(events)) {
                if (event.first != tick)
                    continue;
                if (event.second == "text") {
                    dialog.setText(QStringLiteral("文字 %1").arg(tick));
                    hiddenAt = -1;
                } else {
                    send(&dialog, event.second == "enter" ? QEvent::Enter : QEvent::Leave);
                }
            }
        }
        QCOMPARE(hiddenAt, hiddenAtTick);
        QVERIFY(!dialog.isCounting());
    }

    // The real timer drives the same count.
    void hidesOnItsTimer()
    {
        TextRecDialog dialog;
        dialog.setHideTickInterval(5);
        dialog.setText(QStringLiteral("文字"));
        QVERIFY(dialog.isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
        QVERIFY(!dialog.isCounting());
    }

    void menuSendsShortcuts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("select all and copy") << QStringLiteral("全选并复制")
                                             << QList<int>{WinUtils::KeyA, WinUtils::KeyC};
        QTest::newRow("select all") << QStringLiteral("全选") << QList<int>{WinUtils::KeyA};
        QTest::newRow("copy") << QStringLiteral("复制") << QList<int>{WinUtils::KeyC};
    }

    void menuSendsShortcuts()
    {
        QFETCH(QString, entry);
        QFETCH(QList<int>, keys);
        TextRecDialog dialog;
        dialog.setHideTickInterval(3600 * 1000);
        dialog.setText(QStringLiteral("文字"));
        auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");

        QStringList entries;
        QPoint menuAt;
        QTimer::singleShot(0, &dialog, [&]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuAt = menu->pos();
            for (QAction *action : menu->actions())
                entries << action->text();
            for (QAction *action : menu->actions()) {
                if (action->text() == entry) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            }
        });
        // A right click over the text opens the dialog's own menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), browser->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(browser->viewport(), &event);

        QCOMPARE(entries, (QStringList{QStringLiteral("全选并复制"), QStringLiteral("全选"), QStringLiteral("复制")}));
        QCOMPARE(menuAt, QPoint(120, 140));
        QCOMPARE(mRecorder->operations().size(), keys.size());
        QCOMPARE(mRecorder->events().size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(mRecorder->operations().at(i), QStringLiteral("shortcut"));
            const InputKeyEvent &key = mRecorder->events().at(i);
            QCOMPARE(int(key.keyCode), keys.at(i));
            QCOMPARE(key.flags, InputKeyEvent::CommandFlag);
            QVERIFY(key.keyDown);
        }
    }

    void cutSendsCommandX()
    {
        TextRecDialog dialog;
        dialog.onCutContent();
        QCOMPARE(mRecorder->operations(), QStringList{QStringLiteral("shortcut")});
        QCOMPARE(int(mRecorder->events().first().keyCode), int(WinUtils::KeyX));
    }
};

VELMORA_TEST(tst_TextRecDialog)
#include "tst_TextRecDialog.moc"
