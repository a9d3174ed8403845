/*
 * Tests the three language-picker dialogs, each fetched once as a shared singleton and reused by
 * every case, so its position, combo selections and preferences carry over from case to case. Each
 * case shows one or more pickers, drives them with mouse clicks or directly sent events, and
 * checks their geometry, emitted signals and visibility. Preferences written through
 * changePreferences decide what the pair picker's custom button and the more picker's combo boxes
 * show. Clicking the pair picker's "more" button opens the more picker, placed relative to the
 * pair picker.
 */
#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "Screenshots.h"
#include "mainwindow/ComboBox.h"
#include "popups/ChangeSearchLanguageDialog.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace popup_test;

// The three language pickers: their forms, the pairs they report, the free
// pair picker's placement and its pointer signals.
class tst_LanguagePickers : public QObject
{
    Q_OBJECT

private:
    // Shared singletons: a case that moves a picker or changes a combo leaves that state for the
    // cases after it.
    ChangeSearchLanguageDialog *mSearch = nullptr;
    ChangeTranLanguageDialog *mPair = nullptr;
    ChangeTranMoreLanguageDialog *mMore = nullptr;

    // Looks the button up by object name on the pair picker only.
    QPushButton *pairButton(const char *name) { return child<QPushButton>(mPair, name); }
    QRect screen() { return WinUtils::getInstance()->getScreen(); }

private slots:
    void initTestCase()
    {
        mSearch = ChangeSearchLanguageDialog::getInstance();
        mPair = ChangeTranLanguageDialog::getInstance();
        mMore = ChangeTranMoreLanguageDialog::getInstance();
    }

    // Runs after every case, so each case starts with all three pickers hidden and the isHidden
    // checks mean something.
    void cleanup()
    {
        mSearch->hide();
        mPair->hide();
        mMore->hide();
    }

    void forms_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QSize>("size");
        QTest::newRow("ChangeSearchLanguageDialog") << "ChangeSearchLanguageDialog" << QSize(186, 42);
        QTest::newRow("ChangeTranLanguageDialog") << "ChangeTranLanguageDialog" << QSize(360, 78);
        QTest::newRow("ChangeTranMoreLanguageDialog") << "ChangeTranMoreLanguageDialog" << QSize(252, 360);
    }

    void forms()
    {
        QFETCH(QString, picker);
        QFETCH(QSize, size);
        // Any name other than the first two falls through to the more picker.
        QDialog *dialog = picker == "ChangeSearchLanguageDialog" ? static_cast<QDialog *>(mSearch)
                        : picker == "ChangeTranLanguageDialog"   ? static_cast<QDialog *>(mPair)
                                                                 : static_cast<QDialog *>(mMore);
        dialog->show();
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->windowTitle(), QString("Velmora"));
        QVERIFY(dialog->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        if (picker == "ChangeSearchLanguageDialog") {
            QCOMPARE(child<QWidget>(dialog, "mButtonYue")->geometry(), QRect(49, 3, 42, 36));
            QCOMPARE(child<QPushButton>(dialog, "mButtonEn")->text(), QString("英"));
        } else if (picker == "ChangeTranLanguageDialog") {
            QCOMPARE(pairButton("mButtonMore")->geometry(), QRect(290, 2, 68, 74));
            QCOMPARE(pairButton("mButtonYueTraditional")->geometry(), QRect(74, 40, 70, 36));
            QCOMPARE(pairButton("mButtonYueTraditional")->text(), QString("粤(繁)"));
        } else {
            // Only the more picker is required to bypass the window manager.
            QVERIFY(dialog->windowFlags() & Qt::X11BypassWindowManagerHint);
            QCOMPARE(child<QWidget>(dialog, "bgFrame")->geometry(), QRect(0, 0, 252, 144));
            auto *target = child<ComboBox>(dialog, "mComboVoiceTranslateTarLanguage");
            QCOMPARE(target->geometry(), QRect(55, 60, 186, 36));
            // 29 target languages, so the last one sits at index 28.
            QCOMPARE(target->count(), 29);
            QCOMPARE(target->itemText(28), QString("越南语"));
            QCOMPARE(child<ComboBox>(dialog, "mComboVoiceTranslateSrcLanguage")->count(), 4);
            QCOMPARE(target->focusPolicy(), Qt::NoFocus);
        }
        // The case fails if the screenshot cannot be saved, not only if the form differs.
        QVERIFY(velmora_test::saveScreenshot(dialog, picker));
    }

    void speechLanguageButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("language");
        QTest::newRow("中") << "mButtonCh" << 0;
        QTest::newRow("粤") << "mButtonYue" << 1;
        QTest::newRow("川") << "mButtonChuan" << 2;
        QTest::newRow("英") << "mButtonEn" << 3;
    }

    void speechLanguageButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, language);
        mSearch->show();
        QSignalSpy chosen(mSearch, &ChangeSearchLanguageDialog::signalChangeLanguage);
        QTest::mouseClick(child<QPushButton>(mSearch, qPrintable(button)), Qt::LeftButton);
        // The signal carries one int, the row's language index: mButtonYue reports 1.
        QCOMPARE(chosen, (QList<QList<QVariant>>{{language}}));
        // A choice also closes the picker.
        QVERIFY(mSearch->isHidden());
    }

    void pairButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("dst");
        QTest::newRow("中(简)") << "mButtonCh" << 0 << 0;
        QTest::newRow("粤(简)") << "mButtonYue" << 1 << 2;
        QTest::newRow("川") << "mButtonChuan" << 2 << 0;
        QTest::newRow("中-英") << "mButtonChToEn" << 0 << 4;
        QTest::newRow("中(繁)") << "mButtonChTraditional" << 0 << 1;
        QTest::newRow("粤(繁)") << "mButtonYueTraditional" << 1 << 3;
        QTest::newRow("英") << "mButtonEn" << 3 << 4;
        // The custom button reports whatever pair the preferences hold, here 3 and 6 as set in the
        // case.
        QTest::newRow("custom 英-日") << "mButtonCustomChange" << 3 << 6;
    }

    void pairButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, src);
        QFETCH(int, dst);
        // Set before the click so the custom button's pair is known; the other buttons report
        // fixed pairs regardless.
        changePreferences([](UserPreferences &p) {
            p.lastVoiceTranslateSourceLanguage = 3;
            p.lastVoiceTranslateTargetLanguage = 6;
        });
        mPair->show();
        // Shown as well, so the case checks that a pair choice hides both pickers.
        mMore->show();
        QSignalSpy chosen(mPair, &ChangeTranLanguageDialog::signalChangeLanguage);
        QTest::mouseClick(pairButton(qPrintable(button)), Qt::LeftButton);
        QCOMPARE(chosen, (QList<QList<QVariant>>{{src, dst}}));
        QVERIFY(mPair->isHidden());
        QVERIFY(mMore->isHidden());
    }

    void customPairFollowsThePreferences_data()
    {
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("dst");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("defaults") << 0 << 7 << "中-韩" << "普通话-韩语";
        QTest::newRow("英-日") << 3 << 6 << "英-日" << "英语-日语";
        // Indexes past the language tables fall back to the default pair, 中-韩.
        QTest::newRow("rows outside the tables") << 17 << 77 << "中-韩" << "普通话-韩语";
    }

    void customPairFollowsThePreferences()
    {
        QFETCH(int, src);
        QFETCH(int, dst);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        changePreferences([&](UserPreferences &p) {
            p.lastVoiceTranslateSourceLanguage = src;
            p.lastVoiceTranslateTargetLanguage = dst;
        });
        QCOMPARE(pairButton("mButtonCustomChange")->text(), text);
        QCOMPARE(pairButton("mButtonCustomChange")->toolTip(), toolTip);
    }

    void morePickerPlacement_data()
    {
        QTest::addColumn<QPoint>("pair");
        QTest::addColumn<QPoint>("more");
        const int sw = WinUtils::getInstance()->getScreen().width();
        // Right edges aligned and the more picker's 144 px frame just above: x = 200 + 360 - 252 =
        // 308, y = 300 - 144 = 156.
        QTest::newRow("above, right edges aligned") << QPoint(200, 300) << QPoint(200 + 360 - 252, 300 - 144);
        // Aligned, x would be sw - 100 + 108, past the screen, so it is held at sw - 252.
        QTest::newRow("kept inside the right edge") << QPoint(sw - 100, 300) << QPoint(sw - 252, 156);
        // 100 - 144 = -44 is above the screen and is held at 0; x is 100 + 108 = 208.
        QTest::newRow("kept at y 0") << QPoint(100, 100) << QPoint(208, 0);
    }

    void morePickerPlacement()
    {
        QFETCH(QPoint, pair);
        QFETCH(QPoint, more);
        mPair->move(pair);
        mPair->show();
        QTest::mouseClick(pairButton("mButtonMore"), Qt::LeftButton);
        QVERIFY(mMore->isVisible());
        QCOMPARE(mMore->pos(), more);
        // Whatever a second click does to the picker's visibility, its position stays the same.
        QTest::mouseClick(pairButton("mButtonMore"), Qt::LeftButton); // a second click leaves it
        QCOMPARE(mMore->pos(), more);
    }

    void morePickerReportsItsPair()
    {
        changePreferences([](UserPreferences &p) {
            p.recognitionLanguage = 1;
            p.voiceTranslateTargetLanguage = 8;
        });
        auto *src = child<ComboBox>(mMore, "mComboVoiceTranslateSrcLanguage");
        auto *dst = child<ComboBox>(mMore, "mComboVoiceTranslateTarLanguage");
        // The combo boxes already show the stored recognition and target languages before the
        // picker is shown.
        QCOMPARE(src->currentIndex(), 1);
        QCOMPARE(dst->currentIndex(), 8);
        mMore->show();
        dst->setCurrentIndex(12);
        QSignalSpy chosen(mMore, &ChangeTranMoreLanguageDialog::signalsChangeTranslateMoreLanguage);
        QTest::mouseClick(child<QPushButton>(mMore, "mButtonOk"), Qt::LeftButton);
        // OK reports the source index with the target the user picked, 12, not the stored 8.
        QCOMPARE(chosen, (QList<QList<QVariant>>{{1, 12}}));
        QVERIFY(mMore->isHidden());
        mMore->show();
        QTest::mouseClick(child<QPushButton>(mMore, "mButtonCancel"), Qt::LeftButton);
        QVERIFY(mMore->isHidden());
        // Cancel hides the picker without a second report.
        QCOMPARE(chosen.size(), 1);
    }

    void pointerSignals()
    {
        // Typed spies: these signals belong to the more picker's own class.
        QSignalSpy enter(mMore, &ChangeTranMoreLanguageDialog::signalsMouseEnter);
        QSignalSpy leave(mMore, &ChangeTranMoreLanguageDialog::signalsMouseLeave);
        QEvent enterEvent(QEvent::Enter);
        QEvent leaveEvent(QEvent::Leave);
        mMore->show();
        // Events are sent straight to the dialog, so no real pointer movement is needed.
        QCoreApplication::sendEvent(mMore, &enterEvent);
        QCoreApplication::sendEvent(mMore, &leaveEvent);
        QCOMPARE(enter.size(), 1);
        QCOMPARE(leave.size(), 1);

        auto *dst = child<ComboBox>(mMore, "mComboVoiceTranslateTarLanguage");
        dst->showPopup();
        QVERIFY(dst->isShowPopup());
        QCoreApplication::sendEvent(mMore, &leaveEvent); // leaving for its own open list
        QCOMPARE(leave.size(), 1);
        // Once the list is closed, leaving counts again.
        dst->hidePopup();
        QCoreApplication::sendEvent(mMore, &leaveEvent);
        QCOMPARE(leave.size(), 2);

        // The other two pickers emit the same pointer signals; they are checked by signal name and
        // are not shown first.
        for (QDialog *picker : {static_cast<QDialog *>(mSearch), static_cast<QDialog *>(mPair)}) {
            QSignalSpy in(picker, SIGNAL(signalsMouseEnter()));
            QSignalSpy out(picker, SIGNAL(signalsMouseLeave()));
            QCoreApplication::sendEvent(picker, &enterEvent);
            QCoreApplication::sendEvent(picker, &leaveEvent);
            QCOMPARE(in.size(), 1);
            QCOMPARE(out.size(), 1);
        }
    }
};

VELMORA_TEST(tst_LanguagePickers)
#include "tst_LanguagePickers.moc"
