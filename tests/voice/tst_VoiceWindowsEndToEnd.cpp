/*
 * Drives the voice windows end to end over one shared object graph. initTestCase builds the rig,
 * the fake translation route, the preferences, the recording input backend and the fixed cursor
 * before the main window, then connects the simulated mouse. Each step presses a voice key, feeds
 * speech to the fake microphone and has the fake recognition server write result events. It then
 * checks popup views, positions, typed keys, text records or stored preferences. Within a step,
 * press, speak and releaseAndEnd must run in that order, and the steps rely on running in
 * declaration order.
 */
#include "VelmoraTest.h"

#include "Screenshots.h"
#include "app/PreferencesUtils.h"
#include "audio/FakeAudioInput.h"
#include "device/DeviceManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowPresenter.h"
#include "mouse/SimulatedMouse.h"
#include "platform/CursorSource.h"
#include "platform/RecordingInputBackend.h"
#include "platform/WinUtils.h"
#include "popups/ChangeSearchLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PaddleWordsDialog.h"
#include "popups/PopupPresenter.h"
#include "popups/TextTranslateDialog.h"
#include "speech/BaiduSpeech.h"
#include "speech/SocketMessage.h"
#include "speech/ZunkUtil.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"
#include "voice/VoiceRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
// Timeout in milliseconds for every QTRY wait in this file.
constexpr int kWait = 15000;
// Cursor position reported through CursorSource from initTestCase until cleanupTestCase clears it.
const QPoint kAway(3000, 3000);
using Server = FakeRecognitionServer;

QByteArray speech(int bytes)
{
    QByteArray data(bytes, '\0');
    // Bytes are written in pairs: the first byte of each pair stays zero and the second alternates
    // 0xE0, 0x20, 0xE0, and so on. For 8192 bytes that makes 4096 pairs, and an odd count leaves
    // the last byte zero because i + 1 must stay in range.
    for (int i = 0; i + 1 < bytes; i += 2)
        data[i + 1] = char((i / 2) % 2 ? 0x20 : 0xE0);
    return data;
}

QByteArray translation(const FakeHttpServer::Request &request)
{
    const QString q = request.queryValue("q");
    // Only the exact query 早上好 maps to "Good morning", which step 2 expects. Any other query q
    // answers "T(q)", so an unexpected query shows up in the comparison.
    const QString dst = q == QStringLiteral("早上好") ? QStringLiteral("Good morning") : "T(" + q + ")";
    const QJsonArray segments{QJsonObject{{"src", q}, {"dst", dst}}};
    // The reply always names "zh" as the source, echoes the request's "to" value and carries a
    // single src/dst segment.
    return QJsonDocument(QJsonObject{{"from", "zh"}, {"to", request.queryValue("to")}, {"trans_result", segments}})
        .toJson();
}
} // namespace

// The voice windows as the program builds them: the main window (which makes
// the voice input bar, which makes every voice window), the simulated mouse on
// the fake hidapi, the fake relay, the fake maker's server answering the
// translation service and the text records, and the recording input backend.
// One process-wide graph, so the steps run in order.
class tst_VoiceWindowsEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VoiceRig> mRig;
    RecordingInputBackend *mKeys = nullptr;
    MainWindow *mMainWindow = nullptr;
    InputDialog *mBar = nullptr;

    InputPresenter *presenter() const { return mBar->presenter(); }
    static NoFocusFollowDialog *fixed() { return NoFocusFollowDialog::getInstance(); }
    QString typed() const { return VoiceRig::typed(*mKeys); }

    // Presses a voice key; the relay's session starts.
    void press(int key)
    {
        // Sessions are counted by the params the server records, so the wait below passes once
        // this press has opened one new session.
        const int sessions = mRig->recognition->params().size();
        mRig->mouse->sendKey(key, 1);
        QTRY_COMPARE_WITH_TIMEOUT(mRig->recognition->params().size(), sessions + 1, kWait);
        // The relay's start timer must stop and the fake microphone must go active; speak() calls
        // feed on microphone(), which these waits ensure is non-null.
        QTimer *relayStart = BaiduSpeech::getInstance()->findChild<QTimer *>("mTimerStart");
        QTRY_VERIFY_WITH_TIMEOUT(!relayStart->isActive(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(mRig->microphone() && mRig->microphone()->state() == QAudio::ActiveState, kWait);
    }
    // The user speaks into the receiver's microphone; the relay hears it.
    void speak()
    {
        // The count is taken before feeding, so the wait sees growth from this feed alone.
        const int heard = mRig->recognition->audio().size();
        mRig->microphone()->feed(speech(8192));
        QTRY_VERIFY_WITH_TIMEOUT(mRig->recognition->audio().size() > heard, kWait);
    }
    // Held past the click limit, the release ends the recording; the relay ends the session.
    void releaseAndEnd(int key)
    {
        // Waiting until the long-click timer stops makes the release count as the end of a held
        // recording rather than as a click.
        QTimer *clickTimer = presenter()->findChild<QTimer *>("mTimerCheckIsLongClick");
        QTRY_VERIFY_WITH_TIMEOUT(!clickTimer->isActive(), kWait);
        // A new finish frame at the server shows the release reached the relay; only then does the
        // server answer with the long-speech end event.
        const int finishes = mRig->recognition->count(ZunkUtil::TypeDataFinish);
        mRig->mouse->sendKey(key, 0);
        QTRY_VERIFY_WITH_TIMEOUT(mRig->recognition->count(ZunkUtil::TypeDataFinish) > finishes, kWait);
        mRig->recognition->sendWrites({Server::event(SocketMessage::ON_LONG_SPEECH_END)});
    }

private slots:
    void initTestCase()
    {
        mRig = std::make_unique<VoiceRig>();
        mRig->server.setRoute(VoiceRig::TranslatePath,
                              FakeHttpServer::translateRoute(VoiceRig::TranslateAppId, VoiceRig::TranslateSecret,
                                                             &translation));
        // Key type 0, language 0 for recognition, translation source and target, and auto-send on;
        // steps 2 and 5 change these values and restore them.
        VoiceRig::setPreferences([](UserPreferences &p) {
            p.keyType = 0; // two voice keys
            p.recognitionLanguage = p.voiceTranslateSourceLanguage = 0; // Mandarin
            p.voiceTranslateTargetLanguage = 0;
            p.isAutoSendMode = 1;
        });
        // The first start's start-at-login prompt counts as answered.
        QSettings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat).setValue("config/autoRunAsked", 1);
        auto keys = std::make_unique<RecordingInputBackend>();
        // The raw pointer is taken before the move because keys is empty afterwards; typed() and
        // clear() read through it.
        mKeys = keys.get();
        WinUtils::getInstance()->setInputBackend(std::move(keys));
        CursorSource::setForTest([] { return kAway; });
        PopupPresenter::setTranslateDelayForTest(100);

        // As main builds it.
        mMainWindow = MainWindow::getInstance(nullptr);
        mMainWindow->show();
        mBar = InputDialog::getInstance();
        QVERIFY(mRig->connectMouse());
        mRig->mouse->keyType = 0; // what the mouse reports to the main presenter: two voice keys
    }

    void cleanupTestCase()
    {
        // Stops the relay, clears the cursor override with an empty function, then detaches the
        // mouse.
        BaiduSpeech::getInstance()->stop();
        CursorSource::setForTest({});
        mRig->disconnectMouse();
    }

    void step1_dictation()
    {
        // Clearing the backend first means typed() holds only this step's keys.
        mKeys->clear();
        press(6);
        speak();
        QTRY_VERIFY_WITH_TIMEOUT(fixed()->isVisible(), kWait);
        QCOMPARE(fixed()->getCurrentViewStatus(), 0);
        const QRect screen = WinUtils::getInstance()->getScreen();
        // The fixed popup sits 365 by 230 in from the screen's bottom-right corner; on a 1920 ×
        // 1080 screen that is (1555, 850).
        QCOMPARE(fixed()->pos(), QPoint(screen.width() - 365, screen.height() - 230));
        QTRY_VERIFY_WITH_TIMEOUT(mMainWindow->isMinimized(), kWait);

        mRig->recognition->sendWrites({Server::event(SocketMessage::ON_FLUSH, 0, Server::results({"AB"})),
                                       Server::event(SocketMessage::ON_FLUSH, 0, Server::results({"ACB"})),
                                       Server::event(SocketMessage::ON_FINISH, 0, Server::results({"ACB"}))});
        // The second flush revises "AB" to "ACB". The shared prefix "A" stays, one backspace
        // removes "B" and then "CB" is typed; the final "ACB" matches and types nothing more.
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QString("AB⌫CB"), kWait);
        QVERIFY(velmora_test::saveScreenshot(fixed(), "VoiceWindowsEndToEnd-1-dictation"));

        releaseAndEnd(6);
        // The recognized text is stored as the record (3, "ACB") once the session ends.
        QTRY_VERIFY_WITH_TIMEOUT(mRig->textRecords().contains(qMakePair(3, QString("ACB"))), kWait);
        QCOMPARE(presenter()->findChild<QTimer *>("mTimerDelayHide")->interval(), 200);
        QTRY_VERIFY_WITH_TIMEOUT(fixed()->isHidden(), kWait);
        // Typing is unchanged after the session ends, so the finish did not type the text again.
        QCOMPARE(typed(), QString("AB⌫CB"));
    }

    void step2_voiceTranslation()
    {
        // Target 4 is English; the step sets it back to 0 at its end.
        VoiceRig::setPreferences([](UserPreferences &p) { p.voiceTranslateTargetLanguage = 4; }); // English
        mKeys->clear();
        press(6);
        // Before any speech: the translation start page.
        QTRY_VERIFY_WITH_TIMEOUT(fixed()->isVisible(), kWait);
        // On a press with a non-zero target, view 2 appears before any result, where dictation
        // showed view 0; the finish result then switches it to view 1.
        QCOMPARE(fixed()->getCurrentViewStatus(), 2);
        QVERIFY(velmora_test::saveScreenshot(fixed(), "VoiceWindowsEndToEnd-2-translation-start"));
        speak();

        mRig->recognition->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, Server::results({"早上好"}))});
        QTRY_COMPARE_WITH_TIMEOUT(fixed()->getCurrentViewStatus(), 1, kWait);
        auto *source = fixed()->findChild<QTextEdit *>("mTextTranslateSourceOut");
        auto *target = fixed()->findChild<QTextEdit *>("mTextTranslateTargetOut");
        QTRY_COMPARE_WITH_TIMEOUT(source->toPlainText(), QStringLiteral("早上好"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(target->toPlainText(), QStringLiteral("Good morning"), kWait);
        QVERIFY(velmora_test::saveScreenshot(fixed(), "VoiceWindowsEndToEnd-2-translation"));
        QCOMPARE(typed(), QString()); // nothing typed while the popup shows

        // Automatic sending: hiding after the session types the translation.
        releaseAndEnd(6);
        QTRY_VERIFY_WITH_TIMEOUT(fixed()->isHidden(), kWait);
        // With auto-send set in initTestCase, the translation is typed only after the popup hides.
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("Good morning"), kWait);
        VoiceRig::setPreferences([](UserPreferences &p) { p.voiceTranslateTargetLanguage = 0; });
    }

    void step3_voiceCommand()
    {
        mKeys->clear();
        press(5);
        speak();
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isVisible(), kWait);
        const QRect screen = WinUtils::getInstance()->getScreen();
        // The bar is 840 × 54 and leaves a 2-pixel margin at the right and bottom; on a 1920-wide
        // screen it spans x 1078 to 1918.
        QCOMPARE(mBar->geometry(), QRect(screen.width() - 842, screen.height() - 56, 840, 54));

        // The result is written before the release, so the command is known when the session ends;
        // the bar then shows its status text and the backend records showDesktop.
        mRig->recognition->sendWrites({Server::event(SocketMessage::ON_FINISH, 0, Server::results({"桌面"}))});
        releaseAndEnd(5);
        auto *field = mBar->findChild<QLineEdit *>("mTextInputOut");
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("正在返回桌面..."), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(mKeys->operations().contains("showDesktop"), kWait);
        QVERIFY(velmora_test::saveScreenshot(mBar, "VoiceWindowsEndToEnd-3-command"));
    }

    void step4_leftKeyHidesEveryWindow()
    {
        // The bar, the fixed popup, the text window and the selection toolbar are up.
        mBar->toShow();
        fixed()->show();
        PaddleWordsDialog::getInstance()->startShow();
        TextTranslateDialog::getInstance()->setSourceText(QStringLiteral("selected words"));
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isVisible(), kWait);
        QVERIFY(velmora_test::saveScreenshot(TextTranslateDialog::getInstance(),
                                             "VoiceWindowsEndToEnd-4-before-left-key"));

        // Pressing key 1 alone must hide all four windows; the release is sent only after they are
        // hidden.
        mRig->mouse->sendKey(1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(mBar->isHidden() && fixed()->isHidden()
                                     && PaddleWordsDialog::getInstance()->isHidden()
                                     && TextTranslateDialog::getInstance()->isHidden(),
                                 kWait);
        mRig->mouse->sendKey(1, 0);
    }

    // The bar's pickers store their choice through the main window's combo boxes.
    void step5_pickedLanguagesStoredThroughTheMainWindow()
    {
        PreferencesUtils *store = PreferencesUtils::getInstance();
        // A single language from the search picker sets both the recognition and the
        // translation-source language.
        emit ChangeSearchLanguageDialog::getInstance()->signalChangeLanguage(3); // English
        QCOMPARE(store->getUserPreferences().recognitionLanguage, 3);
        QCOMPARE(store->getUserPreferences().voiceTranslateSourceLanguage, 3);

        // A pair from the combo picker: that picker goes, and so does a popup
        // that shows no translation.
        ChangeTranMoreLanguageDialog::getInstance()->show();
        fixed()->show();
        fixed()->changeView(0);
        // The pair (1, 6) sets recognition and source to 1 and target to 6. The popup was put in
        // view 0 beforehand, so it hides along with the picker.
        emit ChangeTranMoreLanguageDialog::getInstance()->signalsChangeTranslateMoreLanguage(1, 6);
        QCOMPARE(store->getUserPreferences().recognitionLanguage, 1);
        QCOMPARE(store->getUserPreferences().voiceTranslateSourceLanguage, 1);
        QCOMPARE(store->getUserPreferences().voiceTranslateTargetLanguage, 6);
        QVERIFY(ChangeTranMoreLanguageDialog::getInstance()->isHidden());
        QVERIFY(fixed()->isHidden());
        // Resets all three languages to 0, the values initTestCase stored.
        VoiceRig::setPreferences([](UserPreferences &p) {
            p.recognitionLanguage = p.voiceTranslateSourceLanguage = p.voiceTranslateTargetLanguage = 0;
        });
    }
};

VELMORA_TEST(tst_VoiceWindowsEndToEnd)
#include "tst_VoiceWindowsEndToEnd.moc"
