#include "VelmoraTest.h"

#include "CommandTestKit.h"
#include "PlayingClip.h"
#include "device/HookManager.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/PresenterTestCase.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

namespace {
// A clipboard content: "text:..." plain text, "octet:..." text beside
// application/octet-stream, "empty" nothing at all.
void fillClipboard(const QString &content)
{
    auto *data = new QMimeData;
    if (content.startsWith("text:")) {
        data->setText(content.mid(5));
    } else if (content.startsWith("octet:")) {
        data->setText(content.mid(6));
        data->setData("application/octet-stream", "\x01\x02");
    }
    QGuiApplication::clipboard()->setMimeData(data);
}
} // namespace

// Selected text, reached through the global input hook's signals: the copy,
// the clipboard test and poll, the toolbar, the hand-off to the text window
// and reading aloud.
class tst_InputPresenterSelection : public PresenterTestCase
{
    Q_OBJECT

private:
    std::unique_ptr<RecordedKeys> mKeys;

    RecordingInputView *view() const { return harness()->view(); }
    InputPresenter *presenter() const { return harness()->presenter(); }
    // Delivers the hook's queued signals to the presenter, and ends the wait
    // for the copy when one began.
    void deliver()
    {
        QCoreApplication::sendPostedEvents(presenter(), QEvent::MetaCall);
        VoiceRig::fire(presenter(), "mTimerClipboardWait");
    }
    // Hands the selection to the text window, after its wait.
    void showTextTranslate()
    {
        presenter()->onToShowTextTranslate();
        QVERIFY(VoiceRig::fire(presenter(), "mTimerTextTranslateWait"));
    }
    void selectByDrag(const QString &clipboard)
    {
        fillClipboard(clipboard);
        emit HookManager::getInstance()->signalPaddleWords(1);
        deliver();
    }
    static void textTranslateMode(int mode)
    {
        VoiceRig::setPreferences([mode](UserPreferences &p) { p.textTranslateMode = mode; });
    }

    // Each case starts here (the fixture's init makes the presenter): text
    // translation on, no keys, no calls, nothing playing.
    void prepare()
    {
        if (!mKeys)
            mKeys = std::make_unique<RecordedKeys>();
        SpeechSynthesisUtils::getInstance()->stop();
        textTranslateMode(1);
        mKeys->take();
        view()->clear();
    }

private slots:
    void selection_data()
    {
        QTest::addColumn<QString>("timeline"); // harness words applied first
        QTest::addColumn<int>("mode");         // textTranslateMode
        QTest::addColumn<QString>("hook");     // "drag S" or "dbl K S"
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("copied");      // Command+C posted
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("polling");

        const QStringList shown{"toShowPaddleWordsView"};
        QTest::newRow("drag selection: taken, toolbar shown") << "" << 1 << "drag 1" << "text:hello" << true << shown << false;
        QTest::newRow("double-click release of the left button") << "" << 1 << "dbl 1 0" << "text:hello" << true << shown << false;
        QTest::newRow("text translation off") << "" << 0 << "drag 1" << "text:hello" << false << QStringList{} << false;
        QTest::newRow("mouse not authenticated") << "unauth" << 1 << "drag 1" << "text:hello" << false << QStringList{} << false;
        QTest::newRow("a click without a drag") << "" << 1 << "drag 0" << "text:hello" << false << QStringList{} << false;
        QTest::newRow("the press of a double click") << "" << 1 << "dbl 1 1" << "text:hello" << false << QStringList{} << false;
        QTest::newRow("a double click of the right button") << "" << 1 << "dbl 2 0" << "text:hello" << false << QStringList{} << false;
        QTest::newRow("rich content beside the text: left alone") << "" << 1 << "drag 1" << "octet:hello" << true << QStringList{} << false;
        QTest::newRow("a lone line feed: left alone") << "" << 1 << "drag 1" << "text:\n" << true << QStringList{} << false;
        QTest::newRow("a lone CR LF: left alone") << "" << 1 << "drag 1" << "text:\r\n" << true << QStringList{} << false;
        QTest::newRow("a line end with text around it: taken") << "" << 1 << "drag 1" << "text:a\nb" << true << shown << false;
        QTest::newRow("an empty clipboard starts the poll") << "" << 1 << "drag 1" << "empty" << true << QStringList{} << true;
    }

    void selection()
    {
        prepare();
        QFETCH(QString, timeline);
        QFETCH(int, mode);
        QFETCH(QString, hook);
        QFETCH(QString, clipboard);
        QFETCH(bool, copied);
        QFETCH(QStringList, actions);
        QFETCH(bool, polling);

        QVERIFY(harness()->apply(timeline).isEmpty());
        textTranslateMode(mode);
        view()->clear();
        fillClipboard(clipboard);
        const QStringList parts = hook.split(' ');
        if (parts.first() == "drag")
            emit HookManager::getInstance()->signalPaddleWords(parts.at(1).toInt());
        else
            emit HookManager::getInstance()->signalDoubleClickListener(parts.at(1).toInt(), parts.at(2).toInt());
        deliver();

        QCOMPARE(mKeys->take(), copied ? QString("shortcut | 8d+cmd") : QString());
        QCOMPARE(view()->actions(), actions);
        QCOMPARE(VoiceRig::isRunning(presenter(), "mTimerClipboard"), polling);
    }

    void toolbarPlace_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("toolbarUp");
        QTest::addColumn<bool>("textWindowUp");
        QTest::addColumn<QStringList>("actions");

        QTest::newRow("toolbar not offered now: no copy") << false << false << false << QStringList{};
        QTest::newRow("a toolbar already up is shown again at the new place")
            << true << true << false << QStringList{"toHiddenPaddleWordsView", "toShowPaddleWordsView"};
        QTest::newRow("with the text window open no toolbar shows") << true << false << true << QStringList{};
    }

    void toolbarPlace()
    {
        prepare();
        QFETCH(bool, offered);
        QFETCH(bool, toolbarUp);
        QFETCH(bool, textWindowUp);
        QFETCH(QStringList, actions);
        view()->paddleWordsOffered = offered;
        view()->paddleWordsHidden = !toolbarUp;
        view()->textTranslateHidden = !textWindowUp;
        selectByDrag("text:hello");
        QCOMPARE(mKeys->take().isEmpty(), !offered);
        QCOMPARE(view()->actions(), actions);
    }

    void poll_takesTheTextThatArrives()
    {
        prepare();
        selectByDrag("empty");
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(VoiceRig::isRunning(presenter(), "mTimerClipboard"));
        fillClipboard("text:late");
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(!VoiceRig::isRunning(presenter(), "mTimerClipboard"));
        QCOMPARE(view()->actions(), QStringList{"toShowPaddleWordsView"});

        showTextTranslate();
        QCOMPARE(view()->actions().last(), QString("setTextTranslateSourceText(late)"));
    }

    void poll_endsAfterThreeEmptyPolls_andANewSelectionRestartsIt()
    {
        prepare();
        selectByDrag("empty");
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        selectByDrag("empty"); // the count starts again
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(VoiceRig::isRunning(presenter(), "mTimerClipboard"));
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(!VoiceRig::isRunning(presenter(), "mTimerClipboard"));

        // A rich content on a poll is not taken either.
        selectByDrag("empty");
        fillClipboard("octet:rich");
        QVERIFY(VoiceRig::fire(presenter(), "mTimerClipboard"));
        QVERIFY(view()->actions().isEmpty());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<QString>("spoken"); // the first piece, when short

        QTest::newRow("2500 units: 1024, 1024 and 452") << QString(2500, 'x') << QList<int>{1024, 1024, 452} << QString();
        QTest::newRow("2048 units: two pieces, no empty third") << QString(2048, 'y') << QList<int>{1024, 1024} << QString();
        QTest::newRow("marks removed from what is spoken")
            << QStringLiteral("a/b,c?d\\e*f<g>h\ni，j") << QList<int>{11} << QStringLiteral("abcdefghi，j");
        QTest::newRow("nothing left: the empty text is sent whole") << "/,?" << QList<int>{0} << QString();
    }

    void reading()
    {
        prepare();
        QFETCH(QString, selection);
        QFETCH(QList<int>, pieces);
        QFETCH(QString, spoken);
        selectByDrag("text:" + selection);

        QSignalSpy requests(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesis);
        presenter()->onToStartTextReading(4);
        QList<int> sizes;
        for (const QList<QVariant> &request : requests) {
            sizes << request.at(0).toString().size();
            QCOMPARE(request.mid(1), (QList<QVariant>{4, 5, 5, 5}));
        }
        QCOMPARE(sizes, pieces);
        if (!spoken.isEmpty())
            QCOMPARE(requests.first().first().toString(), spoken);

        // The stripped text is written for the user only; the selection keeps its marks.
        QFile file(SpeechSynthesisUtils::programFilePath("text.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString whole;
        for (const QList<QVariant> &request : requests)
            whole += request.at(0).toString();
        QCOMPARE(QString::fromUtf8(file.readAll()), whole + "\n");
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        view()->clear();
        showTextTranslate();
        QCOMPARE(view()->actions(), QStringList{"setTextTranslateSourceText(" + selection + ")"});
    }

    void reading_stopsAClipThatPlays()
    {
        prepare();
        selectByDrag("text:hello");
        if (!velmora_test::startPlayingClip())
            QSKIP("the media player cannot play here");
        QSignalSpy over(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesisOver);
        presenter()->onToStartTextReading(0);
        QVERIFY(!SpeechSynthesisUtils::getInstance()->isPlaying());
        QVERIFY(over.count() >= 1);
    }
};

VELMORA_TEST(tst_InputPresenterSelection)
#include "tst_InputPresenterSelection.moc"
