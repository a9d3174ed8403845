#include "VelmoraTest.h"

#include "popups/PopupControls.h"
#include "popups/ProgressBar.h"
#include "popups/TextEdit.h"
#include "popups/WidgetAnimation.h"
#include "popups/label.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

// The text box and label widgets of the voice windows, the stepped level
// meter, the geometry animation that every voice window shares and the
// popups' page switch behind a hidden page area.
class tst_PopupWidgets : public QObject
{
    Q_OBJECT

private:
    // What a meter label shows: "hidden" or the level its picture rule applied.
    static QString shown(QLabel *view)
    {
        return view->isHidden() ? QStringLiteral("hidden") : view->property("level").toString();
    }

    static MeterPicture recordingPicture(QStringList *steps)
    {
        return [steps](QLabel *view, int level) {
            view->setProperty("level", level);
            *steps << QString::number(level);
            return true;
        };
    }

private slots:
    void textEditKeys_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("signalName");
        QTest::newRow("Return, read-only") << true << int(Qt::Key_Return) << "enter";
        QTest::newRow("Enter, read-only") << true << int(Qt::Key_Enter) << "enter";
        QTest::newRow("Space, read-only") << true << int(Qt::Key_Space) << "space";
        QTest::newRow("Return, editable") << false << int(Qt::Key_Return) << "finish";
        QTest::newRow("Enter, editable") << false << int(Qt::Key_Enter) << "finish";
        QTest::newRow("Space, editable") << false << int(Qt::Key_Space) << "space";
        QTest::newRow("letter, editable") << false << int(Qt::Key_A) << "";
    }

    void textEditKeys()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, key);
        QFETCH(QString, signalName);
        TextEdit box;
        box.setReadOnly(readOnly);
        box.setPlainText("ab");
        box.moveCursor(QTextCursor::End);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy finish(&box, &TextEdit::signalEditFinish);
        QSignalSpy space(&box, &TextEdit::signalEditSpaceKey);
        QSignalSpy enter(&box, &TextEdit::signalEditEnterKey);

        QTest::keyClick(&box, Qt::Key(key), Qt::NoModifier);
        QTest::keyClick(&box, Qt::Key(key), Qt::NoModifier);

        QCOMPARE(finish.count(), signalName == "finish" ? 2 : 0);
        QCOMPARE(space.count(), signalName == "space" ? 2 : 0);
        QCOMPARE(enter.count(), signalName == "enter" ? 2 : 0);
        // No line break and no space ever reaches the text.
        QCOMPARE(box.toPlainText(), key == Qt::Key_A ? QString("abaa") : QString("ab"));
    }

    void textEditMouseRelease_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("reports");
        QTest::newRow("left") << int(Qt::LeftButton) << 1;
        QTest::newRow("right") << int(Qt::RightButton) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
    }

    void textEditMouseRelease()
    {
        QFETCH(int, button);
        QFETCH(int, reports);
        TextEdit box;
        box.setPlainText("abc def");
        box.resize(200, 60);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy released(&box, &TextEdit::signalEditMouseButtonRelease);
        QTest::mouseRelease(box.viewport(), Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(released.count(), reports);
    }

    void labelPointer()
    {
        label text;
        text.resize(60, 30);
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        QSignalSpy press(&text, &label::signalsMousePress);
        QSignalSpy release(&text, &label::signalsMouseRelease);
        QSignalSpy enter(&text, &label::signalsMouseEnter);
        QSignalSpy leave(&text, &label::signalsMouseLeave);

        QTest::mousePress(&text, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(press.count(), 0);
        QTest::mouseRelease(&text, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(release.count(), 1);
        QTest::mousePress(&text, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(press.count(), 1);
        QTest::mouseRelease(&text, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(release.count(), 2);

        QEvent enterEvent(QEvent::Enter);
        QEvent leaveEvent(QEvent::Leave);
        QCoreApplication::sendEvent(&text, &enterEvent);
        QCoreApplication::sendEvent(&text, &leaveEvent);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(leave.count(), 1);
    }

    void labelPressStaysWithTheLabel()
    {
        // A press on the label must not reach the window under it (it would start a drag).
        QWidget window;
        window.resize(100, 60);
        auto *text = new label(&window);
        text->setGeometry(10, 10, 60, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text, &press);
        QVERIFY(press.isAccepted());
    }

    void meterSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("end");
        QTest::newRow("0 to 12") << 0 << 12
                                 << QStringList{"4", "5", "6", "7", "8", "9", "10", "11", "12"} << "12";
        QTest::newRow("12 to 0") << 12 << 0 << QStringList{"11", "10", "9", "8", "7", "6", "5", "4"} << "hidden";
        QTest::newRow("2 to 5") << 2 << 5 << QStringList{"4", "5"} << "5";
        QTest::newRow("5 to 3") << 5 << 3 << QStringList{"4"} << "hidden";
        QTest::newRow("same level") << 7 << 7 << QStringList{} << "7";
    }

    void meterSteps()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, pictures);
        QFETCH(QString, end);
        QLabel view;
        view.setProperty("level", from);
        view.setVisible(true);
        ProgressBar bar{&view, from};
        QStringList steps;
        changeVolume(&bar, to, recordingPicture(&steps));
        QCOMPARE(steps, pictures);
        QCOMPARE(bar.level, to);
        QCOMPARE(shown(&view), end);
    }

    void meterPictureRuleMayLeaveTheLabel()
    {
        QLabel view;
        view.hide();
        ProgressBar bar{&view, 0};
        changeVolume(&bar, 9, [](QLabel *, int) { return false; });
        QCOMPARE(bar.level, 9);
        QVERIFY(view.isHidden()); // a rule that does not apply shows nothing
    }

    void meterStepWaits_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("wait");
        const int waits[] = {0, 39, 19, 12, 9, 7, 5, 4, 4, 3, 3, 2, 2};
        for (int change = 0; change <= 12; ++change)
            QTest::addRow("%d", change) << change << waits[change];
        QTest::newRow("downwards") << -3 << 12;
    }

    void meterStepWaits()
    {
        QFETCH(int, change);
        QFETCH(int, wait);
        QCOMPARE(meterStepWaitMs(change), wait);
    }

    void meterNewestLevelWins()
    {
        // A tick that arrives while a stepping runs starts another stepping;
        // the first must not resume towards its older level afterwards.
        QLabel view;
        ProgressBar bar{&view, 0};
        QStringList steps;
        const MeterPicture picture = recordingPicture(&steps);
        QTimer::singleShot(0, [&] { changeVolume(&bar, 6, picture); });
        changeVolume(&bar, 12, picture);
        QCOMPARE(bar.level, 6);
        QCOMPARE(shown(&view), QString("6"));
    }

    void micStyleSheets()
    {
        QCOMPARE(micLevelStyleSheet(MicColour::White, 7),
                 QString("QLabel{image: url(:/res/14voice_search/voice_search_btn_mic_white/"
                         "voice_search_btn_mic_white7.svg);}"));
        QCOMPARE(micLevelStyleSheet(MicColour::Blue, 12),
                 QString("QLabel{image: url(:/res/14voice_search/voice_search_btn_mic_blue/"
                         "voice_search_btn_mic_blue12.svg);}"));
        for (int level = 0; level <= 12; ++level) {
            for (const char *colour : {"white", "blue"}) {
                const QString file = QString(":/res/14voice_search/voice_search_btn_mic_%1/voice_search_btn_mic_%1%2.svg")
                                         .arg(colour).arg(level);
                QVERIFY2(QFile::exists(file), qPrintable(file));
            }
        }
    }

    void animationMovesEveryWidget_data()
    {
        QTest::addColumn<int>("duration");
        QTest::newRow("animated") << 120;
        QTest::newRow("no duration") << 0;
    }

    void animationMovesEveryWidget()
    {
        QFETCH(int, duration);
        QWidget window;
        auto *a = new QWidget(&window);
        auto *b = new QWidget(&window);
        a->setGeometry(0, 0, 10, 10);
        b->setGeometry(0, 20, 10, 10);
        animation({{a, QRect(5, 5, 30, 40)}, {b, QRect(0, 60, 10, 10)}}, duration);
        QTRY_COMPARE(a->geometry(), QRect(5, 5, 30, 40));
        QTRY_COMPARE(b->geometry(), QRect(0, 60, 10, 10));
    }

    void animationKeepsAGivenGroup()
    {
        QWidget window;
        auto *a = new QWidget(&window);
        QPointer<QParallelAnimationGroup> group = new QParallelAnimationGroup(&window);
        animation({{a, QRect(1, 2, 3, 4)}}, 10, group);
        QTRY_COMPARE(a->geometry(), QRect(1, 2, 3, 4));
        QTRY_COMPARE(group->state(), QAbstractAnimation::Stopped);
        QVERIFY(group);
        QCOMPARE(group->animationCount(), 1);
    }

    // The page area is hidden for its pause while the event loop goes on:
    // nothing runs inside the switch, and a switch within the pause of
    // another keeps the area hidden for a whole pause of its own.
    void pageSwitchRunsNoEventsInside()
    {
        QStackedWidget stack;
        for (int i = 0; i < 3; ++i)
            stack.addWidget(new QWidget);
        stack.show();
        bool ran = false;
        QTimer::singleShot(0, &stack, [&ran] { ran = true; });
        PopupControls::switchPageBehindHiddenStack(&stack, 1);
        QVERIFY(!ran);
        QVERIFY(stack.isHidden());
        QCOMPARE(stack.currentIndex(), 1);
        QTRY_VERIFY(ran);
        PopupControls::switchPageBehindHiddenStack(&stack, 2);
        auto *pause = stack.findChild<QTimer *>("pageSwitchPause");
        QVERIFY(pause && pause->isActive());
        QVERIFY(stack.isHidden());
        QTRY_VERIFY(stack.isVisible());
        QCOMPARE(stack.currentIndex(), 2);
    }
};

VELMORA_TEST(tst_PopupWidgets)
#include "tst_PopupWidgets.moc"
