#include "VelmoraTest.h"

#include "CommandWordStore.h"
#include "PresenterFixture.h"

#include "app/DBManager.h"
#include "mainwindow/FilePicker.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using PresenterFixture::Presenter;

Q_DECLARE_METATYPE(QList<CommandWord>)

using namespace CommandWordStore;

// Command words: the save checks of both pages, the key codes of a shortcut,
// deleting selected rows, loading into the list and the voice input, pickers.
class tst_PresenterCommandWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<CommandWord>>();
    }

    void init()
    {
        PresenterFixture::resetPreferences();
        clearWords();
    }

    void cleanup()
    {
        FilePicker::setForTest({});
    }

    void saveChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("warning"); // empty: stored
        QTest::addColumn<QString>("stored");  // the keyword as stored

        const QString tooShort = QStringLiteral("* 命令词长度必须要大于一个字！！！");
        const QString noTarget = QStringLiteral("* 内容不能为空！！！");
        QTest::newRow("one character and a full stop") << 0 << "淘。" << "http://a.example" << tooShort << "";
        QTest::newRow("punctuation is dropped") << 0 << "淘宝？" << "http://a.example" << "" << "淘宝";
        QTest::newRow("all eight marks") << 0 << "。打.开？?,，!！网" << "http://a.example" << "" << "打开网";
        QTest::newRow("a blank counts") << 1 << " 文" << "/tmp/file" << "" << " 文";
        QTest::newRow("a target of blanks is a target") << 2 << "目录" << "   " << "" << "目录";
        QTest::newRow("empty target") << 0 << "淘宝" << "" << noTarget << "";
        QTest::newRow("keyword first") << 0 << "淘" << "" << tooShort << "";
    }

    void saveChecks()
    {
        QFETCH(int, type);
        QFETCH(QString, keyword);
        QFETCH(QString, target);
        QFETCH(QString, warning);
        QFETCH(QString, stored);
        Presenter p;
        p.view.answers.addType = type;
        p.view.answers.addCommand = keyword;
        p.view.answers.addContent = target;
        const int result = p->onAddCommandButtonSumbit();
        QCOMPARE(result, warning.isEmpty() ? 0 : -1);
        if (warning.isEmpty()) {
            QCOMPARE(p.view.count("setAddCommandWarningText"), 0);
            QCOMPARE(keywords(storedWords()), QStringList{stored});
            QCOMPARE(storedWords().first().type, type);
            QCOMPARE(storedWords().first().target, target);
        } else {
            QCOMPARE(p.view.values("setAddCommandWarningText"), QVariantList{warning});
            QVERIFY(storedWords().isEmpty());
            // The warning goes away by itself.
            QTRY_COMPARE_WITH_TIMEOUT(p.view.count("closeWarningHint"), 1, 10000);
        }
    }

    void shortcutCodes_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("pro");
        QTest::newRow("Esc then F1") << QList<int>{Qt::Key_Escape, Qt::Key_F1} << "53#,#122";
        QTest::newRow("a key not in the table") << QList<int>{Qt::Key_Control, 0x7FFFFFF} << QString("%1#,#0").arg(59);
        QTest::newRow("nothing captured") << QList<int>{} << "";
    }

    void shortcutCodes()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, pro);
        Presenter p;
        if (keys.contains(Qt::Key_Control))
            QCOMPARE(p->getWinKey(Qt::Key_Control), 59);
        QCOMPARE(p->buildShortcut(keys), pro);

        // Saved as a shortcut from the add page (type index 3 and above).
        p.view.answers.addType = 3;
        p.view.answers.addCommand = "快捷";
        p.view.answers.addContent = "esc + F1";
        p->setShortcutList(keys);
        QCOMPARE(p->onAddCommandButtonSumbit(), 0);
        QCOMPARE(storedWords().first().type, 3);
        QCOMPARE(storedWords().first().pro, pro);
    }

    void editKeepsTheWordsOwnCodes()
    {
        addWord("复制", "Command + C", 3, "55#,#8");
        addWord("粘贴", "Command + V", 3, "55#,#9");
        Presenter p;
        p->loadUserCommand();
        QCOMPARE(keywords(p->getCommandWords()), (QStringList{"粘贴", "复制"}));

        // A capture made for another word on the add page.
        p->setShortcutList({Qt::Key_F1});

        // Edit "复制" (row 1), change only its keyword: its codes stay.
        p->getCurrentEditCommandId(1);
        p.view.answers.editType = 3;
        p.view.answers.editCommand = "拷贝";
        p.view.answers.editContent = "Command + C";
        QCOMPARE(p->onEditCommandButtonSumbit(), 0);
        QList<CommandWord> words = storedWords();
        QCOMPARE(keywords(words), (QStringList{"粘贴", "拷贝"}));
        QCOMPARE(words.at(1).pro, QStringLiteral("55#,#8"));

        // A new capture on the edit page replaces them; an empty one does not count.
        p->loadUserCommand();
        p->getCurrentEditCommandId(1);
        p->setShortcutList({});
        QCOMPARE(p->onEditCommandButtonSumbit(), 0);
        QCOMPARE(storedWords().at(1).pro, QStringLiteral("55#,#8"));
        p->getCurrentEditCommandId(1);
        p->setShortcutList({Qt::Key_Escape});
        QCOMPARE(p->onEditCommandButtonSumbit(), 0);
        QCOMPARE(storedWords().at(1).pro, QStringLiteral("53"));
    }

    void editChecksLikeAdd()
    {
        addWord("打开", "http://a.example");
        Presenter p;
        p->loadUserCommand();
        p->getCurrentEditCommandId(0);
        p.view.answers.editType = 0;
        p.view.answers.editCommand = "开!";
        p.view.answers.editContent = "http://b.example";
        QCOMPARE(p->onEditCommandButtonSumbit(), -1);
        QCOMPARE(p.view.values("setEditCommandWarningText"), QVariantList{"* 命令词长度必须要大于一个字！！！"});
        QCOMPARE(p.view.count("setAddCommandWarningText"), 0);
        QCOMPARE(storedWords().first().target, QStringLiteral("http://a.example"));
    }

    void deletes_data()
    {
        QTest::addColumn<QList<int>>("selectedRows"); // as the view reports them
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("left");

        // Words load newest first: w3, w2, w1, w0.
        QTest::newRow("one row, both cells") << QList<int>{1, 1} << true << QStringList{"w3", "w1", "w0"};
        QTest::newRow("three rows") << QList<int>{0, 0, 1, 1, 3, 3} << true << QStringList{"w1"};
        QTest::newRow("one cell of a row") << QList<int>{2} << true << QStringList{"w3", "w2", "w0"};
        QTest::newRow("an empty row") << QList<int>{6, 6} << true << QStringList{"w3", "w2", "w1", "w0"};
        QTest::newRow("refused") << QList<int>{0, 0} << false << QStringList{"w3", "w2", "w1", "w0"};
    }

    void deletes()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(bool, confirm);
        QFETCH(QStringList, left);
        for (const char *word : {"w0", "w1", "w2", "w3"})
            addWord(word, "http://example.org");
        Presenter p;
        p->loadUserCommand();
        p.view.answers.selectedRows = selectedRows;
        p.view.answers.confirmDelete = confirm;
        p->onButtonDeleteCommand();
        QCOMPARE(p.view.count("execDelPopupView"), 1);
        QCOMPARE(keywords(storedWords()), left);
    }

    void nothingSelectedAsksNothing()
    {
        addWord("w0", "http://example.org");
        Presenter p;
        p->onButtonDeleteCommand();
        QCOMPARE(p.view.count("execDelPopupView"), 0);
        QCOMPARE(storedWords().size(), 1);
    }

    void loadFillsTheListAndTheVoiceInput()
    {
        for (int i = 0; i < 15; ++i)
            addWord(QStringLiteral("词%1").arg(i), "http://example.org");
        Presenter p;
        QSignalSpy loaded(p.presenter.get(), &MainWindowPresenter::signalLoadUserCommandWord);
        p->loadUserCommand();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().value<QList<CommandWord>>().size(), 15);
        QCOMPARE(p.view.values("setCustomTableRowCount"), QVariantList{15});
        QCOMPARE(p.view.count("setQTableWidgetItemIcon"), 15);
        QCOMPARE(p.view.calls("setQTableWidgetItemIcon").first().at(1).value<CommandWord>().keyword,
                 QStringLiteral("词14"));

        // Fewer words than rows: at least the view's row count.
        clearWords();
        addWord("w0", "http://example.org");
        p.view.clear();
        p->loadUserCommand();
        QCOMPARE(p.view.operations().first(), QStringLiteral("clearCustomTableContents"));
        QCOMPARE(p.view.values("setCustomTableRowCount"), QVariantList{12});
    }

    void deletingTheLastWordEmptiesTheVoiceInputsList()
    {
        addWord("w0", "http://example.org");
        Presenter p;
        QSignalSpy loaded(p.presenter.get(), &MainWindowPresenter::signalLoadUserCommandWord);
        p->loadUserCommand();
        p.view.answers.selectedRows = {0};
        p.view.clear();
        p->onButtonDeleteCommand();
        QVERIFY(storedWords().isEmpty());
        QCOMPARE(loaded.count(), 2);
        QVERIFY(loaded.last().first().value<QList<CommandWord>>().isEmpty());
        // The rows keep their number.
        QCOMPARE(p.view.count("setCustomTableRowCount"), 0);
    }

    void pickers_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("addContent");
        QTest::addColumn<QString>("editContent");
        QTest::newRow("file on the add page") << "file" << 4 << "/home/u/Desktop/a.txt" << "/home/u/Desktop/a.txt" << "";
        QTest::newRow("folder on the edit page") << "folder" << 5 << "/home/u/Desktop/d" << "" << "/home/u/Desktop/d";
        QTest::newRow("another page") << "file" << 1 << "/home/u/a.txt" << "" << "";
        QTest::newRow("cancelled") << "folder" << 4 << "" << "" << "";
    }

    void pickers()
    {
        QFETCH(QString, picker);
        QFETCH(int, page);
        QFETCH(QString, answer);
        QFETCH(QString, addContent);
        QFETCH(QString, editContent);
        FilePicker::Request asked;
        FilePicker::setForTest([&](const FilePicker::Request &request) {
            asked = request;
            return answer;
        });
        Presenter p;
        p.view.answers.currentStackedWidgetIndex = page;
        if (picker == "file")
            p->showDesktopFile();
        else
            p->showDesktopFolder();
        QCOMPARE(asked.folder, picker == "folder");
        QCOMPARE(asked.caption, picker == "folder" ? QStringLiteral("选择文件夹") : QStringLiteral("选择文件"));
        QCOMPARE(asked.startFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(p.view.values("setAddCommandContent"), addContent.isEmpty() ? QVariantList() : QVariantList{addContent});
        QCOMPARE(p.view.values("setEditCommandContent"), editContent.isEmpty() ? QVariantList() : QVariantList{editContent});
    }
};

VELMORA_TEST(tst_PresenterCommandWords)
#include "tst_PresenterCommandWords.moc"
