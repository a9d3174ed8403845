#include "VelmoraTest.h"

#include "device/HookManager.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
HookManager::HookEvent mouse(int type, double x = 0, double y = 0)
{
    HookManager::HookEvent e;
    e.type = type;
    e.location = QPointF(x, y);
    return e;
}

void tickUntilIdle(HookManager *hook)
{
    for (int i = 0; i < 60; ++i)
        hook->onKeyCheck();
}
} // namespace

class tst_HookManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startAndStopReportNothing();
    void releaseDistanceTellsDragFromClick_data();
    void releaseDistanceTellsDragFromClick();
    void buttonsFeedClickDetection();
    void doubleClickEndingInDragHasNoEnd_data();
    void doubleClickEndingInDragHasNoEnd();
    void eventsAreHandedOnUnchanged();
};

void tst_HookManager::init()
{
    // Leave no entry behind from the previous case.
    tickUntilIdle(HookManager::getInstance());
}

void tst_HookManager::startAndStopReportNothing()
{
    HookManager *hook = HookManager::getInstance();
    QSignalSpy mouseEvents(hook, &HookManager::signalMouseEvent);
    QSignalSpy paddle(hook, &HookManager::signalPaddleWords);
    hook->startHook();
    QTest::qWait(50);
    hook->stopHook();
    hook->startHook();
    QCOMPARE(mouseEvents.count(), 0);
    QCOMPARE(paddle.count(), 0);
}

void tst_HookManager::releaseDistanceTellsDragFromClick_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("release");
    QTest::addColumn<int>("paddle");

    QTest::newRow("within 9 px") << QPointF(100, 100) << QPointF(105, 109) << 0;
    QTest::newRow("10 px down") << QPointF(100, 100) << QPointF(100, 110) << 1;
    QTest::newRow("10 px left") << QPointF(100, 100) << QPointF(90, 100) << 1;
    QTest::newRow("9.9 px is 9") << QPointF(100, 100) << QPointF(109.9, 100) << 0;
    QTest::newRow("press truncated toward zero") << QPointF(-5.7, 0) << QPointF(4.9, 0) << 0;
    QTest::newRow("10.5 px") << QPointF(100.2, 50) << QPointF(89.7, 50) << 1;
}

void tst_HookManager::releaseDistanceTellsDragFromClick()
{
    QFETCH(QPointF, press);
    QFETCH(QPointF, release);
    QFETCH(int, paddle);

    HookManager *hook = HookManager::getInstance();
    QSignalSpy mouseEvents(hook, &HookManager::signalMouseEvent);
    QSignalSpy words(hook, &HookManager::signalPaddleWords);
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseDown, press.x(), press.y()));
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseUp, release.x(), release.y()));
    QCOMPARE(mouseEvents.count(), 2);
    QCOMPARE(mouseEvents.at(0), (QVariantList{1, 1}));
    QCOMPARE(mouseEvents.at(1), (QVariantList{1, 0}));
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.at(0).at(0).toInt(), paddle);
    tickUntilIdle(hook);
}

void tst_HookManager::buttonsFeedClickDetection()
{
    HookManager *hook = HookManager::getInstance();
    QSignalSpy mouseEvents(hook, &HookManager::signalMouseEvent);
    QSignalSpy clicks(hook, &HookManager::signalClickListener);
    QSignalSpy longClicks(hook, &HookManager::signalLongClickListener);

    HookManager::OnMouseEvent(mouse(HookManager::RightMouseDown));
    HookManager::OnMouseEvent(mouse(HookManager::RightMouseUp));
    QCOMPARE(mouseEvents.at(0), (QVariantList{2, 1}));
    QCOMPARE(mouseEvents.at(1), (QVariantList{2, 0}));
    for (int i = 0; i < 45; ++i)
        hook->onKeyCheck();
    QCOMPARE(clicks.count(), 0);
    hook->onKeyCheck();
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);

    // A held left button becomes a long click.
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseDown, 10, 10));
    for (int i = 0; i < 50; ++i)
        hook->onKeyCheck();
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseUp, 10, 10));
    QCOMPARE(longClicks.count(), 2);
    QCOMPARE(longClicks.at(0), (QVariantList{1, 1}));
    QCOMPARE(longClicks.at(1), (QVariantList{1, 0}));
}

void tst_HookManager::doubleClickEndingInDragHasNoEnd_data()
{
    QTest::addColumn<QPointF>("lastRelease");
    QTest::addColumn<bool>("endReported");
    QTest::newRow("released in place") << QPointF(20, 20) << true;
    QTest::newRow("released after a drag") << QPointF(200, 20) << false;
}

void tst_HookManager::doubleClickEndingInDragHasNoEnd()
{
    QFETCH(QPointF, lastRelease);
    QFETCH(bool, endReported);

    HookManager *hook = HookManager::getInstance();
    QSignalSpy doubles(hook, &HookManager::signalDoubleClickListener);
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseDown, 20, 20));
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseUp, 20, 20));
    hook->onKeyCheck();
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseDown, 20, 20));
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseUp, lastRelease.x(), lastRelease.y()));
    QCOMPARE(doubles.count(), endReported ? 2 : 1);
    QCOMPARE(doubles.at(0), (QVariantList{1, 1}));
    if (endReported)
        QCOMPARE(doubles.at(1), (QVariantList{1, 0}));

    // Either way the double click is over: a new press starts afresh.
    QSignalSpy clicks(hook, &HookManager::signalClickListener);
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseDown, 20, 20));
    HookManager::OnMouseEvent(mouse(HookManager::LeftMouseUp, 20, 20));
    tickUntilIdle(hook);
    QCOMPARE(clicks.count(), 1);
}

void tst_HookManager::eventsAreHandedOnUnchanged()
{
    HookManager::HookEvent key;
    key.type = HookManager::KeyDown;
    key.text = QStringLiteral("secret words");
    key.flags = 0x100000;
    QSignalSpy keyboard(HookManager::getInstance(), &HookManager::signalKeyboardEvent);
    const HookManager::HookEvent out = HookManager::OnKeyboardEvent(key);
    QCOMPARE(out.text, key.text);
    QCOMPARE(out.flags, key.flags);
    QCOMPARE(keyboard.count(), 0);

    const HookManager::HookEvent other = HookManager::OnMouseEvent(mouse(99, 3, 4));
    QCOMPARE(other.type, 99);
    QCOMPARE(other.location, QPointF(3, 4));
}

VELMORA_TEST(tst_HookManager)
#include "tst_HookManager.moc"
