#pragma once

#include "server/TextRecord.h"

#include <QObject>
#include <QString>

class InputView;
class OrderedOutput;
class QNetworkReply;
class SelectionReader;
struct UserPreferences;

// The voice input's own translation of a text: a signed request with a
// network access manager of its own, the selection and the translation shown
// in the text translation window, and the pair uploaded as a type-2 text
// record with an upload of its own. A translation into traditional Cantonese
// is converted first, in order with the presenter's other outputs.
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
    void onTranslateFinished(QNetworkReply *reply);
    void uploadTextRecord(const TextRecord &record);
    void onUploadFinished(QNetworkReply *reply);

private:
    void showTranslation(const QString &target);

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    const SelectionReader *mSelection = nullptr;
    OrderedOutput *mOutput = nullptr;
    // The record of the translation under way; the dictation fills a record of its own.
    TextRecord mTextRecord;
};
