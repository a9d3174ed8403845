#include "VelmoraTest.h"
#include "CommandWordStore.h"
#include "MainWindowFixture.h"

#include "app/Constants.h"
#include "app/DBManager.h"
#include "mainwindow/FilePicker.h"
#include "mainwindow/LineEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

using MainWindowFixture::child;
using namespace CommandWordStore;

namespace {

int page()
{
    return child<QStackedWidget>("stackedWidget")->currentIndex();
}

void click(const char *button)
{
    child<QPushButton>(button)->click();
}

} // namespace

// The command-word editor pages: how each type shapes the page, adding and
// editing through the presenter into the database, and back to the list.
class tst_MainWindowEditor : public QObject
{
    Q_OBJECT

private:
    MainWindow *mWindow = nullptr;
    QList<FilePicker::Request> mPicks;

private slots:
    void initTestCase()
    {
        mWindow = MainWindowFixture::window();
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
        FilePicker::setForTest([this](const FilePicker::Request &request) {
            mPicks << request;
            return request.folder ? QStringLiteral("/srv/picked folder") : QStringLiteral("/srv/picked.txt");
        });
    }

    void cleanupTestCase() { FilePicker::setForTest({}); }

    void init()
    {
        clearWords();
        mWindow->presenter()->loadUserCommand();
        click("mACButtonCancel");
        click("mECButtonCancel");
        mPicks.clear();
    }

    void addPageTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("selectFile");
        QTest::addColumn<QString>("hint"); // empty: hidden
        QTest::addColumn<QString>("commandPlaceholder");
        QTest::addColumn<QString>("contentPlaceholder");
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QTest::newRow("file") << 1 << false << true << "" << "待办事项" << documents + "/待办事项.docx";
        QTest::newRow("folder") << 2 << false << true << "" << "下载" << downloads;
        QTest::newRow("shortcut") << 3 << true << false << "Tips:若快捷键不能设置，请先退出相关程序，再进行设置！"
                                  << "全选"
                                  << "Contrl + A";
        QTest::newRow("web page") << 0 << false << false << "Tips:请添加(http://)或(https://)" << "我想搜索"
                                  << "https://www.baidu.com";
    }

    // A type change on page 4 reshapes the page and always empties both fields.
    void addPageTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, shortcut);
        QFETCH(bool, selectFile);
        QFETCH(QString, hint);
        QFETCH(QString, commandPlaceholder);
        QFETCH(QString, contentPlaceholder);
        click("mButtonAdd");
        QCOMPARE(page(), 4);
        auto *combo = child<QComboBox>("mACComboCommandType");
        combo->setCurrentIndex(type == 0 ? 2 : 0);
        child<QLineEdit>("mACEditCommand")->setText("打开");
        child<QLineEdit>("mACEditContent")->setText("something typed");
        combo->setCurrentIndex(type);

        QVERIFY(child<QLineEdit>("mACEditCommand")->text().isEmpty());
        QVERIFY(child<QLineEdit>("mACEditContent")->text().isEmpty());
        QCOMPARE(child<LineEdit>("mACEditContent")->isShortcutMode(), shortcut);
        QCOMPARE(!child("mACButtonSelectFile")->isHidden(), selectFile);
        QCOMPARE(!child("mACLabelKeyHint")->isHidden(), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(child<QLabel>("mACLabelKeyHint")->text(), hint);
        QCOMPARE(child<QLineEdit>("mACEditCommand")->placeholderText(), commandPlaceholder);
        QCOMPARE(child<QLineEdit>("mACEditContent")->placeholderText(), contentPlaceholder);
        QVERIFY(child("mACLabelName")->styleSheet().contains(QString("text000%1.png").arg(type + 1)));
    }

    // A type change on page 5 reshapes the page and keeps both texts.
    void editPageTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("selectFile");
        QTest::addColumn<bool>("hint");
        QTest::newRow("file") << 1 << false << true << false;
        QTest::newRow("folder") << 2 << false << true << false;
        QTest::newRow("shortcut") << 3 << true << false << true;
        QTest::newRow("web page") << 0 << false << false << false;
    }

    void editPageTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, shortcut);
        QFETCH(bool, selectFile);
        QFETCH(bool, hint);
        auto *combo = child<QComboBox>("mECComboCommandType");
        combo->setCurrentIndex(type == 0 ? 2 : 0);
        child<QLineEdit>("mECEditCommand")->setText("打开");
        child<QLineEdit>("mECEditContent")->setText("kept");
        combo->setCurrentIndex(type);
        QCOMPARE(child<QLineEdit>("mECEditCommand")->text(), QString("打开"));
        QCOMPARE(child<QLineEdit>("mECEditContent")->text(), QString("kept"));
        QCOMPARE(child<LineEdit>("mECEditContent")->isShortcutMode(), shortcut);
        QCOMPARE(!child("mECButtonSelectFile")->isHidden(), selectFile);
        QCOMPARE(!child("mECLabelKeyHint")->isHidden(), hint);
        QCOMPARE(child<QLabel>("mECLabelKeyHint")->text(), QString("Tips:若快捷键不能设置，请先退出相关程序，再进行设置！"));
        QVERIFY(child("mECLabelName")->styleSheet().contains(QString("text000%1.png").arg(type + 1)));
    }

    void editWithoutCurrentRow_data()
    {
        QTest::addColumn<int>("words");
        QTest::newRow("empty list") << 0;
        QTest::newRow("no current row") << 2;
    }

    void editWithoutCurrentRow()
    {
        QFETCH(int, words);
        for (int i = 0; i < words; ++i)
            addWord(QString("打开网站%1").arg(i), "https://example.org", 0);
        child<QStackedWidget>("stackedWidget")->setCurrentIndex(1);
        child<QTableWidget>("mCustomTable")->setCurrentIndex(QModelIndex());
        click("mButtonEdit");
        QCOMPARE(page(), 1);
        QCOMPARE(child<QLabel>("label")->text(), QString("请选择要编辑的命令词！"));
        QVERIFY(mWindow->findChild<QTimer *>("mWarningTimer")->isActive());
        child<QLabel>("label")->clear();
    }

    void editShortcutWord()
    {
        addWord("打开网站", "https://example.org", 0);
        addWord("全部选中", "Control+A", 3, "59#,#0");
        // Newest first: row 0 is the shortcut word.
        auto *table = child<QTableWidget>("mCustomTable");
        QCOMPARE(table->item(0, 1)->text(), QString("全部选中"));
        table->setCurrentCell(0, 1);
        click("mButtonEdit");
        QCOMPARE(page(), 5);
        QCOMPARE(child<QComboBox>("mECComboCommandType")->currentIndex(), 3);
        QCOMPARE(child<QLineEdit>("mECEditCommand")->text(), QString("全部选中"));
        QCOMPARE(child<QLineEdit>("mECEditContent")->text(), QString("Control+A"));
        QVERIFY(child<LineEdit>("mECEditContent")->isShortcutMode());
        QVERIFY(child("mECButtonSelectFile")->isHidden());
        QVERIFY(!child("mECLabelKeyHint")->isHidden());

        // Saved with a new keyword: the word keeps its codes and the list shows it.
        child<QLineEdit>("mECEditCommand")->setText("全选文字");
        click("mECButtonSave");
        QCOMPARE(page(), 1);
        QCOMPARE(child<QComboBox>("mECComboCommandType")->currentIndex(), 0);
        QVERIFY(child<QLineEdit>("mECEditCommand")->text().isEmpty());
        const QList<CommandWord> words = storedWords();
        QCOMPARE(words.size(), 2);
        QCOMPARE(words.first().keyword, QString("全选文字"));
        QCOMPARE(words.first().pro, QString("59#,#0"));
        QCOMPARE(table->item(0, 1)->text(), QString("全选文字"));
    }

    void addAndCancel()
    {
        click("mButtonAdd");
        auto *combo = child<QComboBox>("mACComboCommandType");
        combo->setCurrentIndex(2);
        child<QLineEdit>("mACEditCommand")->setText("下");
        child<QLineEdit>("mACEditContent")->setText("/srv/downloads");
        // Refused: the presenter's warning, the page as it was.
        click("mACButtonSave");
        QCOMPARE(page(), 4);
        QVERIFY(!child<QLabel>("mACWarning")->text().isEmpty());
        QCOMPARE(child<QLineEdit>("mACEditContent")->text(), QString("/srv/downloads"));
        QVERIFY(storedWords().isEmpty());

        child<QLineEdit>("mACEditCommand")->setText("下载目录");
        click("mACButtonSave");
        QCOMPARE(page(), 1);
        const QList<CommandWord> words = storedWords();
        QCOMPARE(words.size(), 1);
        QCOMPARE(words.first().keyword, QString("下载目录"));
        QCOMPARE(words.first().target, QString("/srv/downloads"));
        QCOMPARE(words.first().type, 2);
        QCOMPARE(child<QTableWidget>("mCustomTable")->item(0, 2)->text(), QString("/srv/downloads"));
        // Ready for the next visit: web page, empty fields.
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(child<QLineEdit>("mACEditCommand")->text().isEmpty());
        QVERIFY(child<QLineEdit>("mACEditContent")->text().isEmpty());

        click("mButtonAdd");
        combo->setCurrentIndex(1);
        child<QLineEdit>("mACEditCommand")->setText("待办事项");
        click("mACButtonCancel");
        QCOMPARE(page(), 1);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(child<QLineEdit>("mACEditCommand")->text().isEmpty());
        QCOMPARE(storedWords().size(), 1);
    }

    // A combination held down in the target field is stored with the keys' codes.
    void capturedShortcutIsStored()
    {
        click("mButtonAdd");
        child<QComboBox>("mACComboCommandType")->setCurrentIndex(3);
        child<QLineEdit>("mACEditCommand")->setText("全选");
        auto *field = child<LineEdit>("mACEditContent");
        // One event per key, as the window system delivers them (QTest's modifier
        // argument would add presses and releases of its own).
        QTest::keyPress(field, Qt::Key_Control);
        QTest::keyPress(field, Qt::Key_A);
        QTest::keyRelease(field, Qt::Key_A);
        QTest::keyRelease(field, Qt::Key_Control);
        QCOMPARE(field->text(), QString("Control+A"));
        click("mACButtonSave");
        QCOMPARE(page(), 1);
        const QList<CommandWord> words = storedWords();
        QCOMPARE(words.size(), 1);
        QCOMPARE(words.first().type, 3);
        QCOMPARE(words.first().target, QString("Control+A"));
        QCOMPARE(words.first().pro, QString("%1#,#%2").arg(macKeyCodeForQtKey(Qt::Key_Control)).arg(macKeyCodeForQtKey(Qt::Key_A)));
    }

    void selectFile_data()
    {
        QTest::addColumn<int>("editPage");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("picked"); // empty: no picker
        QTest::newRow("add, file") << 0 << 1 << "/srv/picked.txt";
        QTest::newRow("add, folder") << 0 << 2 << "/srv/picked folder";
        QTest::newRow("add, web page") << 0 << 0 << "";
        QTest::newRow("add, shortcut") << 0 << 3 << "";
        QTest::newRow("edit, file") << 1 << 1 << "/srv/picked.txt";
        QTest::newRow("edit, folder") << 1 << 2 << "/srv/picked folder";
        QTest::newRow("edit, web page") << 1 << 0 << "";
    }

    void selectFile()
    {
        QFETCH(int, editPage);
        QFETCH(int, type);
        QFETCH(QString, picked);
        const QString prefix = editPage ? "mEC" : "mAC";
        child<QStackedWidget>("stackedWidget")->setCurrentIndex(editPage ? 5 : 4);
        child<QComboBox>(prefix + "ComboCommandType")->setCurrentIndex(type);
        child<QLineEdit>(prefix + "EditContent")->setText("before");
        child<QPushButton>(prefix + "ButtonSelectFile")->click();
        QCOMPARE(mPicks.size(), picked.isEmpty() ? 0 : 1);
        QCOMPARE(child<QLineEdit>(prefix + "EditContent")->text(), picked.isEmpty() ? QString("before") : picked);
        if (!picked.isEmpty())
            QCOMPARE(mPicks.first().folder, type == 2);
    }
};

VELMORA_TEST(tst_MainWindowEditor)
#include "tst_MainWindowEditor.moc"
