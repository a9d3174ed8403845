#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "Screenshots.h"
#include "app/PreferencesUtils.h"
#include "dialogs/PreferenceSettingDialog.h"
#include "dialogs/PreferenceSettingPresenter.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

int UserPreferences::*member(const QString &name)
{
    if (name == "isClickMode")
        return &UserPreferences::isClickMode;
    if (name == "isAutoSendMode")
        return &UserPreferences::isAutoSendMode;
    if (name == "isEnterSend")
        return &UserPreferences::isEnterSend;
    if (name == "isSpaceSend")
        return &UserPreferences::isSpaceSend;
    return &UserPreferences::isDelAllSign;
}

// Stores the five flags the dialog edits; every other setting at its default.
void storeFlags(int clickMode, int autoSend, int enter, int space, int delAll)
{
    UserPreferences preferences = PreferencesUtils::getInstance()->getUserPreferences();
    preferences.isClickMode = clickMode;
    preferences.isAutoSendMode = autoSend;
    preferences.isEnterSend = enter;
    preferences.isSpaceSend = space;
    preferences.isDelAllSign = delAll;
    PreferencesUtils::getInstance()->setUserPreferences(preferences);
}

} // namespace

// Every click stores at once; a broadcast from elsewhere moves the widgets.
class tst_PreferenceSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        storeFlags(0, 1, 1, 1, 0);
    }

    void layout()
    {
        PreferenceSettingDialog dialog;
        PreferenceSettingPresenter presenter(&dialog);
        QCOMPARE(dialog.size(), QSize(504, 384));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        const QList<QPair<QString, QRect>> geometries = {
            {"ShadowFrame", {0, 0, 504, 384}},
            {"bgFrame", {0, 0, 504, 384}},
            {"sendMode", {200, 110, 281, 121}},
            {"mRadioButtonAutoSend", {150, 5, 24, 24}},
            {"mRadioButtonClickSend", {10, 5, 24, 24}},
            {"mCheckBoxEnterKeySend", {10, 45, 24, 24}},
            {"mCheckBoxSpaceKeySend", {10, 80, 24, 24}},
            {"mCheckBoxClick", {210, 67, 24, 24}},
            {"mButtonOk", {200, 310, 104, 36}},
            {"mCheckBoxDelAllSign", {210, 240, 24, 24}},
        };
        for (const auto &entry : geometries) {
            auto *widget = dialog.findChild<QWidget *>(entry.first);
            QVERIFY2(widget, qPrintable(entry.first));
            QCOMPARE(widget->geometry(), entry.second);
        }
        // The two radio buttons exclude each other through their frame.
        QCOMPARE(dialog.findChild<QWidget *>("mRadioButtonAutoSend")->parentWidget()->objectName(),
                 QStringLiteral("sendMode"));
        dialog.show();
        QVERIFY(velmora_test::saveScreenshot(&dialog, "preference-main"));
        QTest::mouseClick(dialog.findChild<QPushButton *>("mButtonOk"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    // "stores": the value stored after each click, -1 for a click that stores nothing.
    void clicksStore_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("shownChecked");
        QTest::addColumn<QList<int>>("stores");
        QTest::newRow("enter: a stored 2 shows checked") << "mCheckBoxEnterKeySend" << "isEnterSend" << 2 << true
                                                         << QList<int>{0, 1};
        QTest::newRow("space") << "mCheckBoxSpaceKeySend" << "isSpaceSend" << 0 << false << QList<int>{1, 0};
        QTest::newRow("click mode") << "mCheckBoxClick" << "isClickMode" << 0 << false << QList<int>{1, 0};
        QTest::newRow("drop all punctuation") << "mCheckBoxDelAllSign" << "isDelAllSign" << 1 << true
                                              << QList<int>{0};
        QTest::newRow("send on demand, then again") << "mRadioButtonClickSend" << "isAutoSendMode" << 1 << false
                                                    << QList<int>{0, -1};
        QTest::newRow("send automatically") << "mRadioButtonAutoSend" << "isAutoSendMode" << 0 << false
                                            << QList<int>{1, -1};
        QTest::newRow("the checked radio") << "mRadioButtonAutoSend" << "isAutoSendMode" << 2 << true
                                           << QList<int>{-1};
    }

    void clicksStore()
    {
        QFETCH(QString, widget);
        QFETCH(QString, field);
        QFETCH(int, stored);
        QFETCH(bool, shownChecked);
        QFETCH(QList<int>, stores);
        UserPreferences preferences = PreferencesUtils::getInstance()->getUserPreferences();
        preferences.*member(field) = stored;
        PreferencesUtils::getInstance()->setUserPreferences(preferences);

        PreferenceSettingDialog dialog;
        dialog.show();
        auto *button = dialog.findChild<QAbstractButton *>(widget);
        QCOMPARE(button->isChecked(), shownChecked);
        QSignalSpy broadcasts(PreferencesUtils::getInstance(), &PreferencesUtils::signalPreferencesChange);
        for (int expected : stores) {
            const int before = broadcasts.size();
            QTest::mouseClick(button, Qt::LeftButton);
            const int value = PreferencesUtils::getInstance()->getUserPreferences().*member(field);
            if (expected < 0) {
                QCOMPARE(broadcasts.size(), before);
                continue;
            }
            QCOMPARE(broadcasts.size(), before + 1);
            QCOMPARE(value, expected);
            QCOMPARE(button->isChecked(), expected != 0 || qobject_cast<QRadioButton *>(button));
        }
    }

    void broadcastFromElsewhereMovesTheWidgets()
    {
        PreferenceSettingDialog dialog;
        auto checked = [&dialog](const char *name) { return dialog.findChild<QAbstractButton *>(name)->isChecked(); };
        QVERIFY(!checked("mCheckBoxClick"));
        QVERIFY(checked("mRadioButtonAutoSend"));

        UserPreferences elsewhere = PreferencesUtils::getInstance()->getUserPreferences();
        elsewhere.isClickMode = 1;
        elsewhere.isAutoSendMode = 0;
        elsewhere.isEnterSend = 0;
        elsewhere.isSpaceSend = 0;
        elsewhere.isDelAllSign = 1;
        elsewhere.textTranslateMode = 1;
        PreferencesUtils::getInstance()->setUserPreferences(elsewhere);
        QVERIFY(checked("mCheckBoxClick"));
        QVERIFY(checked("mRadioButtonClickSend"));
        QVERIFY(!checked("mRadioButtonAutoSend"));
        QVERIFY(!checked("mCheckBoxEnterKeySend"));
        QVERIFY(!checked("mCheckBoxSpaceKeySend"));
        QVERIFY(checked("mCheckBoxDelAllSign"));

        // The dialog's copy followed too: its next store keeps the other change.
        dialog.show();
        QTest::mouseClick(dialog.findChild<QAbstractButton *>("mCheckBoxSpaceKeySend"), Qt::LeftButton);
        const UserPreferences now = PreferencesUtils::getInstance()->getUserPreferences();
        QCOMPARE(now.isSpaceSend, 1);
        QCOMPARE(now.textTranslateMode, 1);
        QCOMPARE(now.isClickMode, 1);

        // Disabling the click-mode box keeps its state.
        dialog.setSignalClickModeEnable(false);
        QVERIFY(!dialog.findChild<QWidget *>("mCheckBoxClick")->isEnabled());
        QVERIFY(checked("mCheckBoxClick"));
    }
};

VELMORA_TEST(tst_PreferenceSettingDialog)
#include "tst_PreferenceSettingDialog.moc"
