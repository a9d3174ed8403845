#include "VelmoraTest.h"

#include "app/PreferencesUtils.h"
#include "voice/PaddleWordsPresenter.h"
#include "voice/PaddleWordsView.h"

#include <QStandardPaths>
#include <QtTest>

// The toolbar presenter's answers follow the stored preferences.
class tst_PaddleWordsPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void modes_data()
    {
        QTest::addColumn<int>("translateMode");
        QTest::addColumn<int>("readingMode");
        QTest::newRow("both off") << 0 << 0;
        QTest::newRow("translation on") << 1 << 0;
        QTest::newRow("reading on, any non-zero value") << 0 << 2;
    }

    void modes()
    {
        QFETCH(int, translateMode);
        QFETCH(int, readingMode);
        PreferencesUtils *store = PreferencesUtils::getInstance();
        UserPreferences preferences = store->getUserPreferences();
        preferences.textTranslateMode = 1 - qMin(translateMode, 1);
        preferences.textReadingMode = 0;
        store->setUserPreferences(preferences);

        PaddleWordsView view;
        PaddleWordsPresenter presenter(&view);
        QCOMPARE(presenter.isTextTranslateMode(), translateMode == 0);

        preferences.textTranslateMode = translateMode;
        preferences.textReadingMode = readingMode;
        store->setUserPreferences(preferences);
        QCOMPARE(presenter.isTextTranslateMode(), translateMode != 0);
        QCOMPARE(presenter.isTextReadingMode(), readingMode != 0);
    }
};

VELMORA_TEST(tst_PaddleWordsPresenter)
#include "tst_PaddleWordsPresenter.moc"
