#pragma once

#include "server/TextRecord.h"

#include <QObject>
#include <QString>

class InputView;
class OrderedOutput;
struct UserPreferences;

// The voice input's own translation of a text: a signed request through the
// HTTP layer (its size cap and time-out), the text and its translation shown
// in the text translation window, and the pair uploaded as a type-2 text
// record. A request that fails shows the text with an empty translation.
// A translation into traditional Cantonese is converted first, in order with
// the presenter's other outputs. Only the newest request is shown and
// uploaded: a second one (the target language changed in the window) may be
// answered before the first, and the first's late answer or failure must not
// replace it.
class SelectionTranslator : public QObject
{
    Q_OBJECT
public:
    // The preferences are the presenter's; they outlive the translator.
    SelectionTranslator(InputView *view, const UserPreferences &preferences, OrderedOutput *output,
                        QObject *parent);

    // With a wait, the address is built a moment later and sent another moment after that.
    void translate(const QString &text, int ipId, int waitMs);
    // These three act for the newest request.
    void sendRequest(const QString &url);
    void onTranslateAnswer(const QByteArray &body);
    void onTranslateFailed();
    void uploadTextRecord(const TextRecord &record);
    static void onUploadFinished(bool ok);

private:
    // request: its number; record: what it translates, its dst still to come.
    void send(const QString &url, int request, const TextRecord &record);
    void answer(int request, const TextRecord &record, const QByteArray &body);
    void fail(int request, const TextRecord &record);
    void showTranslation(TextRecord record, const QString &target);
    // Whether request is still the newest; an older one's outcome is dropped with a line.
    bool isNewest(int request, const char *outcome) const;

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    OrderedOutput *mOutput = nullptr;
    // The newest request: its number and its record. The dictation fills a record of its own.
    int mRequest = 0;
    TextRecord mTextRecord;
};
