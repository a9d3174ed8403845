#include "voice/SelectionReader.h"

#include "app/Logging.h"
#include "app/NamedTimer.h"
#include "app/UserPreferences.h"
#include "device/DeviceManager.h"
#include "platform/WinUtils.h"
#include "popups/PopupControls.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/InputView.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kClipboardPolls = 3;
} // namespace

SelectionReader::SelectionReader(InputView *view, const UserPreferences &preferences, DeviceManager *deviceManager,
                                 QObject *parent)
    : QObject(parent)
    , mInputView(view)
    , mUserPreferences(preferences)
    , mDeviceManager(deviceManager)
    , mClipboard(QGuiApplication::clipboard())
{
    mTimerClipboard = makeNamedTimer(this, "mTimerClipboard", 50, false);
    connect(mTimerClipboard, &QTimer::timeout, this, &SelectionReader::onClipboardPoll);
    mTimerClipboardWait = makeNamedTimer(this, "mTimerClipboardWait", 50, true);
    connect(mTimerClipboardWait, &QTimer::timeout, this, &SelectionReader::readCopiedText);
    // The text is read when the wait ends: a selection taken meanwhile is the one shown.
    mTimerTextTranslateWait = makeNamedTimer(this, "mTimerTextTranslateWait", 50, true);
    connect(mTimerTextTranslateWait, &QTimer::timeout, this,
            [this] { mInputView->setTextTranslateSourceText(mSelectedText); });
}

void SelectionReader::setIntervals(int clipboardPoll, int wait)
{
    mTimerClipboard->setInterval(clipboardPoll);
    mTimerClipboardWait->setInterval(wait);
    mTimerTextTranslateWait->setInterval(wait);
}

void SelectionReader::onPaddleWords(int status)
{
    if (status == 0 || !mDeviceManager->isAuth())
        return;
    copySelection();
}

void SelectionReader::onDoubleClick(int key, int status)
{
    if (key != 1 || status != 0 || !mDeviceManager->isAuth())
        return;
    copySelection();
}

// Copies the selection of the application in front into the clipboard and takes it from there.
void SelectionReader::copySelection()
{
    if (!mInputView->isShowPaddlewordsView() || mUserPreferences.textTranslateMode == 0)
        return;
    WinUtils *winUtils = WinUtils::getInstance();
    winUtils->cacheClipboard();
    winUtils->copyContent();
    onClipboardDataChange();
}

// The tests run in this order and the first that fails decides.
bool SelectionReader::isUsableClipboardText()
{
    const QMimeData *data = mClipboard->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("text/plain"))
        || data->hasFormat(QStringLiteral("application/octet-stream")))
        return false;
    const QString text = mClipboard->text();
    if (text.isEmpty() || text == QLatin1String("\n") || text == QLatin1String("\r\n"))
        return false;
    return mInputView->isShowPaddlewordsView();
}

// A toolbar already up is shown again at the new place; with the text
// translation window open none is shown.
void SelectionReader::takeClipboardText()
{
    mSelectedText = mClipboard->text();
    qCDebug(lcVoice) << "selected text taken, length" << mSelectedText.size();
    WinUtils::getInstance()->revertClipboard();
    if (!mInputView->isHiddenPaddleWordsView())
        mInputView->toHiddenPaddleWordsView();
    if (mInputView->isHiddenTextTranslateView() && mInputView->isHiddenPaddleWordsView())
        mInputView->toShowPaddleWordsView();
}

void SelectionReader::onClipboardDataChange()
{
    if (mUserPreferences.textTranslateMode == 0 || !mDeviceManager->isAuth())
        return;
    // A copy during the wait waits afresh; one read takes the latest.
    mTimerClipboardWait->start();
}

void SelectionReader::readCopiedText()
{
    if (isUsableClipboardText()) {
        takeClipboardText();
        return;
    }
    if (!mClipboard->text().isEmpty())
        return;
    mTimerClipboard->stop();
    mClipboardPollCount = 0;
    mTimerClipboard->start();
}

void SelectionReader::onClipboardPoll()
{
    if (isUsableClipboardText()) {
        mClipboardPollCount = 0;
        mTimerClipboard->stop();
        takeClipboardText();
        return;
    }
    ++mClipboardPollCount;
    if (mClipboardPollCount >= kClipboardPolls) {
        mClipboardPollCount = 0;
        mTimerClipboard->stop();
    }
}

void SelectionReader::showInTextTranslation()
{
    mTimerTextTranslateWait->start();
}

void SelectionReader::readAloud(int pronPerson)
{
    SpeechSynthesisUtils *speech = SpeechSynthesisUtils::getInstance();
    if (speech->isPlaying())
        speech->stop();

    // Cut as the popups cut their translations (the selection itself keeps its
    // marks for a later translation); the speech service queues the pieces.
    // With nothing readable left the empty text is still asked for.
    QStringList pieces = PopupControls::readAloudPieces(mSelectedText);
    writeReadingFile(pieces.join(QString()));
    if (pieces.isEmpty())
        pieces << QString();
    for (const QString &piece : qAsConst(pieces))
        emit speech->speechSynthesis(piece, pronPerson, 5, 5, 5);
}

// The text last read aloud, one line, beside the clip being spoken. The
// selection may be private: only the user may read the file, from its
// creation on (whoever opened it before a later chmod could read what follows),
// and a link left in its place is not followed.
void SelectionReader::writeReadingFile(const QString &text)
{
    const QString path = SpeechSynthesisUtils::programFilePath(QStringLiteral("text.txt"));
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        qCDebug(lcVoice) << "text.txt cannot be written:" << qt_error_string(errno);
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCDebug(lcVoice) << "text.txt cannot be written:" << file.errorString();
        return;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << text << "\n";
}
