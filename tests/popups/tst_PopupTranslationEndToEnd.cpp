#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "platform/CursorSource.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/TextEdit.h"

#include <QLabel>
#include <QtTest>

using namespace popup_test;

// The real fixed popup driven as the voice input bar drives a voice
// translation (prepare, first words, recognised texts, end of the session),
// translating through the loopback translation service and typing through the
// recording input backend.
class tst_PopupTranslationEndToEnd : public QObject
{
    Q_OBJECT

private:
    TranslationService mService;
    RecordingInputBackend *mTyped = nullptr;
    NoFocusFollowDialog *mPopup = nullptr;
    TextEdit *mTarget = nullptr;
    QStringList mShownTargets; // every text the target box showed

    void startSession()
    {
        mPopup->setInitTranslateView(false);
        QTRY_VERIFY(mPopup->isVisible());
        mPopup->startTranslateAnimation();
        QCOMPARE(mPopup->getCurrentViewStatus(), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mService.start());
        mTyped = installRecorder();
        CursorSource::setForTest([] { return QPoint(-500, -500); }); // the pointer is elsewhere
        HttpManager::getInstance()->setTimeout(8000);
        mPopup = NoFocusFollowDialog::getInstance();
        mTarget = child<TextEdit>(mPopup, "mTextTranslateTargetOut");
        connect(mTarget, &QTextEdit::textChanged, this, [this] {
            if (!mTarget->toPlainText().isEmpty())
                mShownTargets << mTarget->toPlainText();
        });
    }

    void init()
    {
        changePreferences([](UserPreferences &p) {
            p.recognitionLanguage = p.voiceTranslateSourceLanguage = 0; // Mandarin
            p.voiceTranslateTargetLanguage = 4;                           // English
            p.isAutoSendMode = 1;
            p.isClickMode = 0;
            p.isDelAllSign = 0;
        });
        mService.answers.clear();
        mService.serve(FakeHttpServer::Mode::Normal);
        mService.server.clearRequests();
        mTyped->clear();
        mShownTargets.clear();
    }

    void cleanup()
    {
        mPopup->hide();
        mPopup->clearTranslateResult();
        HttpManager::getInstance()->setTimeout(8000);
    }

    void quietSecondSendsOneRequestAndHidingTypesItOnce()
    {
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        QTest::qWait(600);
        QCOMPARE(mService.requests().size(), 0);
        mPopup->setVoiceTranslateSourceText("AB");

        QTRY_COMPARE_WITH_TIMEOUT(mTarget->toPlainText(), QString("T(AB)"), 5000);
        QCOMPARE(mService.requestedTexts(), QStringList{"AB"});

        mPopup->toHide();
        QVERIFY(mPopup->isHidden());
        QCOMPARE(typedText(mTyped), QString("T(AB)"));
        // Nothing left over types it again: no waiting hide, no late answer.
        QTest::qWait(1300);
        QCOMPARE(typedText(mTyped), QString("T(AB)"));
        QCOMPARE(mService.requests().size(), 1);
    }

    void slowAnswerForAnEarlierTextIsDropped()
    {
        mService.serve(FakeHttpServer::Mode::Slow, 800);
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        QTRY_COMPARE_WITH_TIMEOUT(mService.requests().size(), 1, 5000);
        mPopup->setVoiceTranslateSourceText("AB"); // while the answer for "A" is on its way

        QTRY_COMPARE_WITH_TIMEOUT(mTarget->toPlainText(), QString("T(AB)"), 8000);
        QCOMPARE(mService.requestedTexts(), (QStringList{"A", "AB"}));
        QVERIFY2(!mShownTargets.contains("T(A)"), qPrintable(mShownTargets.join('|')));

        mPopup->toHide();
        QCOMPARE(typedText(mTyped), QString("T(AB)"));
    }

    // An answer still out when the session ends does not act in the next
    // session: neither the translation nor, for a traditional target, the
    // second pass that answers on the event loop.
    void answerOfTheLastSessionDoesNotActInTheNext_data()
    {
        QTest::addColumn<int>("target");   // row of the translation target
        QTest::addColumn<int>("requests"); // out when the session ends
        QTest::addColumn<QString>("next"); // what the next session shows and types
        QTest::newRow("the translation") << 4 << 1 << "T(B)";
        QTest::newRow("the second pass into traditional script") << 3 << 2 << "T(T(B))";
    }

    void answerOfTheLastSessionDoesNotActInTheNext()
    {
        QFETCH(int, target);
        QFETCH(int, requests);
        QFETCH(QString, next);
        changePreferences([target](UserPreferences &p) { p.voiceTranslateTargetLanguage = target; });
        mService.serve(FakeHttpServer::Mode::Slow, 800);
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        QTRY_COMPARE_WITH_TIMEOUT(mService.requests().size(), requests, 5000);
        // The session ends without its answer and a new one starts at once.
        mPopup->hide();
        startSession();
        mPopup->setVoiceTranslateSourceText("B");
        QTRY_COMPARE_WITH_TIMEOUT(mTarget->toPlainText(), next, 8000);
        QVERIFY2(!mShownTargets.join('|').contains("(A)"), qPrintable(mShownTargets.join('|')));
        mPopup->toHide();
        QCOMPARE(typedText(mTyped), next);
    }

    void timeOutTypesNothingAndThePopupHides()
    {
        HttpManager::getInstance()->setTimeout(300);
        mService.serve(FakeHttpServer::Mode::Silent);
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        mPopup->toHide(); // the session ends while the translation is pending
        QVERIFY(mPopup->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(mPopup->isHidden(), 8000);
        QCOMPARE(child<QLabel>(mPopup, "mLabelShowHint")->text(), QString("翻译错误!"));
        QCOMPARE(typedText(mTyped), QString());
        QCOMPARE(mService.requests().size(), 1);
    }

    void failedAnswerWhileWaitingTypesNothingAndHides()
    {
        mService.answers.insert("A", "error");
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        mPopup->toHide();
        QVERIFY(mPopup->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(mPopup->isHidden(), 8000);
        QCOMPARE(typedText(mTyped), QString());
    }

    void traditionalTarget_data()
    {
        QTest::addColumn<QString>("secondPass");
        QTest::addColumn<bool>("sentEarly");
        QTest::addColumn<QString>("expected");
        QTest::newRow("second pass answered") << "繁(A)" << false << "繁(A)";
        QTest::newRow("second pass failed") << "error" << false << "T(A)";
        // Space sends before the answer: the popup hides at once and types the
        // result when it comes, while hidden.
        QTest::newRow("sent before the answer") << "繁(A)" << true << "繁(A)";
    }

    void traditionalTarget()
    {
        QFETCH(QString, secondPass);
        QFETCH(bool, sentEarly);
        QFETCH(QString, expected);
        changePreferences([](UserPreferences &p) {
            p.voiceTranslateTargetLanguage = 3; // 粤语繁体
            p.isSpaceSend = 1;
        });
        mService.answers.insert("T(A)", secondPass);
        startSession();
        mPopup->setVoiceTranslateSourceText("A");
        if (sentEarly) {
            QTest::keyClick(mTarget, Qt::Key_Space);
            QVERIFY(mPopup->isHidden());
            QTRY_COMPARE_WITH_TIMEOUT(typedText(mTyped), expected, 8000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(mTarget->toPlainText(), expected, 8000);
        }
        QCOMPARE(mService.requestedTexts(), (QStringList{"A", "T(A)"}));
        QCOMPARE(mService.requests().at(1).queryValue("to"), QString("cht"));

        mPopup->toHide();
        QCOMPARE(typedText(mTyped), expected);
    }
};

VELMORA_TEST(tst_PopupTranslationEndToEnd)
#include "tst_PopupTranslationEndToEnd.moc"
