/*
 * Drives the popup widgets with Qt Test. Key and mouse events go into TextEdit and label, and
 * QSignalSpy checks the signals they fire. ProgressBar records are moved toward a level by
 * changeVolume. Stepping is watched through two marks on the label: its "level" property, which
 * the picture rule writes, and a child QTimer named "meterStep" that is active while steps remain.
 * Where a test seeds the label's level and visibility, it matches the record's starting level,
 * because levels below 4 leave the label hidden and levels from 4 up are handed to the picture
 * rule. The animation and page switch tests wait with QTRY_* because both finish on the event
 * loop.
 */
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

#include <memory>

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
        // meterSteps and meterNewestLevelWins seed "level" with the starting level, so a label
        // that no step touched still reports where it began.
        return view->isHidden() ? QStringLiteral("hidden") : view->property("level").toString();
    }

    // Whether the meter of this label has steps still to take.
    static bool stepping(QLabel *view)
    {
        // Looked up by object name on each call. A null result means the timer is gone, as it is
        // once its record is destroyed in meterStepsEndWithTheirRecord.
        const auto *timer = view->findChild<QTimer *>("meterStep");
        return timer && timer->isActive();
    }

    // A picture rule that applies to every level. It writes the level into the label's "level"
    // property, appends it to steps in the order taken and returns true so the label shows. The
    // rows' expected lists start at "4" because lower levels never reach the rule.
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
        // Each row names the one signal that both presses must fire; an empty name expects none of
        // the three.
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

        // Two presses check that the signal fires on every press, not just the first. With Key_A
        // both letters land after the end cursor, giving "abaa".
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
        // Sent to the viewport, where a QTextEdit receives its mouse events; only the left
        // button's release is reported.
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

        // A right press emits no press signal, yet its release still counts, so after both buttons
        // release stands at 2 while press stands at 1.
        QTest::mousePress(&text, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(press.count(), 0);
        QTest::mouseRelease(&text, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(release.count(), 1);
        QTest::mousePress(&text, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(press.count(), 1);
        QTest::mouseRelease(&text, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(release.count(), 2);

        // Enter and Leave are sent straight to the label, since no real pointer moves over it in
        // the test.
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
        // An accepted event is not passed on to the parent window; this is what keeps the press
        // away from the window below.
        QVERIFY(press.isAccepted());
    }

    void meterSteps_data()
    {
        // Levels below 4 hide the label without calling the picture rule. "2 to 5" steps through 3
        // unseen and pictures only 4 and 5; "5 to 3" pictures 4, then hides at 3. Equal levels
        // take no step and leave the seeded "7".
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
        // The record starts at the label's own level. changeVolume moves bar.level one step at a
        // time, so QTRY waits on the record rather than on the label.
        ProgressBar bar{&view, from};
        QStringList steps;
        changeVolume(&bar, to, recordingPicture(&steps));
        QTRY_COMPARE(bar.level, to);
        QCOMPARE(steps, pictures);
        QCOMPARE(shown(&view), end);
        QVERIFY(!stepping(&view)); // nothing runs once the level is reached
    }

    void meterPictureRuleMayLeaveTheLabel()
    {
        QLabel view;
        view.hide();
        ProgressBar bar{&view, 0};
        // A rule that returns false leaves the label as it was: hidden here, although the record
        // still reaches 9.
        changeVolume(&bar, 9, [](QLabel *, int) { return false; });
        QTRY_COMPARE(bar.level, 9);
        QVERIFY(view.isHidden()); // a rule that does not apply shows nothing
    }

    void meterStepWaits_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("wait");
        // The wait in ms between steps for each upward change of 0 to 12 levels. It shrinks as the
        // change grows: 1 level waits 39 ms, 12 levels wait 2 ms.
        const int waits[] = {0, 39, 19, 12, 9, 7, 5, 4, 4, 3, 3, 2, 2};
        for (int change = 0; change <= 12; ++change)
            QTest::addRow("%d", change) << change << waits[change];
        // A downward change of 3 waits 12 ms, the same as waits[3] for an upward change of 3.
        QTest::newRow("downwards") << -3 << 12;
    }

    void meterStepWaits()
    {
        QFETCH(int, change);
        QFETCH(int, wait);
        QCOMPARE(meterStepWaitMs(change), wait);
    }

    // The call takes one step and leaves the others to the event loop: an
    // event posted before it is not delivered inside it. A change too large
    // to wait between its steps is taken whole.
    void meterRunsNoEventsInside_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("afterCall");
        // afterCall is the record's level when changeVolume returns. 0 to 12 has taken one step to
        // 1, 12 to 0 one step to 11, 0 to 45 the whole change, and an equal level none.
        QTest::newRow("up, stepped on the event loop") << 0 << 12 << 1;
        QTest::newRow("down, stepped on the event loop") << 12 << 0 << 11;
        QTest::newRow("too large to wait between the steps") << 0 << 45 << 45;
        QTest::newRow("same level") << 5 << 5 << 5;
    }

    void meterRunsNoEventsInside()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, afterCall);
        QLabel view;
        ProgressBar bar{&view, from};
        QStringList steps;
        bool ran = false;
        // A zero-delay timer posted before the call. If changeVolume spun the event loop while
        // stepping, ran would already be true at the next check.
        QTimer::singleShot(0, &view, [&ran] { ran = true; });
        changeVolume(&bar, to, recordingPicture(&steps));
        QVERIFY(!ran);
        QCOMPARE(bar.level, afterCall);
        // A timer stays active exactly when the call left levels still to take.
        QCOMPARE(stepping(&view), afterCall != to);
        QTRY_VERIFY(ran);
        QTRY_COMPARE(bar.level, to);
        QVERIFY(!stepping(&view));
    }

    // A change asked for while another steps replaces it: it steps from where
    // the record is, with the wait worked out from there.
    void meterNewestLevelWins_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("wait"); // between the second change's steps; -1: it ends in the call
        // 0 -> 1, then 1 -> 6: five levels, 7 ms (six from 0 would wait 5 ms).
        QTest::newRow("up, then a lower level") << 0 << 12 << 6 << QStringList{"4", "5", "6"} << "6" << 7;
        // 12 -> 11, then 11 -> 9: two levels, 19 ms (three from 12 would wait 12 ms).
        QTest::newRow("down, then a higher level") << 12 << 0 << 9 << QStringList{"11", "10", "9"} << "9" << 19;
        // The one level from 11 back to 12 is taken inside the second call, so no timer remains
        // and the only picture after "11" is "12".
        QTest::newRow("down, then up again") << 12 << 0 << 12 << QStringList{"11", "12"} << "12" << -1;
        // 0 to 1, then back to 0: both levels are under 4, so nothing is pictured and the label
        // stays hidden as it started.
        QTest::newRow("up, then back") << 0 << 12 << 0 << QStringList{} << "hidden" << -1;
        // The first call already moved the record to 1, so the second change has nothing to step
        // and the label stays hidden.
        QTest::newRow("up, then the level reached") << 0 << 12 << 1 << QStringList{} << "hidden" << -1;
    }

    void meterNewestLevelWins()
    {
        QFETCH(int, from);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QStringList, pictures);
        QFETCH(QString, end);
        QFETCH(int, wait);
        QLabel view;
        view.setProperty("level", from);
        // Visible only from level 4 up, the same state stepping would leave at that level.
        view.setVisible(from >= 4);
        ProgressBar bar{&view, from};
        QStringList steps;
        const MeterPicture picture = recordingPicture(&steps);
        changeVolume(&bar, first, picture);
        changeVolume(&bar, second, picture);
        if (wait >= 0) {
            QVERIFY(stepping(&view));
            // The interval is the second change's own wait, worked out from the level the first
            // change had reached.
            QCOMPARE(view.findChild<QTimer *>("meterStep")->interval(), wait);
        } else {
            QVERIFY(!stepping(&view));
        }
        QTRY_COMPARE(bar.level, second);
        QVERIFY(!stepping(&view)); // the first change does not resume
        QCOMPARE(steps, pictures);
        QCOMPARE(shown(&view), end);
    }

    // The window's widgets outlive its meter records: a stepping under way
    // ends with its record and leaves the label alone.
    void meterStepsEndWithTheirRecord()
    {
        QLabel view;
        QStringList steps;
        std::unique_ptr<ProgressBar> bar(new ProgressBar{&view, 0});
        changeVolume(bar.get(), 12, recordingPicture(&steps));
        QVERIFY(stepping(&view));
        // Destroying the record must take its child timer off the label at once. The 100 ms wait
        // then shows that no step fires afterwards. The label stays hidden because only level 1,
        // below 4, was reached.
        bar.reset();
        QVERIFY(!view.findChild<QTimer *>("meterStep"));
        QTest::qWait(100);
        QCOMPARE(steps, QStringList{});
        QVERIFY(view.isHidden());
    }

    void micStyleSheets()
    {
        // The style sheet names the SVG for the colour and level. The loop then checks that all 13
        // levels of both colours exist as resources, 26 files.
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
        // Each pair is a widget and its end geometry. QTRY lets both rows, including the
        // zero-duration one, reach the end on the event loop.
        animation({{a, QRect(5, 5, 30, 40)}, {b, QRect(0, 60, 10, 10)}}, duration);
        QTRY_COMPARE(a->geometry(), QRect(5, 5, 30, 40));
        QTRY_COMPARE(b->geometry(), QRect(0, 60, 10, 10));
    }

    void animationKeepsAGivenGroup()
    {
        QWidget window;
        auto *a = new QWidget(&window);
        // The group belongs to the window, and QPointer turns null if anything deletes it. So the
        // checks after it stops show that the animation leaves a caller's group alive, holding one
        // animation for its one widget.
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
        // The index changes inside the call while the stack is hidden. The zero-delay timer posted
        // before the call shows that no events ran meanwhile.
        PopupControls::switchPageBehindHiddenStack(&stack, 1);
        QVERIFY(!ran);
        QVERIFY(stack.isHidden());
        QCOMPARE(stack.currentIndex(), 1);
        QTRY_VERIFY(ran);
        PopupControls::switchPageBehindHiddenStack(&stack, 2);
        // The pause is a child QTimer named "pageSwitchPause" on the stack, active right after the
        // second call.
        auto *pause = stack.findChild<QTimer *>("pageSwitchPause");
        QVERIFY(pause && pause->isActive());
        QVERIFY(stack.isHidden());
        QTRY_VERIFY(stack.isVisible());
        QCOMPARE(stack.currentIndex(), 2);
    }
};

VELMORA_TEST(tst_PopupWidgets)
#include "tst_PopupWidgets.moc"
