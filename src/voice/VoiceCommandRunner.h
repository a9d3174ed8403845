#pragma once

#include "app/CommandWord.h"
#include "app/UserHabit.h"
#include "server/SemanticParsingResult.h"
#include "voice/SessionStatus.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class HttpManager;
class InputView;
class OrderedOutput;
struct UserPreferences;

// What a voice command does once its words are recognised: a built-in
// command, one of the user's command words, a web search (languages other
// than Mandarin) or the semantic parser's intent (Mandarin), which opens a
// site, a search, a file or a folder. It ends the command in the presenter's
// session record, for the session that asked.
class VoiceCommandRunner : public QObject
{
    Q_OBJECT
public:
    // The preferences, the session record and its serial are the presenter's; they outlive the runner.
    VoiceCommandRunner(InputView *view, const UserPreferences &preferences, SessionStatus &status,
                       const quint64 &sessionSerial, OrderedOutput *output, QObject *parent);

    void setCommandWords(const QList<CommandWord> &words);

    // Acts on the words of a command whose recording has ended.
    void run(const QString &text, int ipId);
    // A built-in command or a command word; true when the words were one.
    bool handleCommand(QString text);
    bool checkLocalCommand(QString text);
    void handleIntent(SemanticParsingResult result);

signals:
    // The command has been handled: the windows hide a moment later.
    void commandEnded();

private:
    void endCommand();
    void runWebSearch(const QString &words, int ipId);
    void openWebSearch(const QString &words);
    // The answers of the semantic parser, for the session that asked.
    void onAnalyzeWordResult(quint64 session, const QString &text, bool ok, const SemanticParsingResult &result);
    void onAnalyzeWordFailure(quint64 session);
    void handleIntentByModel(const SemanticParsingResult &result);
    void pressCommandKeys(const QString &pro);
    // The failed-request look: empty bar text, orange style, face 1.
    void showFailedRequest();
    // Shows the text when the opening worked, the failed-request look otherwise.
    void showOpened(bool opened, const QString &text);

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    SessionStatus &mStatus;
    const quint64 &mSessionSerial;
    OrderedOutput *mOutput = nullptr;
    HttpManager *mHttpManager = nullptr;
    QList<CommandWord> mCommandWords;
    QMap<int, UserHabit> mUserHabits;
    // The semantic service category the parser continues from.
    int mServiceCategory = 18;
};
