#include "VelmoraTest.h"

#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <optional>

// What a window records of its place after the window system moves it while
// it shows, with the test answering for the X server: the corner recorded
// while the window stands where it was put is taken back; a move the window
// system really made stands, and so does every move of the program's own.
class tst_WindowPlaceKeeper : public QObject
{
    Q_OBJECT

private:
    // Counts the moves the window system hands a window; may hide the window
    // on the first, before anything else the move sets off.
    class SystemMoves : public QObject
    {
    public:
        int count = 0;
        bool hideOnMove = false;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Move && event->spontaneous()) {
                ++count;
                if (hideOnMove)
                    QMetaObject::invokeMethod(static_cast<QWidget *>(watched), &QWidget::hide, Qt::QueuedConnection);
            }
            return false;
        }
    };

    // Where the test's X server has the window: its own answer, or none.
    std::optional<QPoint> mXServer;

    // A window at (300,200) as shown, with its keeper.
    static void showWindow(QWidget *window)
    {
        new WindowPlaceKeeper(window);
        window->setGeometry(300, 200, 120, 60);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Moves the window as the window system does: Qt records the new place
    // from the platform and hands the window a spontaneous move event.
    static void moveBySystem(QWidget *window, const QPoint &to)
    {
        SystemMoves moves;
        window->installEventFilter(&moves); // before the keeper's: filters run newest first
        window->windowHandle()->setPosition(to);
        QTRY_COMPARE(moves.count, 1);
        window->removeEventFilter(&moves);
    }

    // Long enough for a check the keeper would make.
    static void settle() { QTest::qWait(50); }

private slots:
    void init()
    {
        mXServer.reset();
        WinUtils::getInstance()->setWindowPlaceForTest([this](quintptr) { return mXServer; });
    }

    void cleanup() { WinUtils::getInstance()->setWindowPlaceForTest(nullptr); }

    void placeAfterAMoveByTheWindowSystem_data()
    {
        QTest::addColumn<QPoint>("recorded");     // where the window system's move takes Qt's record
        QTest::addColumn<bool>("answers");        // whether the X server tells
        QTest::addColumn<QPoint>("xServer");      // where the X server has the window
        QTest::addColumn<QPoint>("expected");     // Qt's record afterwards
        const QPoint put(300, 200);
        QTest::newRow("the corner, standing where put") << QPoint(0, 0) << true << put << put;
        QTest::newRow("moved by the window manager") << QPoint(500, 400) << true << QPoint(500, 400)
                                                     << QPoint(500, 400);
        QTest::newRow("moved on again since") << QPoint(500, 400) << true << QPoint(520, 410) << QPoint(500, 400);
        QTest::newRow("no X server to ask") << QPoint(0, 0) << false << QPoint() << QPoint(0, 0);
    }

    void placeAfterAMoveByTheWindowSystem()
    {
        QFETCH(QPoint, recorded);
        QFETCH(bool, answers);
        QFETCH(QPoint, xServer);
        QFETCH(QPoint, expected);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);

        if (answers)
            mXServer = xServer;
        moveBySystem(&window, recorded);
        QTRY_COMPARE(window.pos(), expected);
        settle();
        QCOMPARE(window.pos(), expected);
    }

    // The place to keep is the program's latest: a drag or a move while the
    // window shows, or one made while it was hidden.
    void keepsTheProgramsLatestPlace_data()
    {
        QTest::addColumn<bool>("hiddenBetween");
        QTest::newRow("moved while shown") << false;
        QTest::newRow("moved while hidden") << true;
    }

    void keepsTheProgramsLatestPlace()
    {
        QFETCH(bool, hiddenBetween);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);
        if (hiddenBetween)
            window.hide();
        window.move(340, 260);
        if (hiddenBetween) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }

        // The X server still has the old place: the move is on its way.
        mXServer = QPoint(300, 200);
        moveBySystem(&window, QPoint(0, 0));
        settle();
        QCOMPARE(window.pos(), QPoint(0, 0));

        mXServer = QPoint(340, 260);
        moveBySystem(&window, QPoint(0, 1));
        QTRY_COMPARE(window.pos(), QPoint(340, 260));
    }

    // Hidden before the check, the window owes it to its next showing, where
    // its record is still the corner.
    void hiddenBeforeTheCheck()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);
        mXServer = QPoint(300, 200);
        SystemMoves moves;
        moves.hideOnMove = true;
        window.installEventFilter(&moves);
        window.windowHandle()->setPosition(QPoint(0, 0));
        QTRY_VERIFY(window.isHidden());
        settle();
        QCOMPARE(window.pos(), QPoint(0, 0));

        window.removeEventFilter(&moves);
        window.show();
        QTRY_COMPARE(window.pos(), QPoint(300, 200));
    }
};

VELMORA_TEST(tst_WindowPlaceKeeper)
#include "tst_WindowPlaceKeeper.moc"
