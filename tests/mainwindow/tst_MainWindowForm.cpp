#include "VelmoraTest.h"
#include "CommandWordStore.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"

#include "mainwindow/ComboBox.h"
#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

// The main window's form as setupUi builds it on a bare window: every widget by
// name, class, parent and place (those lying outside their page included), the
// pages, the combo items and the stacking that decides what can be clicked.
// Then what the real window changes while it is built, its menu, and a picture
// of each of its pages.
class tst_MainWindowForm : public QObject
{
    Q_OBJECT

private:
    QMainWindow mBare;
    Ui::MainWindow mForm;
    MainWindow *mWindow = nullptr;

    template <typename T = QWidget>
    T *widget(const QString &name)
    {
        return mBare.findChild<T *>(name);
    }
    template <typename T = QWidget>
    T *windowWidget(const QString &name)
    {
        return mWindow->findChild<T *>(name);
    }

private slots:
    void initTestCase()
    {
        mForm.setupUi(&mBare);
        mBare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mBare));
    }

    void form()
    {
        QCOMPARE(mBare.objectName(), QString("MainWindow"));
        QCOMPARE(mBare.size(), QSize(504, 720));
        QCOMPARE(mBare.windowTitle(), QString("MainWindow"));
        QCOMPARE(mBare.centralWidget()->objectName(), QString("centralwidget"));
        // setupUi ends on the preference page.
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 6);
        QMainWindow named;
        named.setObjectName("Named");
        Ui::MainWindow form;
        form.setupUi(&named);
        QCOMPARE(named.objectName(), QString("Named"));
    }

    void widgets_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        struct Row {
            const char *name, *cls, *parent;
            int x, y, w, h;
        };
        const Row rows[] = {
            // frame
            {"stackedWidget", "QStackedWidget", "centralwidget", 0, 48, 504, 594},
            {"mButtonClose", "QPushButton", "centralwidget", 465, 3, 36, 42},
            {"mButtonMinimize", "QPushButton", "centralwidget", 432, 3, 36, 42},
            {"Navigation", "QLabel", "centralwidget", 0, 0, 504, 48},
            {"groupBox", "QGroupBox", "centralwidget", 0, 642, 504, 78},
            {"mRadioMouseSetting", "QRadioButton", "groupBox", 378, 0, 126, 78},
            {"mRadioAppSetting", "QRadioButton", "groupBox", 252, 0, 126, 78},
            {"mRadioCustomSetting", "QRadioButton", "groupBox", 126, 0, 126, 78},
            {"mRadioVelmora", "QRadioButton", "groupBox", 0, 0, 126, 78},
            {"mButtonMenu", "QPushButton", "centralwidget", 396, 3, 36, 42},
            // page 0
            {"VelmoraBg", "QLabel", "VelmoraLayout", 0, 0, 504, 594},
            {"mTextVolume", "QLabel", "VelmoraLayout", 0, 0, 0, 0},
            {"textBrowser", "QTextBrowser", "VelmoraLayout", 0, 0, 0, 0},
            {"lineEdit", "QLineEdit", "VelmoraLayout", 0, 0, 100, 0},
            {"mImageBLE", "QLabel", "VelmoraLayout", 410, 500, 40, 40},
            {"mImage24G", "QLabel", "VelmoraLayout", 410, 500, 40, 40},
            // page 1
            {"CustomSettingBgFrame", "QFrame", "CustomSettingLayout", 0, 0, 504, 594},
            {"menu", "QLabel", "CustomSettingBgFrame", 0, 0, 504, 42},
            {"mButtonAdd", "QPushButton", "CustomSettingBgFrame", 30, 530, 102, 36},
            {"mButtonDelete", "QPushButton", "CustomSettingBgFrame", 260, 530, 102, 36},
            {"mButtonEdit", "QPushButton", "CustomSettingBgFrame", 380, 530, 102, 36},
            {"mCustomTable", "QTableWidget", "CustomSettingBgFrame", 0, 42, 504, 420},
            {"label", "QLabel", "CustomSettingBgFrame", 110, 480, 281, 31},
            // page 2
            {"AppSettingBgFrame", "QFrame", "AppSettingLayout", 0, 0, 504, 594},
            {"mComboVoiceTranslateTarLanguage", "ComboBox", "AppSettingBgFrame", 105, 210, 364, 36},
            {"mCheckTextTranslateOnOff", "QCheckBox", "AppSettingBgFrame", 410, 260, 64, 33},
            {"mCheckCalendarPhrasesOnOff", "QCheckBox", "AppSettingBgFrame", 410, 318, 60, 30},
            {"mCheckUpdateHintOnOff", "QCheckBox", "AppSettingBgFrame", 600, 462, 60, 30},
            {"mCheckAutoRunOnOff", "QCheckBox", "AppSettingBgFrame", 600, 354, 60, 30},
            {"mButtonPreferenceSetting", "QPushButton", "AppSettingBgFrame", 177, 530, 150, 48},
            {"mComboRestTime", "ComboBox", "AppSettingBgFrame", 600, 392, 90, 30},
            {"mComboVoiceTranslateSrcLanguage", "ComboBox", "AppSettingBgFrame", 105, 168, 364, 36},
            {"mComboDictationLanguage", "ComboBox", "AppSettingBgFrame", 105, 57, 364, 36},
            {"mComboTextTranslateLanguage", "ComboBox", "AppSettingBgFrame", 105500, 321, 364, 36},
            // page 3
            {"MouseSettingBgFrame", "QFrame", "MouseSettingLayout", 0, 0, 504, 594},
            {"mCheckLightingEffectStatus", "QCheckBox", "MouseSettingBgFrame", 40, 340, 80, 30},
            {"mCheckLowbatStatus", "QCheckBox", "MouseSettingBgFrame", 40, 280, 80, 30},
            {"mCheckShakeStatus", "QCheckBox", "MouseSettingBgFrame", 40, 400, 80, 30},
            {"mCheckSoundEffectStatus", "QCheckBox", "MouseSettingBgFrame", 40, 460, 80, 30},
            {"mCheckLightingEffectOnOff", "QCheckBox", "MouseSettingBgFrame", 400, 340, 64, 36},
            {"mCheckShakeOnOff", "QCheckBox", "MouseSettingBgFrame", 400, 400, 64, 36},
            {"mCheckSoundEffectOnOff", "QCheckBox", "MouseSettingBgFrame", 400, 460, 64, 36},
            {"mDeviceRadioGroupMouseDPI", "QGroupBox", "MouseSettingBgFrame", 0, 56, 504, 161},
            {"mDeviceRadioLevel0", "QRadioButton", "mDeviceRadioGroupMouseDPI", 39, 50, 84, 108},
            {"mDeviceRadioLevel1", "QRadioButton", "mDeviceRadioGroupMouseDPI", 153, 50, 84, 108},
            {"mDeviceRadioLevel2", "QRadioButton", "mDeviceRadioGroupMouseDPI", 267, 50, 84, 108},
            {"mDeviceRadioLevel3", "QRadioButton", "mDeviceRadioGroupMouseDPI", 381, 50, 84, 108},
            {"mButtonExplain", "QPushButton", "MouseSettingBgFrame", 180, 530, 144, 48},
            {"mCheckLowbatOnOff", "QCheckBox", "MouseSettingBgFrame", 400, 280, 64, 36},
            // page 4
            {"AddCommandBg", "QFrame", "AddCommandLayout", 0, 0, 504, 594},
            {"mACEditContent", "LineEdit", "AddCommandBg", 110, 146, 349, 38},
            {"mACButtonSave", "QPushButton", "AddCommandBg", 72, 260, 102, 36},
            {"mACButtonCancel", "QPushButton", "AddCommandBg", 335, 260, 102, 36},
            {"mACButtonSelectFile", "QPushButton", "AddCommandBg", 410, 147, 48, 36},
            {"mACEditCommand", "QLineEdit", "AddCommandBg", 249, 94, 210, 38},
            {"mACComboCommandType", "ComboBox", "AddCommandBg", 110, 94, 140, 38},
            {"mACWarning", "QLabel", "AddCommandBg", 0, 220, 504, 30},
            {"mACLabelName", "QLabel", "AddCommandBg", 34, 130, 60, 19},
            {"mACLabelKeyHint", "QLabel", "AddCommandBg", 110, 180, 351, 25},
            // page 5
            {"EditCommandBg", "QFrame", "EditCommandLayout", 0, 0, 504, 594},
            {"mECEditContent", "LineEdit", "EditCommandBg", 110, 146, 349, 38},
            {"mECButtonSave", "QPushButton", "EditCommandBg", 72, 260, 102, 36},
            {"mECButtonCancel", "QPushButton", "EditCommandBg", 335, 260, 102, 36},
            {"mECButtonSelectFile", "QPushButton", "EditCommandBg", 410, 147, 48, 36},
            {"mECComboCommandType", "ComboBox", "EditCommandBg", 110, 94, 140, 38},
            {"mECEditCommand", "QLineEdit", "EditCommandBg", 249, 94, 210, 38},
            {"mECWarning", "QLabel", "EditCommandBg", 0, 210, 504, 30},
            {"mECLabelKeyHint", "QLabel", "EditCommandBg", 110, 180, 351, 25},
            {"mECLabelName", "QLabel", "EditCommandBg", 34, 130, 60, 19},
            // page 6
            {"PreferenceSettingBg", "QFrame", "PreferenceSettingLayout", 0, 0, 504, 594},
            {"sendMode", "QGroupBox", "PreferenceSettingBg", 3000, 133, 300, 80},
            {"mPSCheckBoxEnterKeySend", "QCheckBox", "sendMode", 10, 8, 30, 30},
            {"mPSCheckBoxSpaceKeySend", "QCheckBox", "sendMode", 10, 43, 30, 30},
            {"mPSRadioButtonAutoSend", "QRadioButton", "sendMode", 220, 200, 30, 30},
            {"mPSRadioButtonClickSend", "QRadioButton", "sendMode", 180, 200, 30, 30},
            {"mPSCheckBoxClick", "QCheckBox", "PreferenceSettingBg", 190, 88, 30, 30},
            {"mPSButtonOk", "QPushButton", "PreferenceSettingBg", 190, 340, 104, 36},
            {"mPSCheckBoxDelAllSign", "QCheckBox", "PreferenceSettingBg", 190, 135, 30, 30},
            {"label_2", "QLabel", "PreferenceSettingBg", 30, 90, 281, 31},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << QString(r.cls) << QString(r.parent) << QRect(r.x, r.y, r.w, r.h);
    }

    void widgets()
    {
        QFETCH(QString, className);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QWidget *w = widget(QTest::currentDataTag());
        QVERIFY(w);
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(w->parentWidget()->objectName(), parentName);
        QCOMPARE(w->geometry(), geometry);
    }

    void pages()
    {
        auto *stack = widget<QStackedWidget>("stackedWidget");
        const QStringList pages = {"VelmoraLayout",     "CustomSettingLayout", "AppSettingLayout",
                                   "MouseSettingLayout", "AddCommandLayout",    "EditCommandLayout",
                                   "PreferenceSettingLayout"};
        QCOMPARE(stack->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(stack->widget(i)->objectName(), pages.at(i));
        QCOMPARE(widget("CustomSettingLayout")->styleSheet(), QString("background-color:#FFFFFF;"));
    }

    void comboItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("focus");
        const QStringList speech = {"中文", "粤语", "四川话", "英语"};
        const QStringList translate = {
            "中文(简体)", "中文(繁体)", "粤语(简体)", "粤语(繁体)", "英语",       "文言文",   "日语",
            "韩语",       "法语",       "西班牙语",   "泰语",       "阿拉伯语",   "俄语",     "葡萄牙语",
            "德语",       "意大利语",   "希腊语",     "荷兰语",     "波兰语",     "保加利亚语", "爱沙尼亚语",
            "丹麦语",     "芬兰语",     "捷克语",     "罗马利亚语", "斯洛文尼亚语", "瑞典语",   "匈牙利语",
            "越南语"};
        const QStringList types = {"网页", "文件", "文件夹", "快捷键"};
        QTest::newRow("mComboDictationLanguage") << speech << false;
        QTest::newRow("mComboVoiceTranslateSrcLanguage") << speech << false;
        QTest::newRow("mComboVoiceTranslateTarLanguage") << translate << false;
        QTest::newRow("mComboTextTranslateLanguage") << translate << true;
        QTest::newRow("mComboRestTime") << QStringList{"3小时", "2.5小时", "2小时", "1小时", "不提醒"} << true;
        QTest::newRow("mACComboCommandType") << types << false;
        QTest::newRow("mECComboCommandType") << types << false;
    }

    void comboItems()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, focus);
        auto *combo = widget<ComboBox>(QTest::currentDataTag());
        QVERIFY(combo);
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, items);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->focusPolicy() != Qt::NoFocus, focus);
        QVERIFY(!combo->isEditable());
    }

    void commandTypeCombos()
    {
        mForm.retranslateUi(&mBare);
        for (const char *name : {"mACComboCommandType", "mECComboCommandType"}) {
            auto *combo = widget<ComboBox>(name);
            QCOMPARE(combo->maxCount(), 5);
            QCOMPARE(combo->iconSize(), QSize(29, 29));
            QCOMPARE(combo->count(), 4);
            // The type icons are not in the resource tree.
            for (int i = 0; i < combo->count(); ++i)
                QVERIFY(combo->itemIcon(i).pixmap(29, 29).isNull());
        }
        QVERIFY(!widget("mComboRestTime")->isEnabled());
    }

    void initialStates()
    {
        auto checked = [this](const char *name) { return widget<QAbstractButton>(name)->isChecked(); };
        QVERIFY(checked("mRadioVelmora"));
        QVERIFY(!checked("mRadioCustomSetting"));
        QVERIFY(checked("mCheckCalendarPhrasesOnOff"));
        QVERIFY(!checked("mCheckTextTranslateOnOff"));
        QVERIFY(checked("mDeviceRadioLevel1"));
        QVERIFY(!widget("mCheckLightingEffectStatus")->isEnabled());
        QVERIFY(!widget("mPSRadioButtonAutoSend")->isEnabled());
        QVERIFY(!widget("mPSRadioButtonClickSend")->isEnabled());
        const QString hint = "Tips:若快捷键不能设置，请先退出相关程序，再进行设置！";
        QCOMPARE(widget<QLabel>("mECLabelKeyHint")->text(), hint);
        QVERIFY(!widget<QLabel>("VelmoraBg")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(widget<QLabel>("VelmoraBg")->hasScaledContents());
    }

    void table()
    {
        auto *table = widget<QTableWidget>("mCustomTable");
        QCOMPARE(table->columnCount(), 3);
        QVERIFY(table->horizontalHeaderItem(0));
        QVERIFY(table->horizontalHeaderItem(1));
        QVERIFY(!table->horizontalHeaderItem(2));
        QVERIFY(table->horizontalHeader()->isHidden());
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QVERIFY(!table->showGrid());
        QVERIFY(table->alternatingRowColors());
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);
        QCOMPARE(table->iconSize(), QSize(21, 21));
        QCOMPARE(table->autoScrollMargin(), 14);
    }

    // Which widget a click at a point reaches: the frame buttons lie above the
    // title picture, the select-file buttons inside the target fields, and the
    // cover strip hides all of the click-mode box but its top two rows.
    void stacking_data()
    {
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("expected");
        QTest::newRow("close over title") << "centralwidget" << QPoint(480, 20) << "mButtonClose";
        QTest::newRow("menu over title") << "centralwidget" << QPoint(410, 20) << "mButtonMenu";
        QTest::newRow("minimise over title") << "centralwidget" << QPoint(450, 20) << "mButtonMinimize";
        QTest::newRow("select file in field") << "AddCommandBg" << QPoint(430, 160) << "mACButtonSelectFile";
        QTest::newRow("select file in edit field") << "EditCommandBg" << QPoint(430, 160) << "mECButtonSelectFile";
        QTest::newRow("strip over click box") << "PreferenceSettingBg" << QPoint(200, 100) << "label_2";
        QTest::newRow("click box top rows") << "PreferenceSettingBg" << QPoint(200, 89) << "mPSCheckBoxClick";
        QTest::newRow("delete punctuation box") << "PreferenceSettingBg" << QPoint(200, 150) << "mPSCheckBoxDelAllSign";
    }

    void stacking()
    {
        QFETCH(QString, parentName);
        QFETCH(QPoint, point);
        QFETCH(QString, expected);
        QWidget *at = widget(parentName)->childAt(point);
        QVERIFY(at);
        QCOMPARE(at->objectName(), expected);
    }

    // What the window changes of the form while it is built.
    void builtWindow()
    {
        mWindow = MainWindowFixture::window();
        QCOMPARE(mWindow->objectName(), QString("MainWindow"));
        QCOMPARE(mWindow->size(), QSize(504, 720));
        QCOMPARE(mWindow->windowTitle(), QString("Velmora"));
        QVERIFY(mWindow->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(mWindow->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(windowWidget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        for (const char *hidden : {"mImage24G", "mImageBLE", "mCheckShakeOnOff", "mCheckShakeStatus",
                                   "mCheckSoundEffectOnOff", "mCheckSoundEffectStatus", "mCheckLowbatStatus",
                                   "mCheckLowbatOnOff", "mButtonExplain", "mACButtonSelectFile",
                                   "mECButtonSelectFile", "mECLabelKeyHint"})
            QVERIFY2(windowWidget(hidden)->isHidden(), hidden);
        for (const char *shown : {"mCheckLightingEffectOnOff", "mCheckLightingEffectStatus", "mACLabelKeyHint"})
            QVERIFY2(!windowWidget(shown)->isHidden(), shown);
        QCOMPARE(windowWidget<QTableWidget>("mCustomTable")->columnWidth(0), 35);
        const QMap<QString, QString> tips = {{"mButtonAdd", "添加命令词"},
                                             {"mButtonDelete", "删除命令词"},
                                             {"mButtonEdit", "编辑命令词"},
                                             {"mComboDictationLanguage", "说话语言"},
                                             {"mComboVoiceTranslateSrcLanguage", "说话语言"},
                                             {"mComboVoiceTranslateTarLanguage", "文字语言"},
                                             {"mComboTextTranslateLanguage", "译文语言"}};
        for (auto it = tips.cbegin(); it != tips.cend(); ++it)
            QCOMPARE(windowWidget(it.key())->toolTip(), it.value());
        // Without the CPI function the three levels sit centred and the fourth is hidden.
        QCOMPARE(windowWidget("mDeviceRadioLevel0")->pos(), QPoint(63, 50));
        QCOMPARE(windowWidget("mDeviceRadioLevel1")->pos(), QPoint(210, 50));
        QCOMPARE(windowWidget("mDeviceRadioLevel2")->pos(), QPoint(357, 50));
        QVERIFY(windowWidget("mDeviceRadioLevel3")->isHidden());
    }

    void menu()
    {
        QMenu *menu = windowWidget<QPushButton>("mButtonMenu")->menu();
        QVERIFY(menu);
        QVERIFY(!menu->parent());
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            // The three icons are not in the resource tree.
            QVERIFY(action->icon().pixmap(16, 16).isNull());
        }
        QCOMPARE(texts, (QStringList{"检查更新", "软件网站", "关于我们"}));
        QCOMPARE(menu->styleSheet(), QString("QMenu{font: 15px \"Noto Sans S Chinese Medium\";}"));
    }

    // Each page reached as the user reaches it, so that the navigation bar shows
    // the button of the page: the editor pages from the list, the preferences
    // from the application settings, page 5 by editing a word of the list.
    void screenshots()
    {
        auto *stack = windowWidget<QStackedWidget>("stackedWidget");
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
        struct Step {
            int page;
            const char *radio;
            const char *button;
        };
        const Step steps[] = {
            {0, "mRadioVelmora", nullptr},
            {1, "mRadioCustomSetting", nullptr},
            {2, "mRadioAppSetting", nullptr},
            {3, "mRadioMouseSetting", nullptr},
            {4, "mRadioCustomSetting", "mButtonAdd"},
            {5, "mRadioCustomSetting", "mButtonEdit"},
            {6, "mRadioAppSetting", "mButtonPreferenceSetting"},
        };
        for (const Step &step : steps) {
            windowWidget<QAbstractButton>(step.radio)->click();
            if (step.page == 5) {
                CommandWordStore::addWord("打开下载", QDir::tempPath(), 2);
                windowWidget<QTableWidget>("mCustomTable")->setCurrentCell(0, 1);
            }
            if (step.button)
                windowWidget<QAbstractButton>(step.button)->click();
            QCOMPARE(stack->currentIndex(), step.page);
            QVERIFY(windowWidget<QAbstractButton>(step.radio)->isChecked());
            QVERIFY(velmora_test::saveScreenshot(mWindow, QString("mainwindow-%1").arg(step.page)));
        }
        windowWidget<QAbstractButton>("mPSButtonOk")->click();
        windowWidget<QAbstractButton>("mRadioVelmora")->click();
        QCOMPARE(stack->currentIndex(), 0);
    }
};

VELMORA_TEST(tst_MainWindowForm)
#include "tst_MainWindowForm.moc"
