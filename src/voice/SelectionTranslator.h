#pragma once

#include "server/TextRecord.h"

#include <QObject>
#include <QString>

class InputView;
class OrderedOutput;
class SelectionReader;
struct UserPreferences;

// The voice input's own translation of a text: a signed request through the
// HTTP layer (its size cap and time-out), the selection and the translation
// shown in the text translation window, and the pair uploaded as a type-2 text
// record. A request that fails shows the selection with an empty translation.
// A translation into traditional Cantonese is converted first, in order with
// the presenter's other outputs.
class SelectionTranslator : public QObject
{
    Q_OBJECT
public:
    // The preferences are the presenter's; they outlive the translator.
    SelectionTranslator(InputView *view, const UserPreferences &preferences, const SelectionReader *selection,
                        OrderedOutput *output, QObject *parent);

    // With a wait, the address is built a moment later and sent another moment after that.
    void translate(const QString &text, int ipId, int waitMs);
    void sendRequest(const QString &url);
    void onTranslateAnswer(const QByteArray &body);
    void onTranslateFailed();
    void uploadTextRecord(const TextRecord &record);
    static void onUploadFinished(bool ok);

private:
    void showTranslation(const QString &target);

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    const SelectionReader *mSelection = nullptr;
    OrderedOutput *mOutput = nullptr;
    // The record of the translation under way; the dictation fills a record of its own.
    TextRecord mTextRecord;
};
