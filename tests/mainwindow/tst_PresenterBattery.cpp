#include "VelmoraTest.h"

#include "PresenterFixture.h"

#include "device/HookManager.h"

#include <QtTest>

using PresenterFixture::Presenter;

namespace {

QList<int> ints(const QString &text)
{
    QList<int> values;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.append(part.toInt());
    return values;
}

QList<int> ints(const QVariantList &values)
{
    QList<int> out;
    for (const QVariant &value : values)
        out.append(value.toInt());
    return out;
}

// One battery event of a timeline: "low", "min" (power shortage), "shut",
// "plug1"/"plug0" (charger), "v<value>" (battery value), "keepLow"/"keepMin"
// (the user's no-longer-remind choice on that page).
void apply(MainWindowPresenter *p, const QString &event)
{
    if (event == "low")
        p->onDeviceLowbat();
    else if (event == "min")
        p->onDeviceMinLowbat();
    else if (event == "shut")
        p->onMouseShutdown();
    else if (event == "plug1" || event == "plug0")
        p->onDevicePowerPlusIn(event == "plug1");
    else if (event == "keepLow")
        p->recvLowbatSignalNoLongerRemind();
    else if (event == "keepMin")
        p->recvMinLowbatSignalNoLongerRemind();
    else if (event.startsWith('v'))
        p->onDeviceBatteryValue(event.mid(1).toInt());
    else
        QFAIL(qPrintable("unknown event " + event));
}

} // namespace

// Battery, charger and low-battery handling, and the device status list.
class tst_PresenterBattery : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        PresenterFixture::resetPreferences();
    }

    void statusList_data()
    {
        QTest::addColumn<QString>("changes"); // +code adds, -code removes
        QTest::addColumn<QString>("shown");   // the code shown after each change
        QTest::addColumn<QString>("list");

        QTest::newRow("a repeated code keeps its place") << "+1 +4 +1" << "1 4 4" << "1 4";
        QTest::newRow("removing the only code shows 0") << "+1 -1" << "1 0" << "";
        QTest::newRow("removing an absent code shows the last") << "+1 +3 -2" << "1 3 3" << "1 3";
        QTest::newRow("removing from an empty list shows 0") << "-5" << "0" << "";
        QTest::newRow("the earlier code comes back") << "+6 +4 -4" << "6 4 6" << "6";
    }

    void statusList()
    {
        QFETCH(QString, changes);
        QFETCH(QString, shown);
        QFETCH(QString, list);
        Presenter p;
        p.view.clear();
        for (const QString &change : changes.split(' ')) {
            const int code = change.mid(1).toInt();
            if (change.startsWith('+'))
                p->addErrorStatus(code);
            else
                p->removeErrorStatus(code);
        }
        QCOMPARE(ints(p.view.values("updateSystemTray")), ints(shown));
        QCOMPARE(p->errorStatusList(), ints(list));
    }

    void battery_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("pages");   // showLowbatView, in order
        QTest::addColumn<QString>("enables"); // setDeviceEnable, in order (0 or 1)
        QTest::addColumn<QString>("list");    // the status list at the end

        QTest::newRow("low") << "low" << "0" << "0" << "4";
        QTest::newRow("low while its guard runs") << "low low" << "0" << "0" << "4";
        QTest::newRow("power shortage") << "min" << "1" << "0" << "5";
        QTest::newRow("low, then shortage") << "low min" << "0 1" << "0 0" << "5";
        QTest::newRow("no low page while short") << "min low" << "1" << "0" << "5";
        QTest::newRow("shut down") << "low shut" << "0 2" << "0" << "";
        QTest::newRow("shut down shown once") << "shut shut" << "2" << "" << "";
        QTest::newRow("no low page after shut down") << "shut low" << "2" << "" << "";
        QTest::newRow("charger while low") << "low plug1" << "0 3" << "0 1" << "6";
        QTest::newRow("charger while normal") << "plug1" << "" << "" << "";
        QTest::newRow("no low page while charging") << "plug1 low" << "" << "" << "";
        QTest::newRow("3601 is normal") << "low v3601" << "0" << "0" << "0";
        QTest::newRow("3600 is low") << "low v3600" << "0" << "0" << "4";
        QTest::newRow("a rise of 200 is charging") << "low v3300 v3500" << "0" << "0" << "0";
        QTest::newRow("a rise of 199 is not") << "low v3300 v3499" << "0" << "0" << "4";
        QTest::newRow("3151 ends the shortage") << "min v3151 low" << "1 0" << "0 0" << "5 4";
        QTest::newRow("3150 keeps the shortage") << "min v3150 low" << "1" << "0" << "5";
        QTest::newRow("3001 ends the shut down") << "shut v3001 low" << "2 0" << "0" << "4";
        QTest::newRow("3000 keeps the shut down") << "shut v3000 low" << "2" << "" << "";
        QTest::newRow("no-longer-remind low until a shortage")
            << "low keepLow min v3200 low" << "0 1 0" << "0 0 0" << "5 4";
        QTest::newRow("no-longer-remind low outlasts a normal value")
            << "low keepLow v3601 low" << "0" << "0" << "0";
        QTest::newRow("no-longer-remind shortage until a shut down")
            << "min keepMin shut v3001 min" << "1 2 1" << "0 0" << "5";
        QTest::newRow("charging ends on the sixth sample below the reference")
            << "low v3300 v3500 v3400 v3400 v3400 v3400 v3400 low" << "0 0" << "0 0" << "0 4";
        QTest::newRow("still charging one sample earlier")
            << "low v3300 v3500 v3400 v3400 v3400 v3400 low" << "0" << "0" << "0";
        QTest::newRow("a normal value leaves the rise watch armed")
            << "low v3300 v3601 low v3500" << "0 0" << "0 0" << "0";
    }

    void battery()
    {
        QFETCH(QString, events);
        QFETCH(QString, pages);
        QFETCH(QString, enables);
        QFETCH(QString, list);
        Presenter p;
        p.view.clear();
        for (const QString &event : events.split(' '))
            apply(p.presenter.get(), event);
        QCOMPARE(ints(p.view.values("showLowbatView")), ints(pages));
        QList<int> enabled;
        for (const QVariant &value : p.view.values("setDeviceEnable"))
            enabled.append(value.toBool() ? 1 : 0);
        QCOMPARE(enabled, ints(enables));
        QCOMPARE(p->errorStatusList(), ints(list));
    }

    void pageComesBackWhenItsGuardRunsOut_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("guard");
        QTest::addColumn<int>("page");
        QTest::newRow("low") << "low" << "mLowbatRemindTimer" << 0;
        QTest::newRow("shortage") << "min" << "mMinLowbatRemindTimer" << 1;
    }

    void pageComesBackWhenItsGuardRunsOut()
    {
        QFETCH(QString, event);
        QFETCH(QString, guard);
        QFETCH(int, page);
        auto iv = PresenterFixture::testIntervals();
        iv.lowbatRemindMs = 100;
        iv.minLowbatRemindMs = 100;
        Presenter p(iv);
        apply(p.presenter.get(), event);
        apply(p.presenter.get(), event);
        QCOMPARE(p.view.values("showLowbatView"), QVariantList{page});
        QTRY_VERIFY_WITH_TIMEOUT(!p.timer(qPrintable(guard))->isActive(), 10000);
        apply(p.presenter.get(), event);
        QCOMPARE(p.view.values("showLowbatView"), (QVariantList{page, page}));
    }

    void blinksWhileThePowerIsShort()
    {
        Presenter p;
        p->onDeviceMinLowbat();
        QTRY_VERIFY_WITH_TIMEOUT(p.view.count("setChargeUpTrayAnimationImage") >= 4, 10000);
        const QList<int> frames = ints(p.view.values("setChargeUpTrayAnimationImage"));
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(frames.at(i), i % 2 == 0 ? 3 : 0);

        p->onDevicePowerPlusIn(true);
        QVERIFY(!p.timer("mLowbatBlinkTimer")->isActive());
    }

    void powerHintShowsEveryValue()
    {
        Presenter p;
        p.view.answers.curVolume = 33;
        p->onDeviceRemoteFlashID("0123456789ABCDEF");
        p->onDeviceDongleFlashID("FEDCBA9876543210");
        p->onDeviceBatteryValue(3700);
        QCOMPARE(p.view.count("setVelmoraMessage"), 0);

        emit HookManager::getInstance()->signalShowTrayPowerValue();
        p->onDeviceBatteryValue(3700);
        p->onDeviceBatteryValue(3100);
        QCOMPARE(p.view.values("setVelmoraMessage"),
                 (QVariantList{"电量:3700; 音量:33\nRID:0123456789ABCDEF\nDID:FEDCBA9876543210",
                               "电量:3100; 音量:33\nRID:0123456789ABCDEF\nDID:FEDCBA9876543210"}));

        emit HookManager::getInstance()->signalShowTrayPowerValue();
        p->onDeviceBatteryValue(3700);
        QCOMPARE(p.view.count("setVelmoraMessage"), 2);
    }
};

VELMORA_TEST(tst_PresenterBattery)
#include "tst_PresenterBattery.moc"
