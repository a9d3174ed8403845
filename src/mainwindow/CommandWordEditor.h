#pragma once

#include "app/CommandWord.h"
#include "mainwindow/PresenterIntervals.h"

#include <QList>
#include <QObject>
#include <QString>

class MainWindowView;
class QTimer;

// The user's command words: loads them into the window's list and hands them to
// the voice input, checks and stores the add and edit pages' words (with the
// page's warning line for 1000 ms), deletes the selected rows' words, and fills
// a page's target from the file and folder pickers.
class CommandWordEditor : public QObject
{
    Q_OBJECT
public:
    CommandWordEditor(MainWindowView *view, const PresenterIntervals &intervals, QObject *parent);

signals:
    void signalLoadUserCommandWord(QList<CommandWord> word);

public slots:
    void loadUserCommand();
    QList<CommandWord> getCommandWords();
    void getCurrentEditCommandId(int index);
    void setShortcutList(QList<int> keys);
    int onAddCommandButtonSumbit();
    int onEditCommandButtonSumbit();
    void onButtonDeleteCommand();
    void showDesktopFile();
    void showDesktopFolder();
    void showApplicationsFile();
    void showDocumentFile();
    QString buildShortcut(QList<int> keys);
    int getWinKey(int qtKey);

private:
    void warnCommand(bool editPage, const QString &text);
    int submitCommand(bool editPage);
    void pickPath(bool folder, const QString &startFolder, const QString &filter);
    void setAddOrEditContent(const QString &path);

    MainWindowView *mView = nullptr;
    QList<CommandWord> mCommandWords;
    // Shared by both pages: the edit page sets it from the chosen word.
    CommandWord mEditCommandWord;
    QList<int> mShortcutList;
    QTimer *mWarningHintTimer = nullptr;
    // The edit page's field captured a combination since the page opened.
    bool mIsEditShortcutCaptured = false;
};
