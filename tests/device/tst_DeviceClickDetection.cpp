#include "VelmoraTest.h"

#include "FakeBleTransport.h"
#include "device/DeviceManager.h"

#include <QSignalSpy>
#include <QtTest>

// Click detection driven tick by tick: presses and releases are fed in between
// ticks, and every click signal is noted with the tick at which it came.
class tst_DeviceClickDetection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void timelines_data();
    void timelines();
    void voiceKeyNoticeFeedsClickDetectionFirst();

private:
    DeviceManager *mDm = nullptr;
};

void tst_DeviceClickDetection::init()
{
    QVERIFY(fakeBleTransport());
    mDm = DeviceManager::getInstance();
    mDm->close(); // starts from an empty click table
}

void tst_DeviceClickDetection::timelines_data()
{
    // Events: "p6@10" press of key 6 after 10 ticks, "r6@10" its release.
    // Expected: "click 6@46", "long 6 1@50", "double 6 0@30", each at its tick.
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("click") << "p6@0 r6@10" << 80 << QStringList{"click 6@46"};
    QTest::newRow("release after the click delay, before a long click")
        << "p6@0 r6@47" << 80 << QStringList{"click 6@48"};
    QTest::newRow("release exactly at tick 45") << "p6@0 r6@45" << 80 << QStringList{"click 6@46"};
    QTest::newRow("long click") << "p6@0 r6@70" << 90 << QStringList{"long 6 1@50", "long 6 0@70"};
    QTest::newRow("long click of key 3") << "p3@10 r3@95" << 120 << QStringList{"long 3 1@60", "long 3 0@95"};
    QTest::newRow("released at tick 49 is a click") << "p6@0 r6@49" << 90 << QStringList{"click 6@50"};
    QTest::newRow("double click") << "p6@0 r6@5 p6@20 r6@30" << 90
                                  << QStringList{"double 6 1@20", "double 6 0@30"};
    QTest::newRow("second press at tick 44 still doubles") << "p6@0 r6@5 p6@44 r6@60" << 90
                                                           << QStringList{"double 6 1@44", "double 6 0@60"};
    QTest::newRow("second press at tick 45 is too late") << "p6@0 r6@5 p6@45 r6@50" << 90
                                                         << QStringList{"click 6@46"};
    QTest::newRow("two releases make it a long click") << "p6@0 r6@5 r6@10 r6@60" << 90
                                                       << QStringList{"long 6 1@50", "long 6 0@60"};
    QTest::newRow("release without press") << "r6@5" << 60 << QStringList{};
    QTest::newRow("held past the long click, no second start") << "p5@0" << 200 << QStringList{"long 5 1@50"};
    QTest::newRow("press during a long click is ignored") << "p5@0 p5@60 r5@70" << 100
                                                          << QStringList{"long 5 1@50", "long 5 0@70"};
    QTest::newRow("two keys at once") << "p5@0 p6@0 r5@10 r6@55" << 100
                                      << QStringList{"click 5@46", "long 6 1@50", "long 6 0@55"};
    QTest::newRow("two keys interleaved doubles") << "p3@0 p4@2 r3@4 r4@6 p3@8 p4@9 r4@12 r3@14" << 80
                                                  << QStringList{"double 3 1@8", "double 4 1@9", "double 4 0@12",
                                                                 "double 3 0@14"};
    QTest::newRow("a new click after the first") << "p6@0 r6@3 p6@60 r6@62" << 120
                                                  << QStringList{"click 6@46", "click 6@106"};
}

void tst_DeviceClickDetection::timelines()
{
    QFETCH(QString, events);
    QFETCH(int, ticks);
    QFETCH(QStringList, expected);

    QMultiMap<int, QPair<int, int>> byTick; // tick -> (key, status)
    for (const QString &e : events.split(' ', Qt::SkipEmptyParts)) {
        const int at = e.indexOf('@');
        byTick.insert(e.mid(at + 1).toInt(), {e.mid(1, at - 1).toInt(), e.startsWith('p') ? 1 : 0});
    }

    // Every end of a long click logs how long the key was held.
    for (const QString &line : expected) {
        if (line.startsWith("long ") && line.contains(" 0@")) {
            const int key = line.section(' ', 1, 1).toInt();
            const int end = line.section('@', 1).toInt();
            int start = 0;
            for (auto it = byTick.cbegin(); it != byTick.cend(); ++it) {
                if (it.value() == qMakePair(key, 1) && it.key() <= end) {
                    start = it.key();
                    break;
                }
            }
            QTest::ignoreMessage(QtInfoMsg, qPrintable(QString("long click   key:%1, status:0, time:%2ms").arg(key).arg((end - start) * 10)));
        }
    }

    QStringList got;
    int now = 0;
    auto c1 = connect(mDm, &DeviceManager::signalClickListener, this,
                      [&](int key) { got << QString("click %1@%2").arg(key).arg(now); });
    auto c2 = connect(mDm, &DeviceManager::signalLongClickListener, this,
                      [&](int key, int status) { got << QString("long %1 %2@%3").arg(key).arg(status).arg(now); });
    auto c3 = connect(mDm, &DeviceManager::signalDoubleClickListener, this,
                      [&](int key, int status) { got << QString("double %1 %2@%3").arg(key).arg(status).arg(now); });

    // Nothing here runs the event loop, so the device manager's own timer does
    // not tick in between.
    for (now = 0; now <= ticks; ++now) {
        if (now > 0)
            mDm->onKeyCheck();
        const QList<QPair<int, int>> at = byTick.values(now);
        for (int i = at.size() - 1; i >= 0; --i) // values() lists the last inserted first
            mDm->buildClickType(at.at(i).first, at.at(i).second);
    }
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    QCOMPARE(got, expected);
}

void tst_DeviceClickDetection::voiceKeyNoticeFeedsClickDetectionFirst()
{
    QStringList order;
    auto c1 = connect(mDm, &DeviceManager::signalDoubleClickListener, this,
                      [&](int key, int status) { order << QString("double %1 %2").arg(key).arg(status); });
    auto c2 = connect(mDm, &DeviceManager::signalKeyEvent, this,
                      [&](int key, int status) { order << QString("key %1 %2").arg(key).arg(status); });
    auto notice = [](int key, int status) {
        const QByteArray b = QByteArray::fromHex("0b000000 10") + QByteArray(1, char(key)) + QByteArray(1, char(status));
        return ST_SMALL_BASE_COM_MSG::fromBytes(b.constData(), b.size());
    };
    mDm->handleMessage(notice(6, 1));
    mDm->handleMessage(notice(6, 0));
    mDm->onKeyCheck();
    mDm->handleMessage(notice(6, 1));
    mDm->handleMessage(notice(6, 0));
    disconnect(c1);
    disconnect(c2);
    QCOMPARE(order, (QStringList{"key 6 1", "key 6 0", "double 6 1", "key 6 1", "double 6 0", "key 6 0"}));
}

VELMORA_TEST(tst_DeviceClickDetection)
#include "tst_DeviceClickDetection.moc"
