#include "VelmoraTest.h"

#include "dialogs/WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

// A drag follows the pointer's global displacement step by step; the release
// makes one last step; moves without a press do nothing.
class tst_WindowDragger : public QObject
{
    Q_OBJECT

private:
    static QMouseEvent event(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton)
    {
        return QMouseEvent(type, QPointF(1, 1), QPointF(global), QPointF(global), button,
                           button == Qt::NoButton ? Qt::MouseButtons() : Qt::MouseButtons(button),
                           Qt::NoModifier);
    }

private slots:
    void drag_data()
    {
        QTest::addColumn<int>("buttonValue");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }

    void drag()
    {
        QFETCH(int, buttonValue);
        const auto button = Qt::MouseButton(buttonValue);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setGeometry(200, 300, 100, 50);
        WindowDragger dragger;

        const QMouseEvent stray = event(QEvent::MouseMove, {500, 500});
        dragger.move(&window, &stray);
        QCOMPARE(window.pos(), QPoint(200, 300));

        const QMouseEvent press = event(QEvent::MouseButtonPress, {210, 310}, button);
        dragger.press(&press);
        QVERIFY(dragger.isDragging());
        const QMouseEvent move1 = event(QEvent::MouseMove, {240, 300});
        dragger.move(&window, &move1);
        QCOMPARE(window.pos(), QPoint(230, 290));
        const QMouseEvent move2 = event(QEvent::MouseMove, {245, 320});
        dragger.move(&window, &move2);
        QCOMPARE(window.pos(), QPoint(235, 310));
        const QMouseEvent release = event(QEvent::MouseButtonRelease, {250, 320}, button);
        dragger.release(&window, &release);
        QCOMPARE(window.pos(), QPoint(240, 310));
        QVERIFY(!dragger.isDragging());

        dragger.release(&window, &release);
        dragger.move(&window, &move1);
        QCOMPARE(window.pos(), QPoint(240, 310));
    }
};

VELMORA_TEST(tst_WindowDragger)
#include "tst_WindowDragger.moc"
