#include "mainwindow/CommandWordEditor.h"

#include "app/Constants.h"
#include "app/DBManager.h"
#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/TextUtils.h"
#include "mainwindow/FilePicker.h"
#include "mainwindow/MainWindowView.h"

#include <QDebug>
#include <QStandardPaths>
#include <QTimer>

CommandWordEditor::CommandWordEditor(MainWindowView *view, const PresenterIntervals &intervals, QObject *parent)
    : QObject(parent)
    , mView(view)
{
    mWarningHintTimer = makeNamedTimer(this, "mWarningHintTimer", intervals.warningHintMs, true);
    connect(mWarningHintTimer, &QTimer::timeout, this, [this] { mView->closeWarningHint(); });
}

void CommandWordEditor::loadUserCommand()
{
    qCDebug(lcMainWindow) << "CommandWordEditor::loadUserCommand";
    mCommandWords.clear();
    mView->clearCustomTableContents();
    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        return;
    }
    const bool queried = db->queryCommandWordList(&mCommandWords);
    if (!queried)
        qCDebug(lcMainWindow) << "queryCommandWordList failed!";
    db->close();
    qCDebug(lcMainWindow) << "db loaded...";
    // An empty list is handed on too, so the voice input forgets a deleted last word;
    // a failed query hands nothing.
    if (queried)
        emit signalLoadUserCommandWord(mCommandWords);
    if (mCommandWords.isEmpty())
        return;
    mView->setCustomTableRowCount(qMax(mCommandWords.size(), mView->getCustomTableRowCounts()));
    for (int i = 0; i < mCommandWords.size(); ++i) {
        const CommandWord &word = mCommandWords.at(i);
        mView->setQTableWidgetItemIcon(i, word);
        qCDebug(lcMainWindow) << "cw.keyword: " << word.keyword.size() << "cw.target: " << word.target.size();
    }
}

QList<CommandWord> CommandWordEditor::getCommandWords()
{
    return mCommandWords;
}

void CommandWordEditor::getCurrentEditCommandId(int index)
{
    if (index < 0 || index >= mCommandWords.size())
        return;
    mEditCommandWord = mCommandWords.at(index);
    mIsEditShortcutCaptured = false;
}

void CommandWordEditor::setShortcutList(QList<int> keys)
{
    mShortcutList = keys;
    if (!keys.isEmpty())
        mIsEditShortcutCaptured = true;
}

void CommandWordEditor::warnCommand(bool editPage, const QString &text)
{
    if (editPage)
        mView->setEditCommandWarningText(text);
    else
        mView->setAddCommandWarningText(text);
    mWarningHintTimer->stop();
    mWarningHintTimer->start();
}

int CommandWordEditor::submitCommand(bool editPage)
{
    const int typeIndex = editPage ? mView->getEditCommmandCurrentType() : mView->getAddCommmandCurrentType();
    QString keyword = editPage ? mView->getEditCommandCurrentCommand() : mView->getAddCommandCurrentCommand();
    for (const char *mark : {"。", ".", "？", "?", ",", "，", "!", "！"})
        keyword.remove(QString::fromUtf8(mark));
    mEditCommandWord.keyword = keyword;
    if (keyword.size() < 2) {
        warnCommand(editPage, QStringLiteral("* 命令词长度必须要大于一个字！！！"));
        return -1;
    }
    mEditCommandWord.target = editPage ? mView->getEditCommandCurrentContent() : mView->getAddCommandCurrentContent();
    if (TextUtils::isEmpty(mEditCommandWord.target)) {
        warnCommand(editPage, QStringLiteral("* 内容不能为空！！！"));
        return -1;
    }
    mEditCommandWord.type = (typeIndex >= 0 && typeIndex <= 2) ? typeIndex : 3;
    // An edited shortcut keeps its own codes unless its field captured new ones.
    if (mEditCommandWord.type == 3 && (!editPage || mIsEditShortcutCaptured))
        mEditCommandWord.pro = buildShortcut(mShortcutList);

    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        warnCommand(editPage, editPage ? QStringLiteral("* 编辑失败1！！！") : QStringLiteral("* 打开数据失败！！！"));
        return -1;
    }
    const CommandWord word = mEditCommandWord;
    bool stored;
    if (editPage) {
        stored = db->updateCommandWord(word);
        qCDebug(lcMainWindow) << "cw.keyword1: " << word.keyword.size() << "cw.target1: " << word.target.size();
    } else {
        stored = db->addCommandWord(word);
    }
    if (stored) {
        db->close();
        qCDebug(lcMainWindow) << (editPage ? "edit command save success" : "Add Command success");
        return 0;
    }
    qCDebug(lcMainWindow) << (editPage ? "queryCommandWordList failed!" : "addCommandWord failed!");
    warnCommand(editPage, editPage ? QStringLiteral("* 编辑失败2！！！") : QStringLiteral("* 添加数据失败！！！"));
    db->close();
    return -1;
}

int CommandWordEditor::onAddCommandButtonSumbit()
{
    return submitCommand(false);
}

int CommandWordEditor::onEditCommandButtonSumbit()
{
    return submitCommand(true);
}

void CommandWordEditor::onButtonDeleteCommand()
{
    qCDebug(lcMainWindow) << "onDeleteUserCommand";
    const QList<int> selected = mView->selectedCommandRows();
    qCDebug(lcMainWindow) << "delete select config :" << selected.size();
    if (selected.isEmpty())
        return;
    // Each selected row that holds a word, once.
    QList<int> rows;
    for (int row : selected) {
        if (row >= 0 && row < mCommandWords.size() && !rows.contains(row))
            rows.append(row);
    }
    if (!mView->execDelPopupView())
        return;
    DBManager *db = DBManager::getInstance();
    if (!db->open()) {
        qCDebug(lcMainWindow) << "open db failed!";
        return;
    }
    for (int row : qAsConst(rows)) {
        qCDebug(lcMainWindow) << "row:" << row;
        db->deleteCommandWord(mCommandWords.at(row).id);
    }
    db->close();
    loadUserCommand();
}

void CommandWordEditor::setAddOrEditContent(const QString &path)
{
    const int page = mView->getCurrentStackedWidgetIndex();
    if (page == 4)
        mView->setAddCommandContent(path);
    else if (page == 5)
        mView->setEditCommandContent(path);
}

void CommandWordEditor::pickPath(bool folder, const QString &startFolder, const QString &filter)
{
    const QString path = folder ? FilePicker::existingDirectory(QStringLiteral("选择文件夹"), startFolder)
                                : FilePicker::openFile(QStringLiteral("选择文件"), startFolder, filter);
    if (!path.isEmpty())
        setAddOrEditContent(path);
}

void CommandWordEditor::showDesktopFile()
{
    pickPath(false, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QStringLiteral("*.*"));
}

void CommandWordEditor::showDesktopFolder()
{
    pickPath(true, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QString());
}

void CommandWordEditor::showApplicationsFile()
{
    pickPath(false, QStringLiteral("/Applications/"), QStringLiteral("*.app*"));
}

void CommandWordEditor::showDocumentFile()
{
    pickPath(false, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QStringLiteral("*.*"));
}

QString CommandWordEditor::buildShortcut(QList<int> keys)
{
    QString codes;
    for (int key : qAsConst(keys)) {
        if (!codes.isEmpty())
            codes += QStringLiteral("#,#");
        codes += QString::number(getWinKey(key));
    }
    qCDebug(lcMainWindow) << "buildShortcut:" << keys.size() << "keys";
    return codes;
}

int CommandWordEditor::getWinKey(int qtKey)
{
    return macKeyCodeForQtKey(qtKey);
}
