#pragma once

#include <QObject>
#include <QString>

class DeviceManager;
class InputView;
class QClipboard;
class QTimer;
struct UserPreferences;

// Text the user selects with the mouse in another application: after a drag
// or a double click (reported by the global input hook) it copies the
// selection, takes it from the clipboard (polling a little when the copy is
// late) and offers the selection toolbar; the toolbar hands the text to the
// text translation window or has it read aloud.
class SelectionReader : public QObject
{
    Q_OBJECT
public:
    // `preferences` is the presenter's copy; it outlives the reader.
    SelectionReader(InputView *view, const UserPreferences &preferences, DeviceManager *deviceManager,
                    QObject *parent);

    void setIntervals(int clipboardPoll, int wait);
    QString selectedText() const { return mSelectedText; }

    // The hook's reports.
    void onPaddleWords(int status);
    void onDoubleClick(int key, int status);

    // Takes the selection from the clipboard, a moment after the copy.
    void onClipboardDataChange();
    // Shows the selection in the text translation window, which translates it.
    void showInTextTranslation();
    // Reads the selection aloud with the given voice.
    void readAloud(int pronPerson);

private:
    void copySelection();
    void readCopiedText();
    void onClipboardPoll();
    bool isUsableClipboardText();
    void takeClipboardText();
    void writeReadingFile(const QString &text);

    InputView *mInputView = nullptr;
    const UserPreferences &mUserPreferences;
    DeviceManager *mDeviceManager = nullptr;
    QClipboard *mClipboard = nullptr;
    QString mSelectedText;
    QTimer *mTimerClipboard = nullptr;
    int mClipboardPollCount = 0;
    // The application in front needs a moment to answer the copy; the text
    // window gets the selection after the same moment.
    QTimer *mTimerClipboardWait = nullptr;
    QTimer *mTimerTextTranslateWait = nullptr;
};
