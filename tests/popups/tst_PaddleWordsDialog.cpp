/*
 * Exercises the selection toolbar through its public calls and its child buttons, which it finds
 * by object name. A fake cursor source returns mPointer, so a test moves the pointer by assigning
 * that field, and the toolbar's pointer watch reacts to it every 5 ms. init stores voice 0 and
 * then builds a fresh toolbar, so each toolbar starts from the same voice. cleanup stops any
 * speech and destroys the toolbar, and destroying it writes its voice back to the store. A reading
 * is ended by emitting the speech engine's finished signal directly.
 */
#include "VelmoraTest.h"

#include "PlayingClip.h"
#include "Screenshots.h"
#include "app/PreferencesUtils.h"
#include "dialogs/PointerWatch.h"
#include "platform/CursorSource.h"
#include "popups/PaddleWordsDialog.h"
#include "speech/SpeechSynthesisUtils.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {
// Timeout in milliseconds for the QTRY waits on hiding. At a 5 ms tick the watch needs far less,
// so this only bounds a hang.
constexpr int kWait = 10000;
}

// The selection toolbar: place, pointer watch, reading and the voice menu.
class tst_PaddleWordsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PaddleWordsDialog> mToolbar;
    // Position the fake cursor source hands out. Assigning it is how a test moves the pointer.
    QPoint mPointer;

    // findChild gives null when no child has that name, so these names must match the toolbar's.
    QPushButton *button(const char *name) const { return mToolbar->findChild<QPushButton *>(name); }
    // Returns null when no entry's text matches. The tests only ask for labels that the menu is
    // checked to hold.
    QAction *voiceEntry(const QString &label) const
    {
        for (QAction *action : button("mButtonSetting")->menu()->actions()) {
            if (action->text() == label)
                return action;
        }
        return nullptr;
    }
    void showAt(const QPoint &pointer)
    {
        // Set before startShow because the toolbar takes its anchor from the cursor source when it
        // shows: showing at (500, 400) makes getPaddleWordViewPoint return (500, 400).
        mPointer = pointer;
        mToolbar->startShow();
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode points the standard locations at test directories, so the preference
        // writes here stay out of the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        // The lambda captures this, so it is cleared in cleanupTestCase.
        CursorSource::setForTest([this] { return mPointer; });
    }

    void cleanupTestCase() { CursorSource::setForTest({}); }

    void init()
    {
        // Written before the toolbar is built, because the toolbar reads its copy of the
        // preferences at construction.
        PreferencesUtils *store = PreferencesUtils::getInstance();
        UserPreferences preferences = store->getUserPreferences();
        preferences.pronPerson = 0;
        store->setUserPreferences(preferences);
        mToolbar = std::make_unique<PaddleWordsDialog>();
        mToolbar->pointerWatch()->setInterval(5);
    }

    void cleanup()
    {
        // Keeps a reading started by one test from running on into the next.
        SpeechSynthesisUtils::getInstance()->stop();
        mToolbar.reset();
    }

    void startShow_placesTheToolbarAbovePointer()
    {
        showAt(QPoint(500, 400));
        QVERIFY(mToolbar->isVisible());
        // The left edge sits at the pointer's x and the top 65 pixels above its y (400 − 335). The
        // 32-pixel height therefore ends 33 pixels above the pointer.
        QCOMPARE(mToolbar->geometry(), QRect(500, 335, 144, 32));
        QCOMPARE(mToolbar->getPaddleWordViewPoint(), QPoint(500, 400));
        QCOMPARE(button("mButtonTranslate")->geometry(), QRect(32, 2, 35, 29));
        QCOMPARE(button("mButtonReading")->geometry(), QRect(70, 2, 35, 29));
        QCOMPARE(button("mButtonSetting")->geometry(), QRect(108, 2, 35, 28));
        QCOMPARE(button("mButtonReading")->toolTip(), QStringLiteral("中/英文朗读"));
        QCOMPARE(mToolbar->windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(mToolbar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(velmora_test::saveScreenshot(mToolbar.get(), "PaddleWordsDialog-toolbar"));

        QStringList voices;
        for (QAction *action : button("mButtonSetting")->menu()->actions())
            voices << action->text();
        QCOMPARE(voices, (QStringList{"女声", "男声", "洛比", "胖谷"}));
    }

    void pointerWatch_hidesAfterTicksAway()
    {
        showAt(QPoint(500, 400));
        // (510, 340) lies inside the rect (500, 335, 144, 32), so no tick counts as away.
        mPointer = QPoint(510, 340); // on the toolbar
        QTest::qWait(100);           // some twenty ticks inside
        QVERIFY(mToolbar->isVisible());
        QCOMPARE(mToolbar->pointerWatch()->outsideCount(), 0);
        QCOMPARE(mToolbar->pointerWatch()->limit(), 25);

        // (900, 900) lies outside the rect. The away count climbs, the toolbar hides and its watch
        // stops.
        mPointer = QPoint(900, 900);
        QTRY_VERIFY_WITH_TIMEOUT(mToolbar->isHidden(), kWait);
        QVERIFY(!mToolbar->pointerWatch()->isActive());
    }

    void reading_stopsTheWatchUntilItEnds()
    {
        QSignalSpy reading(mToolbar.get(), &PaddleWordsDialog::signalReadingButtonPress);
        showAt(QPoint(500, 400));
        button("mButtonReading")->click();
        QCOMPARE(reading.count(), 1);
        // The reading signal carries the current voice, which is 0 as stored by init.
        QCOMPARE(reading.first().first().toInt(), 0);
        QVERIFY(mToolbar->isFollowSpeakPlaying());
        QVERIFY(!mToolbar->pointerWatch()->isActive());

        // Translating while reading leaves the toolbar up.
        QSignalSpy translate(mToolbar.get(), &PaddleWordsDialog::signalTranslateButtonPress);
        // The watch is stopped, so moving away changes nothing. Translating, which otherwise hides
        // the toolbar, leaves it shown.
        mPointer = QPoint(900, 900);
        button("mButtonTranslate")->click();
        QCOMPARE(translate.count(), 1);
        QVERIFY(mToolbar->isVisible());

        // A new show during the reading keeps the reading state.
        showAt(QPoint(600, 500));
        QVERIFY(mToolbar->isFollowSpeakPlaying());

        // The end of any clip restarts the watch, which then hides the toolbar.
        mPointer = QPoint(900, 900);
        // Stands in for a clip ending. It clears the reading state and restarts the watch, which
        // then sees the pointer away.
        emit SpeechSynthesisUtils::getInstance()->speechSynthesisOver();
        QVERIFY(!mToolbar->isFollowSpeakPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(mToolbar->isHidden(), kWait);
    }

    void readingPressedTwice_stopsReading()
    {
        showAt(QPoint(500, 400));
        button("mButtonReading")->click();
        button("mButtonReading")->click();
        QVERIFY(!mToolbar->isFollowSpeakPlaying());
        QVERIFY(mToolbar->pointerWatch()->isActive());
    }

    void translate_hidesTheToolbar()
    {
        QSignalSpy translate(mToolbar.get(), &PaddleWordsDialog::signalTranslateButtonPress);
        showAt(QPoint(500, 400));
        button("mButtonTranslate")->click();
        QCOMPARE(translate.count(), 1);
        QVERIFY(mToolbar->isHidden());
    }

    void voiceChange_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("nothing plays: the next reading's voice") << false;
        QTest::newRow("a clip plays: read again with that voice") << true;
    }

    void voiceChange()
    {
        QFETCH(bool, playing);
        QSignalSpy reading(mToolbar.get(), &PaddleWordsDialog::signalReadingButtonPress);
        showAt(QPoint(500, 400));
        if (playing && !velmora_test::startPlayingClip())
            QSKIP("the media player cannot play here");

        voiceEntry(QStringLiteral("洛比"))->trigger();
        // The number is not the menu position: 洛比, the third entry, gives 3, while 男声, the second
        // entry, gives 1.
        QCOMPARE(mToolbar->pronPerson(), 3);
        QVERIFY(voiceEntry(QStringLiteral("女声"))->icon().isNull());
        // While a clip plays, a voice change reads again at once with the new voice and stops the
        // old clip. With nothing playing it only keeps the voice, and the watch keeps running.
        QCOMPARE(reading.count(), playing ? 1 : 0);
        QCOMPARE(mToolbar->isFollowSpeakPlaying(), playing);
        QCOMPARE(mToolbar->pointerWatch()->isActive(), !playing);
        if (playing) {
            QCOMPARE(reading.first().first().toInt(), 3);
            QVERIFY(!SpeechSynthesisUtils::getInstance()->isPlaying());
        }

        // The next reading uses the chosen voice; the file keeps the stored one.
        reading.clear();
        // The first click ends the running reading, so the second click starts a new one.
        if (playing)
            button("mButtonReading")->click(); // stops the reading
        button("mButtonReading")->click();
        QCOMPARE(reading.count(), 1);
        QCOMPARE(reading.first().first().toInt(), 3);
        // Until the toolbar is destroyed, the choice lives only in the toolbar, and the store
        // keeps init's 0.
        QCOMPARE(PreferencesUtils::getInstance()->getUserPreferences().pronPerson, 0);
    }

    void destruction_keepsOnlyTheVoice()
    {
        // The toolbar's copy is read at start; a setting changed since then survives.
        voiceEntry(QStringLiteral("男声"))->trigger();
        PreferencesUtils *store = PreferencesUtils::getInstance();
        UserPreferences changed = store->getUserPreferences();
        changed.textReadingMode = 1;
        store->setUserPreferences(changed);
        // Destruction writes back only pronPerson. The voice becomes 1, and the textReadingMode
        // stored after construction survives.
        mToolbar.reset();
        const UserPreferences stored = store->getUserPreferences();
        QCOMPARE(stored.pronPerson, 1);
        QCOMPARE(stored.textReadingMode, 1);
        // Restores textReadingMode to 0 for later tests.
        changed.textReadingMode = 0;
        store->setUserPreferences(changed);
    }
};

// The moc include below is needed because this Q_OBJECT class is declared in a .cpp.
VELMORA_TEST(tst_PaddleWordsDialog)
#include "tst_PaddleWordsDialog.moc"
