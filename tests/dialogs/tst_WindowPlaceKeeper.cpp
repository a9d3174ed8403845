#include "VelmoraTest.h"

#include "dialogs/WindowPlaceKeeper.h"
#include "platform/WinUtils.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <optional>

// What a window records of its place after the window system moves it while
// it shows, with the test answering for the X server in its own units, device
// pixels (CTest runs it at factors 1 and 2): the corner recorded while the
// window stands where it was put is taken back, and so is a size Qt gave it
// for another monitor's factor; a move the window system really made stands,
// and so does every move of the program's own.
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

    // Where the test's X server has the window, in Qt's units: none, or a
    // place, the window's size taken as the X server's.
    std::optional<QRect> mXServer;
    // Device pixels to one of Qt's, as this run is started.
    const qreal mFactor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();

    void answer(const QPoint &place) { mXServer = QRect(place, kSize); }

    static constexpr QSize kSize{120, 60};

    // A window at (300,200) as shown, with its keeper.
    static void showWindow(QWidget *window)
    {
        new WindowPlaceKeeper(window);
        window->setGeometry(QRect(QPoint(300, 200), kSize));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Moves the window as the window system does: Qt records the new place
    // (and size) from the platform and hands the window a spontaneous move.
    static void moveBySystem(QWidget *window, const QPoint &to, const QSize &size = kSize)
    {
        SystemMoves moves;
        window->installEventFilter(&moves); // before the keeper's: filters run newest first
        window->windowHandle()->setGeometry(QRect(to, size));
        QTRY_COMPARE(moves.count, 1);
        window->removeEventFilter(&moves);
    }

    // Long enough for a check the keeper would make.
    static void settle() { QTest::qWait(50); }

private slots:
    void init()
    {
        mXServer.reset();
        WinUtils::getInstance()->setWindowGeometryForTest([this](quintptr) -> std::optional<QRect> {
            if (!mXServer)
                return std::nullopt;
            // The one screen's corner is (0,0) in both units.
            return QRect(mXServer->topLeft() * mFactor, mXServer->size() * mFactor);
        });
    }

    void cleanup() { WinUtils::getInstance()->setWindowGeometryForTest(nullptr); }

    void placeAfterAMoveByTheWindowSystem_data()
    {
        QTest::addColumn<QRect>("recorded"); // where the window system's move takes Qt's record
        QTest::addColumn<bool>("answers");   // whether the X server tells
        QTest::addColumn<QRect>("xServer");  // where the X server has the window
        QTest::addColumn<QRect>("expected"); // Qt's record afterwards
        const QRect put(300, 200, 120, 60);
        const QRect corner(0, 0, 120, 60);
        const QRect moved(500, 400, 120, 60);
        QTest::newRow("the corner, standing where put") << corner << true << put << put;
        // Qt counted the window's device pixels by the corner's monitor.
        QTest::newRow("the corner of a monitor of another factor") << QRect(0, 0, 240, 120) << true << put << put;
        QTest::newRow("the corner, a resize on its way") << corner << true << QRect(300, 200, 100, 50)
                                                         << put;
        QTest::newRow("moved by the window manager") << moved << true << moved << moved;
        QTest::newRow("moved on again since") << moved << true << QRect(520, 410, 120, 60) << moved;
        QTest::newRow("no X server to ask") << corner << false << QRect() << corner;
    }

    void placeAfterAMoveByTheWindowSystem()
    {
        QFETCH(QRect, recorded);
        QFETCH(bool, answers);
        QFETCH(QRect, xServer);
        QFETCH(QRect, expected);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);

        if (answers)
            mXServer = xServer;
        moveBySystem(&window, recorded.topLeft(), recorded.size());
        QTRY_COMPARE(window.geometry(), expected);
        settle();
        QCOMPARE(window.geometry(), expected);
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
        answer(QPoint(300, 200));
        moveBySystem(&window, QPoint(0, 0));
        settle();
        QCOMPARE(window.pos(), QPoint(0, 0));

        answer(QPoint(340, 260));
        moveBySystem(&window, QPoint(0, 1));
        QTRY_COMPARE(window.pos(), QPoint(340, 260));
    }

    // Hidden before the check, the window owes it to its next showing, where
    // its record is still the corner.
    void hiddenBeforeTheCheck()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);
        answer(QPoint(300, 200));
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

    // Qt's record in doubt: the window system took it to the corner at a size
    // counted for another monitor's factor, and the window hid before it was
    // exposed (so the X server is still to be asked). What the program works
    // out goes by where it put the window and the size it gave it, its moves
    // carry that size, and a plain move of its own leaves the check owed, so
    // the next showing takes the size back. With nothing in doubt the
    // keeper's operations are Qt's own.
    void placementWhileQtsRecordIsInDoubt_data()
    {
        QTest::addColumn<bool>("inDoubt");
        QTest::addColumn<QString>("operation"); // by the keeper, or Qt's plain move
        QTest::addColumn<QRect>("placed");      // placedGeometry() afterwards
        QTest::addColumn<QRect>("recorded");    // Qt's geometry() afterwards
        QTest::addColumn<QRect>("shown");       // geometry() once shown, the X server having it as Qt sent it
        const QRect put(300, 200, 120, 60);
        const QRect moved(340, 260, 120, 60);
        const QRect resized(300, 200, 100, 50);
        QTest::newRow("in doubt, placed as put") << true << "none" << put << QRect(0, 0, 240, 120) << put;
        QTest::newRow("in doubt, moved") << true << "move" << moved << moved << moved;
        QTest::newRow("in doubt, resized") << true << "resize" << resized << resized << resized;
        QTest::newRow("in doubt, a plain move") << true << "plain move" << moved << QRect(340, 260, 240, 120)
                                                << moved;
        QTest::newRow("nothing in doubt, placed as put") << false << "none" << put << put << QRect();
        QTest::newRow("nothing in doubt, moved") << false << "move" << moved << moved << QRect();
        QTest::newRow("nothing in doubt, resized") << false << "resize" << resized << resized << QRect();
    }

    void placementWhileQtsRecordIsInDoubt()
    {
        QFETCH(bool, inDoubt);
        QFETCH(QString, operation);
        QFETCH(QRect, placed);
        QFETCH(QRect, recorded);
        QFETCH(QRect, shown);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showWindow(&window);
        SystemMoves moves;
        if (inDoubt) {
            moves.hideOnMove = true;
            window.installEventFilter(&moves);
            window.windowHandle()->setGeometry(QRect(0, 0, 240, 120));
            QTRY_VERIFY(window.isHidden());
            settle();
            QCOMPARE(window.geometry(), QRect(0, 0, 240, 120));
        }

        if (operation == "move")
            WindowPlaceKeeper::move(&window, QPoint(340, 260));
        else if (operation == "resize")
            WindowPlaceKeeper::resize(&window, QSize(100, 50));
        else if (operation == "plain move")
            window.move(340, 260);
        QCOMPARE(WindowPlaceKeeper::placedGeometry(&window), placed);
        QCOMPARE(window.geometry(), recorded);
        if (!inDoubt)
            return;

        window.removeEventFilter(&moves);
        mXServer = recorded == QRect(0, 0, 240, 120) ? placed : recorded;
        window.show();
        QTRY_COMPARE(window.geometry(), shown);
        settle();
        QCOMPARE(window.geometry(), shown);
        QCOMPARE(WindowPlaceKeeper::placedGeometry(&window), shown);
    }
};

VELMORA_TEST(tst_WindowPlaceKeeper)
#include "tst_WindowPlaceKeeper.moc"
