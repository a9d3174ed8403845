#include "VelmoraTest.h"

#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"
#include "speech/BaiduSpeech.h"
#include "voice/InputPresenter.h"
#include "voice/RecordingInputView.h"
#include "voice/VoiceRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {
constexpr int kWait = 10000;

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

// What the presenter does with the recogniser's results: the text typed into
// the focused application (partials corrected with the fewest backspaces,
// whole sentences converted for the traditional-Cantonese target), the source
// text of the translation popups, the bar text of a command, and the text
// record of a dictated utterance.
class tst_InputPresenterOutput : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiceRig> mRig;
    std::unique_ptr<RecordingInputView> mView;
    std::unique_ptr<InputPresenter> mPresenter;
    RecordingInputBackend *mBackend = nullptr;
    // Translation answers by source text: "X|Y" two segments, "!" an error
    // answer, "" no segment; and the events that arrive while each is converted.
    QHash<QString, QString> mAnswers;
    QHash<QString, QStringList> mDuring;

    void start(const QString &mode);
    void feed(const QString &events);
    void feedOne(const QString &event);
    QStringList dictationRecords() const;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase()
    {
        mRig.reset();
    }

    void sendOutput_data();
    void sendOutput();
    void resultsByMode_data();
    void resultsByMode();
    void endOfSession_data();
    void endOfSession();
    void recognisingAnimationCyclesUntilAResult();
    void conversionAnswersLater();
    void endWaitsForTheConversion();
};

void tst_InputPresenterOutput::initTestCase()
{
    mRig.reset(new VoiceRig);
    mRig->server.setRoute(VoiceRig::TranslatePath,
                          FakeHttpServer::translateRoute(VoiceRig::TranslateAppId, VoiceRig::TranslateSecret,
                                                         [this](const FakeHttpServer::Request &request) {
                                                             const QString q = request.queryValue("q");
                                                             for (const QString &event : mDuring.take(q))
                                                                 feedOne(event);
                                                             const QString answer = mAnswers.value(q);
                                                             if (answer == "!")
                                                                 return QByteArray("{\"error_code\":\"52001\",\"error_msg\":\"TIMEOUT\"}");
                                                             QJsonArray pairs;
                                                             for (const QString &dst : answer.split('|', Qt::SkipEmptyParts))
                                                                 pairs.append(QJsonObject{{"src", q}, {"dst", dst}});
                                                             return QJsonDocument(QJsonObject{{"from", request.queryValue("from")},
                                                                                              {"to", request.queryValue("to")},
                                                                                              {"trans_result", pairs}})
                                                                 .toJson();
                                                         }));
}

void tst_InputPresenterOutput::init()
{
    VoiceRig::resetPreferences();
    QVERIFY(mRig->connectMouse());
    auto backend = std::make_unique<RecordingInputBackend>();
    mBackend = backend.get();
    WinUtils::getInstance()->setInputBackend(std::move(backend));
    mRig->server.clearRequests();
    mAnswers.clear();
    mDuring.clear();
}

void tst_InputPresenterOutput::cleanup()
{
    mPresenter.reset();
    mView.reset();
    BaiduSpeech::getInstance()->stop();
    mRig->disconnectMouse();
}

// Starts a session by the key of its mode, as the user would.
void tst_InputPresenterOutput::start(const QString &mode)
{
    VoiceRig::setPreferences([mode](UserPreferences &p) {
        if (mode == "cantonese") {
            p.recognitionLanguage = 1;
            p.voiceTranslateSourceLanguage = 1;
            p.voiceTranslateTargetLanguage = 3; // 粤语繁体
        } else if (mode.startsWith("translate")) {
            p.voiceTranslateTargetLanguage = 4; // English
        }
    });
    mView.reset(new RecordingInputView);
    mView->volumeSample = 3600 * 1000;
    mView->noFocusEditing = mode == "translate-editing";
    mPresenter.reset(new InputPresenter(mView.get()));
    mPresenter->setIntervals(VoiceRig::frozenIntervals());
    mView->setPresenter(mPresenter.get());
    mPresenter->onKeyEvent(mode == "command" ? 5 : 6, 1);
    mView->clear();
}

void tst_InputPresenterOutput::feedOne(const QString &event)
{
    const QString text = event.section(':', 1);
    if (event.startsWith("f:"))
        mPresenter->onRecFlushResult(text);
    else if (event.startsWith("r:"))
        mPresenter->onRecResult(text);
    else if (event == "end")
        mPresenter->onRecFinish();
    else if (event == "begin")
        mPresenter->onRecBegin();
    else if (event == "release")
        mPresenter->onKeyEvent(6, 0);
    else if (event == "press")
        mPresenter->onKeyEvent(6, 1);
    else if (event == "click")
        QVERIFY(VoiceRig::fire(mPresenter.get(), "mTimerCheckIsLongClick"));
    else
        QFAIL(qPrintable("unknown event " + event));
}

// "r:one>r:two,end": the result "one", and while it is converted, "two" and
// the end; the next event comes once they have been fed.
void tst_InputPresenterOutput::feed(const QString &events)
{
    for (const QString &token : events.split(' ', Qt::SkipEmptyParts)) {
        const QString event = token.section('>', 0, 0);
        const QString text = event.section(':', 1);
        if (token.contains('>'))
            mDuring.insert(text, token.section('>', 1).split(','));
        feedOne(event);
        QTRY_VERIFY_WITH_TIMEOUT(!mDuring.contains(text), kWait);
    }
}

QStringList tst_InputPresenterOutput::dictationRecords() const
{
    QStringList srcs;
    for (const auto &record : mRig->textRecords()) {
        if (record.first == 3)
            srcs << record.second;
    }
    return srcs;
}

void tst_InputPresenterOutput::sendOutput_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("delSign");
    QTest::addColumn<QString>("answers"); // "source=answer;..."
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("a revised partial: one backspace, then the new tail")
        << "dictation" << false << "" << "f:AB f:ACB r:ACB end" << "AB⌫CB" << QStringList{"ACB"};
    QTest::newRow("a shorter partial deletes the removed tail only")
        << "dictation" << false << "" << "f:ABC f:AB" << "ABC⌫" << QStringList{};
    QTest::newRow("a change in the middle deletes back to it")
        << "dictation" << false << "" << "f:ABCD f:AXCD" << "ABCD⌫⌫⌫XCD" << QStringList{};
    QTest::newRow("the next sentence is typed after the final one")
        << "dictation" << false << "" << "f:AB r:AB f:C r:CD end" << "ABCD" << QStringList{"ABCD"};
    QTest::newRow("a new recogniser session types afresh")
        << "dictation" << false << "" << "f:AB begin f:AC" << "ABAC" << QStringList{};
    QTest::newRow("a character beyond U+FFFF is deleted by one backspace")
        << "dictation" << false << "" << utf8("f:A😀 f:A😁") << utf8("A😀⌫😁") << QStringList{};
    QTest::newRow("a surrogate pair counts once among other characters")
        << "dictation" << false << "" << utf8("f:A😀B f:A") << utf8("A😀B⌫⌫") << QStringList{};
    QTest::newRow("marks removed from the typed text, kept in the record")
        << "dictation" << true << "" << utf8("f:你，好 r:你，好。 end") << utf8("你好") << QStringList{utf8("你，好。")};
    QTest::newRow("every listed mark is removed")
        << "dictation" << true << "" << utf8("r:a。b.c!d！e？f?g,h，i end") << "abcdefghi"
        << QStringList{utf8("a。b.c!d！e？f?g,h，i")};
    QTest::newRow("traditional Cantonese: partials are not typed, the sentence is converted")
        << "cantonese" << false << "ab=AB" << "f:a f:ab r:ab end" << "AB" << QStringList{"ab"};
    QTest::newRow("traditional Cantonese: two segments are typed as two lines")
        << "cantonese" << false << "xy=X|Y" << "r:xy end" << "X\nY" << QStringList{"xy"};
    QTest::newRow("traditional Cantonese: a failed conversion types the sentence")
        << "cantonese" << false << "bad=!" << "r:bad end" << "bad" << QStringList{"bad"};
    QTest::newRow("traditional Cantonese: an empty conversion types the sentence without its marks")
        << "cantonese" << true << utf8("ab=") << utf8("r:a，b end") << "ab" << QStringList{utf8("a，b")};
    QTest::newRow("sentences keep their order while a conversion runs")
        << "cantonese" << false << "one=ONE;two=TWO;three=THREE" << "r:one>r:two,r:three r:four"
        << "ONETWOTHREEfour" << QStringList{};
    QTest::newRow("an end during a conversion waits for the sentences before it")
        << "cantonese" << false << "one=ONE;two=TWO" << "r:one>r:two,end" << "ONETWO" << QStringList{"onetwo"};
    QTest::newRow("a new session during a conversion: the earlier one's sentences and record still go")
        << "cantonese" << false << "one=ONE;two=TWO;three=THREE" << "r:one>r:two,end,release,press,r:three"
        << "ONETWOTHREE" << QStringList{"onetwo"};
}

void tst_InputPresenterOutput::sendOutput()
{
    QFETCH(QString, mode);
    QFETCH(bool, delSign);
    QFETCH(QString, answers);
    QFETCH(QString, events);
    QFETCH(QString, typed);
    QFETCH(QStringList, records);

    for (const QString &pair : answers.split(';', Qt::SkipEmptyParts))
        mAnswers.insert(pair.section('=', 0, 0), pair.section('=', 1));
    VoiceRig::setPreferences([delSign](UserPreferences &p) { p.isDelAllSign = delSign ? 1 : 0; });
    start(mode);
    feed(events);
    if (QTest::currentTestFailed())
        return;
    // Converted sentences are typed when their answers come.
    QTRY_COMPARE_WITH_TIMEOUT(VoiceRig::typed(*mBackend), typed, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(dictationRecords(), records, kWait);
    // Conversions go from the spoken language to traditional Chinese.
    for (const FakeHttpServer::Request &request : mRig->server.requests(VoiceRig::TranslatePath)) {
        QCOMPARE(request.queryValue("from"), QString("zh"));
        QCOMPARE(request.queryValue("to"), QString("cht"));
    }
}

void tst_InputPresenterOutput::resultsByMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("typed");

    QTest::newRow("translation: the source text is the whole session so far")
        << "translate" << "f:A r:AB f:C"
        << QStringList{"setVoiceTranslateSourceText(A)", "setVoiceTranslateSourceText(AB)",
                       "setVoiceTranslateSourceText(ABC)"}
        << "";
    QTest::newRow("translation into an edited popup: each partial replaces the last at the cursor")
        << "translate-editing" << "f:A f:AB f:AC r:AC f:D"
        << QStringList{"insertVoiceTranslateOnEditingSourceText(A)", "insertVoiceTranslateOnEditingSourceText(B)",
                       "insertVoiceTranslateOnEditingSourceText(C)", "insertVoiceTranslateOnEditingSourceText()",
                       "insertVoiceTranslateOnEditingSourceText(D)"}
        << "⌫";
    QTest::newRow("command: the bar shows the words, marks kept")
        << "command" << utf8("f:打开 r:打开， f:计")
        << QStringList{utf8("setContent(打开)"), utf8("setContent(打开，)"), utf8("setContent(打开，计)")} << "";
    QTest::newRow("results after the end of the session are ignored")
        << "translate" << "r:A release click end f:B r:B"
        << QStringList{"setVoiceTranslateSourceText(A)", "setMicStatus(false)", "toHideNoFocusView", "changeVolume(0)",
                       "setMicStatus(false)"}
        << "";
}

void tst_InputPresenterOutput::resultsByMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, events);
    QFETCH(QStringList, actions);
    QFETCH(QString, typed);

    start(mode);
    feed(events);
    QCOMPARE(mView->actions({"setTextLanguageText"}), actions);
    QCOMPARE(VoiceRig::typed(*mBackend), typed);
}

void tst_InputPresenterOutput::endOfSession_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("delayHide"); // the delayed hide of a dictation started
    QTest::addColumn<QStringList>("records");

    QTest::newRow("an empty end while the key is held is ignored")
        << "end" << QStringList{"changeVolume(0)"} << false << QStringList{};
    QTest::newRow("an empty end after the release hides later")
        << "click release end" << QStringList{"setMicStatus(false)", "changeVolume(0)"} << true << QStringList{};
    QTest::newRow("a dictation with results uploads one record and hides later")
        << "r:A r:B end" << QStringList{"changeVolume(0)", "setMicStatus(false)"} << true << QStringList{"AB"};
    QTest::newRow("a second end does nothing more")
        << "r:A end end" << QStringList{"changeVolume(0)", "setMicStatus(false)"} << true << QStringList{"A"};
}

void tst_InputPresenterOutput::endOfSession()
{
    QFETCH(QString, events);
    QFETCH(QStringList, actions);
    QFETCH(bool, delayHide);
    QFETCH(QStringList, records);

    start("dictation");
    feed(events);
    QCOMPARE(mView->actions({"setTextLanguageText"}), actions);
    QTimer *timer = mPresenter->findChild<QTimer *>("mTimerDelayHide");
    QCOMPARE(timer->isActive(), delayHide);
    if (delayHide) // the short delay of dictation, not the one of a command
        QCOMPARE(timer->interval(), VoiceRig::frozenIntervals().delayHideInput);
    QTRY_COMPARE_WITH_TIMEOUT(dictationRecords(), records, kWait);
    QTest::qWait(50);
    QCOMPARE(dictationRecords(), records);
}

// The bar's text cycles through the four phases until a recognised text replaces it.
void tst_InputPresenterOutput::recognisingAnimationCyclesUntilAResult()
{
    start("command");
    mView->clear();
    mPresenter->onRecVolume(5); // loud enough: the animations start
    const char *timer = "mTimerRecogningAnimation";
    for (int i = 0; i < 5; ++i)
        QVERIFY(VoiceRig::fire(mPresenter.get(), timer));
    QCOMPARE(mView->actions({"changeVolume"}),
             (QStringList{"startVoiceSearchAnimation", utf8("setContent(正在识别中.)"), utf8("setContent(正在识别中..)"),
                          utf8("setContent(正在识别中...)"), utf8("setContent(正在识别中....)"),
                          utf8("setContent(正在识别中.)")}));
    mPresenter->onRecFlushResult(utf8("打开"));
    QVERIFY(!VoiceRig::isRunning(mPresenter.get(), timer));
}

// A sentence for the traditional-Cantonese target is typed when the
// conversion answers; the presenter does not wait for it, and an answer that
// comes after the presenter has gone is dropped.
void tst_InputPresenterOutput::conversionAnswersLater()
{
    mAnswers.insert("ab", "AB");
    mAnswers.insert("cd", "CD");
    start("cantonese");
    mPresenter->onRecResult("ab");
    QCOMPARE(VoiceRig::typed(*mBackend), QString());
    QTRY_COMPARE_WITH_TIMEOUT(VoiceRig::typed(*mBackend), QString("AB"), kWait);

    mPresenter->onRecResult("cd");
    mPresenter.reset();
    QTRY_COMPARE_WITH_TIMEOUT(mRig->server.requests(VoiceRig::TranslatePath).size(), 2, kWait);
    QTest::qWait(100);
    QCOMPARE(VoiceRig::typed(*mBackend), QString("AB"));
}

// The end of a dictation comes after the sentence converted before it: its
// delayed hide starts, and its record is sent, once the sentence is typed.
void tst_InputPresenterOutput::endWaitsForTheConversion()
{
    mAnswers.insert("ab", "AB");
    start("cantonese");
    mPresenter->onRecResult("ab");
    mPresenter->onRecFinish();
    QVERIFY(!VoiceRig::isRunning(mPresenter.get(), "mTimerDelayHide"));

    QTRY_COMPARE_WITH_TIMEOUT(VoiceRig::typed(*mBackend), QString("AB"), kWait);
    QVERIFY(VoiceRig::isRunning(mPresenter.get(), "mTimerDelayHide"));
    QTRY_COMPARE_WITH_TIMEOUT(dictationRecords(), QStringList{"ab"}, kWait);
}

VELMORA_TEST(tst_InputPresenterOutput)
#include "tst_InputPresenterOutput.moc"
