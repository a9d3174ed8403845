/*
 * Tests how the main-window presenter handles user preferences. Values stored in the
 * PreferencesUtils singleton reach a fake view when a Presenter is built. Settings slots write
 * back to the store and broadcast signalPreferencesChange. The rest reminder's two timers follow
 * activity from the input hook. Each case seeds the store with PresenterFixture::setPreferences
 * before constructing the Presenter, because construction is what pushes the stored values out.
 * The case then inspects the view's recorded calls, named timers, or a fresh snapshot of the
 * store.
 */
#include "VelmoraTest.h"

#include "PresenterFixture.h"

#include "app/PreferencesUtils.h"
#include "device/HookManager.h"
#include "platform/AppAutoRunUtils.h"
#include "platform/WinUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using PresenterFixture::Presenter;

namespace {

// Reads the store at call time, so a call made after a slot shows what that slot wrote.
UserPreferences stored()
{
    return PreferencesUtils::getInstance()->getUserPreferences();
}

// The caller owns the returned spy, and the cases wrap it in unique_ptr. Each emission is counted
// as one store. It is created after the Presenter so that emissions during construction are not
// counted.
QSignalSpy *storeSpy()
{
    return new QSignalSpy(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange);
}

} // namespace

// Preferences pushed into the view, the settings slots and their rules, and the
// rest reminder driven by the input hook's activity.
class tst_PresenterPreferences : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function and every data row, so preferences written by
    // one case never carry into the next.
    void init()
    {
        PresenterFixture::resetPreferences();
    }

    // Each expectation is a one-element list, so every setter must be called exactly once, with
    // the converted value, during construction alone.
    void storedPreferencesReachTheView()
    {
        PresenterFixture::setPreferences([](UserPreferences &p) {
            p.recognitionLanguage = 3;
            p.voiceTranslateSourceLanguage = 3;
            p.voiceTranslateTargetLanguage = 6;
            p.textTranslateLanguage = 9;
            p.calendarPhrases = 1;
            p.checkUpdate = 0;
            p.textTranslateMode = 1;
            p.isClickMode = 1;
            p.isAutoSendMode = 0;
            p.isEnterSend = 0;
            p.isSpaceSend = 1;
            p.isDelAllSign = 1;
        });
        Presenter p;
        const FakeMainWindowView &v = p.view;
        QCOMPARE(v.values("setComboDictationLanguageCurrentIndex"), QVariantList{3});
        QCOMPARE(v.values("setComboVoiceTranslateSrcLanguageCurrentIndex"), QVariantList{3});
        QCOMPARE(v.values("setComboVoiceTranslateTarLanguageCurrentIndex"), QVariantList{6});
        QCOMPARE(v.values("setComboTextTranslateLanguageCurrentIndex"), QVariantList{9});
        QCOMPARE(v.values("setCheckCalendarPhrasesOnOffChecked"), QVariantList{true});
        QCOMPARE(v.values("setCheckUpdateHintOnOffChecked"), QVariantList{false});
        QCOMPARE(v.values("setCheckTextTranslateOnOffChecked"), QVariantList{true});
        // textTranslateMode is one field driving two checks: 1 turns the text-translate check on
        // and the voice-translate check off.
        QCOMPARE(v.values("setCheckVoiceTranslateOnOffChecked"), QVariantList{false});
        QCOMPARE(v.values("setPreferenceSettingCheckBoxClick"), QVariantList{true});
        // isAutoSendMode 0 yields the auto-send radio false and the click-send radio true, so a
        // single field drives both radios.
        QCOMPARE(v.values("setPreferenceSettingRadioButtonAutoSend"), QVariantList{false});
        QCOMPARE(v.values("setPreferenceSettingRadioButtonClickSend"), QVariantList{true});
        QCOMPARE(v.values("setPreferenceSettingCheckBoxEnterKeySend"), QVariantList{false});
        QCOMPARE(v.values("setPreferenceSettingCheckBoxSpaceKeySend"), QVariantList{true});
        QCOMPARE(v.values("setPreferenceSettingCheckBoxDelAllSign"), QVariantList{true});
        // The fourth resolution choice waits for the mouse's level values.
        QCOMPARE(v.values("setVipFunction"), QVariantList{false});
        // Update hints off: the version check is made but does not run.
        QVERIFY(p.timer("mCheckVersionTimer"));
        QVERIFY(!p.timer("mCheckVersionTimer")->isActive());
    }

    // Maps restRemind and workTime (ms) to the combo index. restRemind 0 always gives 4. Otherwise
    // 10800000 (3 h) gives 0, 9000000 (2.5 h) gives 1, 7200000 (2 h) gives 2, and 3600000 (1 h)
    // gives 3. 5400000 (90 min) matches no entry.
    void restTimeChoice_data()
    {
        QTest::addColumn<int>("restRemind");
        QTest::addColumn<int>("workTime");
        QTest::addColumn<int>("index"); // -1: the combo keeps its index

        QTest::newRow("off shows 不提醒") << 0 << 10800000 << 4;
        QTest::newRow("off, any work time") << 0 << 5400000 << 4;
        QTest::newRow("3 hours") << 1 << 10800000 << 0;
        QTest::newRow("2.5 hours") << 1 << 9000000 << 1;
        QTest::newRow("2 hours") << 1 << 7200000 << 2;
        QTest::newRow("1 hour") << 1 << 3600000 << 3;
        QTest::newRow("90 minutes keeps the combo") << 1 << 5400000 << -1;
    }

    void restTimeChoice()
    {
        QFETCH(int, restRemind);
        QFETCH(int, workTime);
        QFETCH(int, index);
        PresenterFixture::setPreferences([&](UserPreferences &p) {
            p.restRemind = restRemind;
            p.workTime = workTime;
        });
        Presenter p;
        // An index of -1 expects an empty list, meaning the setter is never called and the combo
        // keeps whatever it shows.
        QCOMPARE(p.view.values("setComboRestTime"), index < 0 ? QVariantList() : QVariantList{index});
    }

    // dictation and target seed the store, and choice goes to the slot. newTarget, lastSource and
    // lastTarget are the stored results. For example, "English into Chinese" (target 0, choice 3)
    // keeps target 0 and records the pair 3,0. "Mandarin into Japanese" (choice 0, target 6)
    // records 0,6. Other rows leave the default pair 0,7.
    void dictationLanguage_data()
    {
        QTest::addColumn<int>("dictation");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("newTarget");
        QTest::addColumn<int>("lastSource");
        QTest::addColumn<int>("lastTarget");

        // Defaults of the last pair: 0 and 7.
        QTest::newRow("Sichuanese keeps writing Chinese: target follows") << 0 << 1 << 2 << 0 << 0 << 7;
        QTest::newRow("Cantonese into Cantonese") << 0 << 2 << 1 << 2 << 0 << 7;
        QTest::newRow("English into English") << 0 << 4 << 3 << 4 << 0 << 7;
        QTest::newRow("English into Chinese is a translation") << 0 << 0 << 3 << 0 << 3 << 0;
        QTest::newRow("Mandarin into Japanese") << 3 << 6 << 0 << 6 << 0 << 6;
    }

    void dictationLanguage()
    {
        QFETCH(int, dictation);
        QFETCH(int, target);
        QFETCH(int, choice);
        QFETCH(int, newTarget);
        QFETCH(int, lastSource);
        QFETCH(int, lastTarget);
        PresenterFixture::setPreferences([&](UserPreferences &p) {
            p.recognitionLanguage = dictation;
            p.voiceTranslateTargetLanguage = target;
        });
        Presenter p;
        // The slot writes choice to both the recognition and the voice-translate source language,
        // and may rewrite the target as the rows show.
        p->onComboChangeDictationLanguage(choice);
        const UserPreferences s = stored();
        QCOMPARE(s.recognitionLanguage, choice);
        QCOMPARE(s.voiceTranslateSourceLanguage, choice);
        QCOMPARE(s.voiceTranslateTargetLanguage, newTarget);
        QCOMPARE(s.lastVoiceTranslateSourceLanguage, lastSource);
        QCOMPARE(s.lastVoiceTranslateTargetLanguage, lastTarget);
        // The broadcast reached the presenter's own view.
        QCOMPARE(p.view.values("setComboVoiceTranslateTarLanguageCurrentIndex").last(), QVariant(newTarget));
    }

    // The remembered pair becomes (dictation, choice) unless the choice is the traditional-Chinese
    // target 1 from Mandarin. In that case it stays at the default 0,7.
    void translationTarget_data()
    {
        QTest::addColumn<int>("dictation");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("lastSource");
        QTest::addColumn<int>("lastTarget");
        QTest::newRow("Mandarin into English is recorded") << 0 << 4 << 0 << 4;
        QTest::newRow("Mandarin into traditional Chinese is not") << 0 << 1 << 0 << 7;
        QTest::newRow("Cantonese into Japanese") << 1 << 6 << 1 << 6;
    }

    void translationTarget()
    {
        QFETCH(int, dictation);
        QFETCH(int, choice);
        QFETCH(int, lastSource);
        QFETCH(int, lastTarget);
        PresenterFixture::setPreferences([&](UserPreferences &p) { p.recognitionLanguage = dictation; });
        Presenter p;
        p->onComboChangeTranslateTarLanguage(choice);
        const UserPreferences s = stored();
        QCOMPARE(s.voiceTranslateTargetLanguage, choice);
        QCOMPARE(s.lastVoiceTranslateSourceLanguage, lastSource);
        QCOMPARE(s.lastVoiceTranslateTargetLanguage, lastTarget);
    }

    // Out-of-range indexes are rejected without a store: -1 and 4 for dictation, 29 for either
    // target, and 4 for the source. 28 is the first text-translate index here that is accepted,
    // and it stores exactly once.
    void indexOutsideItsTableStoresNothing()
    {
        Presenter p;
        std::unique_ptr<QSignalSpy> stores(storeSpy());
        p->onComboChangeDictationLanguage(-1);
        p->onComboChangeDictationLanguage(4);
        p->onComboChangeTranslateTarLanguage(-1);
        p->onComboChangeTranslateTarLanguage(29);
        p->onComboChangeTextTranslateLanguage(29);
        p->onComboChangeTranslateSrcLanguage(4);
        QCOMPARE(stores->count(), 0);
        p->onComboChangeTextTranslateLanguage(28);
        QCOMPARE(stores->count(), 1);
        QCOMPARE(stored().textTranslateLanguage, 28);
    }

    // Starting in click mode, reaffirming click-send or unchecking auto-send changes nothing, so
    // nothing is emitted. A second auto-send true is also silent. Click-send true then flips the
    // stored mode back to 0.
    void sendModeStoresOnlyAChange()
    {
        PresenterFixture::setPreferences([](UserPreferences &p) { p.isAutoSendMode = 0; });
        Presenter p;
        std::unique_ptr<QSignalSpy> stores(storeSpy());
        p->onPreferenceSettingRadioButtonClickSend(true);
        p->onPreferenceSettingRadioButtonAutoSend(false);
        QCOMPARE(stores->count(), 0);
        p->onPreferenceSettingRadioButtonAutoSend(true);
        QCOMPARE(stores->count(), 1);
        QCOMPARE(stored().isAutoSendMode, 1);
        p->onPreferenceSettingRadioButtonAutoSend(true);
        QCOMPARE(stores->count(), 1);
        p->onPreferenceSettingRadioButtonClickSend(true);
        QCOMPARE(stored().isAutoSendMode, 0);
    }

    void resolutionRadios()
    {
        Presenter p;
        std::unique_ptr<QSignalSpy> stores(storeSpy());
        // Member-function pointers call each of the four radio slots with false, and an unchecked
        // radio must store nothing.
        for (auto slot : {&MainWindowPresenter::onRadioSelectDpi0, &MainWindowPresenter::onRadioSelectDpi1,
                          &MainWindowPresenter::onRadioSelectDpi2, &MainWindowPresenter::onRadioSelectDpi3})
            (p.presenter.get()->*slot)(false);
        QCOMPARE(stores->count(), 0);

        p->onRadioSelectDpi1(true);
        QCOMPARE(stored().dpiValue, 1);
        p->onRadioSelectDpi2(true);
        QCOMPARE(stored().dpiValue, 2);
        // The CPI choice takes the value worked out from the mouse's level values.
        p->onDeviceDpiLevelValue(1000, 1200, 1600);
        // The expected CPI is the screen width divided by 1.2, truncated by the int cast. It does
        // not depend on the three level values passed to the slot.
        const int width = WinUtils::getInstance()->getScreen().width();
        QCOMPARE(p.view.values("setCpiValue"), QVariantList{int(width / 1.2)});
        QCOMPARE(p.view.values("setVipFunction").last(), QVariant(true));
        p->onRadioSelectDpi3(true);
        // Unlike radios 1 and 2, which store their own index, radio 3 stores the CPI value
        // computed above.
        QCOMPARE(stored().dpiValue, int(width / 1.2));
    }

    void mouseSwitchesOnlyChangeWhatIsWanted()
    {
        Presenter p;
        // Clearing drops the calls made during construction, so operations() lists only what the
        // three switches did.
        p.view.clear();
        std::unique_ptr<QSignalSpy> stores(storeSpy());
        p->onCheckShake(true);
        p->onCheckLamplight(false);
        p->onCheckSoundEffect(true);
        QCOMPARE(stores->count(), 0);
        QCOMPARE(p.view.operations(), (QStringList{"setCheckShakeStatusChecked", "setCheckLightingEffectStatusChecked",
                                                   "setCheckSoundEffectStatusChecked"}));
        QCOMPARE(p.view.values("setCheckLightingEffectStatusChecked"), QVariantList{false});
    }

    void updateHintSwitchRunsTheVersionCheck()
    {
        Presenter p;
        QTimer *versionCheck = p.timer("mCheckVersionTimer");
        // After reset preferences the update hint is on, so construction starts the periodic
        // version check.
        QVERIFY(versionCheck->isActive()); // on by default
        p->onCheckUpdateHintOnOff(false);
        QVERIFY(!versionCheck->isActive());
        QCOMPARE(stored().checkUpdate, 0);
        p->onCheckUpdateHintOnOff(true);
        QVERIFY(versionCheck->isActive());
        // A "no update" answer stops the timer even while hints remain on.
        p->recvUpdataSignalNoUpdata();
        QVERIFY(!versionCheck->isActive());
    }

    void failedStartAtLoginPutsTheSwitchBack()
    {
        // A file where the autostart folder belongs: the entry cannot be written.
        const QString folder = QFileInfo(AppAutoRunUtils::entryPath()).absolutePath();
        // A plain file is placed where the autostart folder belongs. Its parent is created first,
        // so opening the file succeeds and writing the entry fails.
        QDir(folder).removeRecursively();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        Presenter p;
        p->onCheckAutoRunOnOff(true);
        // The request is stored as 1 even though writing the entry fails. Only the view switch is
        // put back, and it happens asynchronously, hence the retrying compare with a 10 s limit.
        QCOMPARE(stored().checkAppAutoRun, 1);
        QTRY_COMPARE_WITH_TIMEOUT(p.view.values("setCheckAutoRunOnOffChecked"), QVariantList{false}, 10000);
        // Removing the blocker keeps later cases and runs from finding a file in place of the
        // folder.
        QFile::remove(folder);

        p.view.clear();
        p->onCheckAutoRunOnOff(false);
        QCOMPARE(stored().checkAppAutoRun, 0);
        // Turning the switch off stores 0 without touching the view's switch.
        QCOMPARE(p.view.count("setCheckAutoRunOnOffChecked"), 0);
    }

    // Activity comes from the input hook; "a" is one event, "on"/"off" the
    // reminder switch, "rested" waits out the 15-minute pause, "worked" waits
    // for the work time to run out, "set" picks another work time.
    void restReminder_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("restedMs");
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("working"); // both timers run
        QTest::addColumn<int>("popups");

        QTest::newRow("off: activity does nothing") << "a a" << 60000 << 60000 << false << 0;
        QTest::newRow("on: nothing until activity") << "on" << 60000 << 60000 << false << 0;
        QTest::newRow("on: activity starts a period") << "on a" << 60000 << 60000 << true << 0;
        // restedMs of 50 lets the rest timer run out quickly, which ends the work period before
        // the 60000 ms work time.
        QTest::newRow("a pause ends the period") << "on a rested" << 50 << 60000 << false << 0;
        QTest::newRow("the work time shows the popup") << "on a a worked" << 60000 << 50 << false << 1;
        // After the popup, the next activity restarts both timers while the popup count stays at
        // 1.
        QTest::newRow("the next activity starts afresh") << "on a worked a" << 60000 << 50 << true << 1;
        QTest::newRow("a new work time drops the period") << "on a set" << 60000 << 60000 << false << 0;
        QTest::newRow("off drops the period") << "on a off a" << 60000 << 60000 << false << 0;
    }

    void restReminder()
    {
        QFETCH(QString, events);
        QFETCH(int, restedMs);
        QFETCH(int, workMs);
        QFETCH(bool, working);
        QFETCH(int, popups);
        PresenterFixture::setPreferences([&](UserPreferences &p) { p.workTime = workMs; });
        // The fixture's shortened intervals are used, with restedMs replaced per row. They are
        // passed to the Presenter's constructor before any event fires.
        auto iv = PresenterFixture::testIntervals();
        iv.restedMs = restedMs;
        Presenter p(iv);
        QTimer *rested = p.timer("mRestedTimer");
        QTimer *work = p.timer("mWorkTimer");
        for (const QString &event : events.split(' ')) {
            // Event words are applied in order. "rested" and "worked" block until their timer
            // effect is seen or 10 s pass.
            if (event == "a")
                emit HookManager::getInstance()->signalMouseEvent(1, 1);
            else if (event == "on")
                p->setRestEnable(true);
            else if (event == "off")
                p->setRestEnable(false);
            else if (event == "rested")
                QTRY_VERIFY_WITH_TIMEOUT(!rested->isActive(), 10000);
            else if (event == "worked")
                QTRY_VERIFY_WITH_TIMEOUT(p.view.count("showRestDialog") > 0, 10000);
            else if (event == "set")
                p->setWorkTime(3600000);
        }
        QCOMPARE(work->isActive(), working);
        QCOMPARE(rested->isActive(), working);
        QCOMPARE(p.view.count("showRestDialog"), popups);
    }

    // setRestEnable is called before setWorkTime, as the combo does. The result is restRemind 1,
    // workTime 9000000 (2.5 h), combo index 1, and a work timer interval equal to the chosen
    // milliseconds.
    void pickingAWorkTimeEndsAtTheChoice()
    {
        Presenter p;
        // As the rest-time combo does for "2.5小时".
        p->setRestEnable(true);
        p->setWorkTime(9000000);
        QCOMPARE(stored().restRemind, 1);
        QCOMPARE(stored().workTime, 9000000);
        QCOMPARE(p.view.values("setComboRestTime").last(), QVariant(1));
        QCOMPARE(p.timer("mWorkTimer")->interval(), 9000000);
    }
};

VELMORA_TEST(tst_PresenterPreferences)
#include "tst_PresenterPreferences.moc"
