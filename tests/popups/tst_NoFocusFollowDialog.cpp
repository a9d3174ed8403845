#include "VelmoraTest.h"

#include "LogCapture.h"
#include "PopupTestSupport.h"
#include "Screenshots.h"
#include "platform/CursorSource.h"
#include "popups/ChangeTranLanguageDialog.h"
#include "popups/ChangeTranMoreLanguageDialog.h"
#include "popups/NoFocusFollowDialog.h"
#include "popups/PopupPresenter.h"
#include "popups/ProgressBar.h"
#include "popups/TextEdit.h"
#include "popups/label.h"
#include "speech/SpeechSynthesisUtils.h"
#include "voice/InputDialog.h"
#include "voice/InputPresenter.h"

#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace popup_test;

// The fixed popup: its pages and their pictures, placement, page shift,
// dragging, the hide-and-send rules, the language-picker count, the send keys
// and menu, and reading aloud.
class tst_NoFocusFollowDialog : public QObject
{
    Q_OBJECT

private:
    TranslationService mService;
    RecordingInputBackend *mTyped = nullptr;
    NoFocusFollowDialog *mPopup = nullptr;
    QPoint mPointer;

    TextEdit *target() { return child<TextEdit>(mPopup, "mTextTranslateTargetOut"); }
    TextEdit *source() { return child<TextEdit>(mPopup, "mTextTranslateSourceOut"); }
    QWidget *widget(const char *name) { return child<QWidget>(mPopup, name); }
    QRect screen() { return WinUtils::getInstance()->getScreen(); }

    void showPage(int page)
    {
        if (page == 0)
            mPopup->setInitDictationView();
        else
            mPopup->setInitTranslateView(page == 1);
        QTRY_VERIFY(mPopup->isVisible());
        QCOMPARE(mPopup->getCurrentViewStatus(), page);
        // One pointer poll: whether the pointer is over the popup is known from here on.
        QTest::qWait(120);
    }

    // The result page with a finished translation of `text`.
    void showResult(const QString &text = "src")
    {
        showPage(1);
        mPopup->setVoiceTranslateSourceText(text);
        QTRY_COMPARE(target()->toPlainText(), QString("T(%1)").arg(text));
    }

    void pointerOverPopup() { mPointer = mPopup->geometry().center(); }

    // Pressed at any point and let go `by` away (20 px to the right and 30 px higher).
    void drag(const QPoint &by = QPoint(20, -30))
    {
        const auto send = [this](QEvent::Type type, QPoint global) {
            QMouseEvent event(type, QPointF(10, 10), QPointF(global), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(mPopup, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(500, 500));
        send(QEvent::MouseMove, QPoint(500, 500) + by / 2);
        send(QEvent::MouseButtonRelease, QPoint(500, 500) + by);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mService.start());
        mTyped = installRecorder();
        PopupPresenter::setTranslateDelayForTest(20);
        CursorSource::setForTest([this] { return mPointer; });
        mPopup = NoFocusFollowDialog::getInstance();
    }

    void init()
    {
        startFromDefaults(&mService);
        mPointer = QPoint(-500, -500);
        mTyped->clear();
    }

    void cleanup()
    {
        // Let a delayed show or a reading's end run before the popup is put away.
        SpeechSynthesisUtils::getInstance()->stop();
        QTest::qWait(60);
        mPopup->hide();
        mPopup->clearTranslateResult();
        reportScreens({});
        mPopup->move(screen().width() - 365, screen().height() - 230);
        ChangeTranLanguageDialog::getInstance()->hide();
        ChangeTranMoreLanguageDialog::getInstance()->hide();
        // The pickers' auto-hide starts the voice bar's close-view poll; left
        // running, it hides the next case's popup a second later.
        InputDialog::getInstance()->presenter()->findChild<QTimer *>("mTimerCloseTranslateView")->stop();
    }

    // Must run first: the popup as it is built.
    void formAsBuilt()
    {
        QCOMPARE(mPopup->size(), QSize(360, 180));
        QCOMPARE(mPopup->getCurrentViewStatus(), 3);
        QCOMPARE(mPopup->pos(), QPoint(screen().width() - 365, screen().height() - 230));
        QVERIFY(mPopup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(mPopup->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(mPopup->windowTitle(), QString("Velmora"));
        for (QLabel *text : mPopup->findChildren<QLabel *>()) {
            if (text->objectName() == "mLabelShowHint")
                QCOMPARE(text->text(), QString("翻译中..."));
            else if (text->objectName() != "mTranslateTextSourceLanguage" && text->objectName() != "mTranslateTextTargetLanguage"
                     && text->objectName() != "mTranslateChangeSourceLanguage" && text->objectName() != "mTranslateChangeTargetLanguage")
                QVERIFY2(text->text().isEmpty(), qPrintable(text->objectName()));
        }
        QVERIFY(source()->isReadOnly());
        QVERIFY(target()->isReadOnly());
        QVERIFY(widget("mButtonTranslateEdit2")->isHidden());
        QCOMPARE(source()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(widget("mStackedWidget")->contextMenuPolicy(), Qt::NoContextMenu);
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index");
        for (const char *page : {"dictation", "dictation-speaking", "translation-start", "translation",
                                 "microphone-dictation", "microphone-translation"})
            QTest::newRow(page) << QString(page);
    }

    void pages()
    {
        QFETCH(QString, page);
        changePreferences([&](UserPreferences &p) { p.voiceTranslateTargetLanguage = page.startsWith("dictation") ? 0 : 4; });
        if (page == "dictation") {
            showPage(0);
            QCOMPARE(mPopup->size(), QSize(124, 131));
            QCOMPARE(widget("DictationLayout")->geometry(), QRect(8, 17, 108, 108));
            QVERIFY(widget("mDictationImageSpeak")->isVisible());
            QVERIFY(widget("mDictationImageMic")->isHidden());
            QCOMPARE(widget("mDictationTextLanguage")->geometry(), QRect(20, 75, 72, 30));
        } else if (page == "dictation-speaking") {
            showPage(0);
            mPopup->startDictationAnimation();
            QTRY_VERIFY(widget("mDictationImageMic")->isVisible());
            QVERIFY(widget("mDictationImageSpeak")->isHidden());
            QCOMPARE(mPopup->size(), QSize(124, 131));
        } else if (page == "translation-start") {
            showPage(2);
            QCOMPARE(mPopup->size(), QSize(360, 160));
            QCOMPARE(widget("Layout0")->geometry(), QRect(0, 60, 360, 100));
            QCOMPARE(widget("mTranslateImageSpeak")->pos(), QPoint(133, 90));
            QCOMPARE(widget("mTranslateChangeSourceLanguage")->pos(), QPoint(145, 125));
            QCOMPARE(widget("mTranslateChangeTargetLanguage")->pos(), QPoint(195, 125));
            QCOMPARE(widget("mButtonInitTranslateChangeLang")->geometry(), QRect(300, 15, 48, 30));
            QVERIFY(widget("mButtonSend")->isHidden());
            QVERIFY(widget("mButtonSetSendMode")->isHidden());
        } else if (page == "translation") {
            showPage(1);
            QCOMPARE(mPopup->size(), QSize(360, 160));
            QCOMPARE(widget("Layout2")->geometry(), QRect(0, 60, 360, 100));
            QCOMPARE(source()->geometry(), QRect(39, 66, 320, 28));
            QCOMPARE(target()->geometry(), QRect(39, 108, 320, 28));
            QCOMPARE(widget("mButtonFollowSpeak")->geometry(), QRect(322, 106, 30, 26));
            QCOMPARE(widget("mLabelShowHint")->pos(), QPoint(20, 138));
            QVERIFY(widget("mButtonFollowSpeak")->isVisible());
            QVERIFY(widget("mButtonSend")->isHidden());
            mService.answers.insert("今天天气很好", "The weather is nice today");
            mPopup->setVoiceTranslateSourceText("今天天气很好");
            QTRY_COMPARE(target()->toPlainText(), QString("The weather is nice today"));
            QTRY_COMPARE(mPopup->height(), 160 + source()->height() - 28 + target()->height() - 28);
        } else if (page == "microphone-dictation") {
            mPopup->showMicView(false);
            QCOMPARE(mPopup->size(), QSize(124, 131));
            QCOMPARE(widget("mSingleKeyImageMic")->pos(), QPoint(44, 33));
            QCOMPARE(widget("mSingleKeyImageMic_0")->pos(), QPoint(44, 33));
        } else {
            showPage(2); // the page area keeps its size: a translation page's here
            const QSize stack = widget("mStackedWidget")->size();
            mPopup->showMicView(true);
            QCOMPARE(mPopup->size(), QSize(360, 160));
            QCOMPARE(widget("mStackedWidget")->size(), stack);
            QCOMPARE(widget("mSingleKeyImageMic")->pos(), QPoint(159, 12));
        }
        QVERIFY(mPopup->isVisible());
        QVERIFY(velmora_test::saveScreenshot(mPopup, "NoFocusFollowDialog-" + page));
    }

    void meterColourFollowsThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("meter");
        QTest::addColumn<QString>("colour");
        QTest::newRow("dictation, speaking") << "dictation-speaking" << "mDictationImageMic" << "white";
        QTest::newRow("dictation, prompt still shown") << "dictation" << "mDictationImageMic" << "blue";
        QTest::newRow("result page") << "translation" << "mTranslateImageMic" << "white";
        QTest::newRow("start page") << "translation-start" << "mTranslateImageMic" << "blue";
        QTest::newRow("microphone page") << "microphone" << "mSingleKeyImageMic" << "blue";
    }

    void meterColourFollowsThePage()
    {
        QFETCH(QString, page);
        QFETCH(QString, meter);
        QFETCH(QString, colour);
        if (page.startsWith("dictation")) {
            showPage(0);
            if (page == "dictation-speaking")
                mPopup->startDictationAnimation();
        } else if (page == "microphone") {
            mPopup->showMicView(false);
        } else {
            showPage(page == "translation" ? 1 : 2);
        }
        QLabel *view = child<QLabel>(mPopup, qPrintable(meter));
        mPopup->onRecVolume(9); // every meter rests at 0 between the rows
        QTRY_COMPARE(view->styleSheet(), micLevelStyleSheet(colour == "white" ? MicColour::White : MicColour::Blue, 9));
        QVERIFY(!view->isHidden());
        mPopup->onRecVolume(0);
        QTRY_VERIFY(view->isHidden());
        for (QTimer *steps : mPopup->findChildren<QTimer *>("meterStep"))
            QTRY_VERIFY(!steps->isActive());
    }

    void pageShift_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("room"); // from the popup's right edge to the screen's, -1: plenty
        QTest::addColumn<int>("shift");
        QTest::newRow("dictation to start") << QList<int>{0, 2} << -1 << 7;
        QTest::newRow("dictation to result") << QList<int>{0, 1} << -1 << 7;
        QTest::newRow("there and back") << QList<int>{0, 2, 0} << -1 << 0;
        // Back to dictation it moves by the shift made, no more.
        QTest::newRow("start to dictation, no shift made") << QList<int>{2, 0} << -1 << 0;
        QTest::newRow("start to result") << QList<int>{2, 1} << -1 << 0;
        QTest::newRow("through the microphone page") << QList<int>{0, 3, 2, 3, 0} << -1 << 0;
        QTest::newRow("3 px from the right edge: 3 px") << QList<int>{0, 2} << 3 << 3;
        QTest::newRow("at the right edge: none") << QList<int>{0, 1} << 0 << 0;
        QTest::newRow("3 px from the right edge, there and back") << QList<int>{0, 2, 0} << 3 << 0;
        QTest::newRow("shifted twice on the way through the microphone page")
            << QList<int>{0, 2, 3, 0, 2, 0} << -1 << 0;
    }

    void pageShift()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, room);
        QFETCH(int, shift);
        mPopup->changeView(3);
        mPopup->resize(360, 160);
        mPopup->move(room < 0 ? 100 : screen().right() - room - 359, 100);
        mPopup->changeView(pages.first());
        const QPoint start = mPopup->pos();
        for (int page : pages.mid(1))
            mPopup->changeView(page);
        QCOMPARE(mPopup->pos(), start + QPoint(shift, 0));
    }

    // Placed near the bottom of the screen, the popup moves up as long texts
    // grow it, so its bottom stays on the screen's available area.
    void growthKeepsThePopupOnScreen()
    {
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QString("line %1").arg(i);
        const QString text = lines.join('\n');
        mService.answers.insert(text, text);
        showPage(1);
        const QRect before = mPopup->geometry();
        QCOMPARE(before.size(), QSize(360, 160));
        QCOMPARE(before.y(), screen().height() - 230);
        mPopup->setVoiceTranslateSourceText(text);
        QTRY_COMPARE(target()->toPlainText(), text);
        QTRY_COMPARE(mPopup->height(), 160 + 2 * (134 - 28));
        QTRY_COMPARE(mPopup->geometry().bottom(), screen().bottom());
        QCOMPARE(mPopup->x(), before.x());
        QVERIFY(velmora_test::saveScreenshot(mPopup, "NoFocusFollowDialog-translation-ten-lines"));
    }

    // What a session adds to the popup's place (its translation pages' shift
    // right, the move up of a long text's growth) goes with the session: each
    // session starts where the popup was put, or where the user dropped it.
    // A session is "dictation", "translation" or "long translation" (ten
    // lines, grown up to the bottom of the screen), "+drag" drags it by
    // (20, -30) once it has grown; each row lists where its sessions start,
    // from where the popup was put.
    void sessionsStartWhereThePopupWasPut_data()
    {
        QTest::addColumn<int>("room"); // from the popup's right edge to the screen's, -1: plenty
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QList<QPoint>>("starts");
        // 372 px high from 230 px above the bottom: 142 px up.
        QTest::newRow("a long text, then a short one")
            << -1 << QStringList{"long translation", "translation"} << QList<QPoint>{{7, 0}, {7, 0}};
        QTest::newRow("a long text, then dictation and translation")
            << -1 << QStringList{"long translation", "dictation", "translation"}
            << QList<QPoint>{{7, 0}, {0, 0}, {7, 0}};
        QTest::newRow("3 px from the right edge, back and forth")
            << 3 << QStringList{"translation", "dictation", "translation", "dictation", "translation", "dictation"}
            << QList<QPoint>{{3, 0}, {0, 0}, {3, 0}, {0, 0}, {3, 0}, {0, 0}};
        QTest::newRow("dropped while shifted, then dictation")
            << -1 << QStringList{"translation+drag", "dictation", "translation"}
            << QList<QPoint>{{7, 0}, {27, -30}, {34, -30}};
        QTest::newRow("dropped while moved up, then translation and dictation")
            << -1 << QStringList{"long translation+drag", "translation", "dictation"}
            << QList<QPoint>{{7, 0}, {27, -142 - 30}, {27, -142 - 30}};
    }

    void sessionsStartWhereThePopupWasPut()
    {
        QFETCH(int, room);
        QFETCH(QStringList, sessions);
        QFETCH(QList<QPoint>, starts);
        const QString longText = QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}.join('\n');
        mService.answers.insert(longText, longText);
        // Put on the dictation page, so the first translation turns right.
        showPage(0);
        const QPoint place(room < 0 ? 100 : screen().right() - room - 359, screen().height() - 230);
        mPopup->move(place);
        mPopup->toHide();
        QTRY_VERIFY(mPopup->isHidden());

        QList<QPoint> started;
        for (const QString &session : sessions) {
            const bool translation = session.contains("translation");
            showPage(translation ? 1 : 0);
            started << mPopup->pos() - place;
            if (translation) {
                const bool isLong = session.startsWith("long");
                const QString text = isLong ? longText : QString("src");
                mPopup->setVoiceTranslateSourceText(text);
                QTRY_VERIFY(!target()->toPlainText().isEmpty());
                if (isLong) {
                    QTRY_COMPARE(mPopup->height(), 372);
                    QTRY_COMPARE(mPopup->geometry().bottom(), screen().bottom());
                    // Both boxes full, the growth is over: a window moving up
                    // reaches its end a step before.
                    QTRY_COMPARE(source()->height(), 134);
                    QTRY_COMPARE(target()->height(), 134);
                }
            }
            if (session.endsWith("+drag"))
                drag();
            mPopup->toHide();
            QTRY_VERIFY(mPopup->isHidden());
        }
        QCOMPARE(started, starts);
    }

    // Each session shows the whole popup on the screen. A place beyond an
    // edge (dropped there, or on a screen that became smaller) is brought in
    // for the session, by no more than it takes, and stays the user's: once
    // the screen holds it again, the popup shows there. A place inside stays
    // exact. The popup is put at `put` while hidden; each session shows on its
    // screens (available areas), is a "dictation", a "translation" or a "long
    // translation" (ten lines, grown up to the bottom of the screen) and ends
    // with a drag by its `drags` entry; `starts` lists where they show.
    void sessionsShowOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("put");
        QTest::addColumn<QList<QList<QRect>>>("screens");
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QList<QPoint>>("drags");
        QTest::addColumn<QList<QPoint>>("starts");
        // Dictation 124 x 131, translation 360 x 160.
        const QList<QRect> wide{QRect(0, 0, 1280, 800)};
        const QList<QRect> small{QRect(0, 0, 1024, 600)};
        const QList<QRect> twoScreens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
        const QStringList dictations{"dictation", "dictation", "dictation"};
        QTest::newRow("dragged half beyond the right edge")
            << QPoint(1100, 400) << QList<QList<QRect>>{wide, wide, wide}
            << QStringList{"dictation", "dictation", "translation"} << QList<QPoint>{{118, 0}, {}, {}}
            << QList<QPoint>{{1100, 400}, {1156, 400}, {920, 400}};
        QTest::newRow("dragged beyond the bottom edge")
            << QPoint(600, 600) << QList<QList<QRect>>{wide, wide} << QStringList{"dictation", "dictation"}
            << QList<QPoint>{{0, 150}, {}} << QList<QPoint>{{600, 600}, {600, 669}};
        QTest::newRow("dragged beyond the bottom right corner, then a translation")
            << QPoint(1000, 500) << QList<QList<QRect>>{wide, wide} << QStringList{"dictation", "translation"}
            << QList<QPoint>{{250, 250}, {}} << QList<QPoint>{{1000, 500}, {920, 640}};
        QTest::newRow("beyond the top left corner")
            << QPoint(-50, -40) << QList<QList<QRect>>{wide} << QStringList{"dictation"} << QList<QPoint>{{}}
            << QList<QPoint>{{0, 0}};
        QTest::newRow("above a panel at the top")
            << QPoint(600, 10) << QList<QList<QRect>>{{QRect(0, 32, 1280, 768)}} << QStringList{"dictation"}
            << QList<QPoint>{{}} << QList<QPoint>{{600, 32}};
        QTest::newRow("a smaller screen, then the wide one again")
            << QPoint(1100, 600) << QList<QList<QRect>>{wide, small, wide} << dictations
            << QList<QPoint>{{}, {}, {}} << QList<QPoint>{{1100, 600}, {900, 469}, {1100, 600}};
        QTest::newRow("a smaller screen, then a translation")
            << QPoint(1100, 600) << QList<QList<QRect>>{small} << QStringList{"translation"} << QList<QPoint>{{}}
            << QList<QPoint>{{664, 440}};
        QTest::newRow("the second screen unplugged and plugged again")
            << QPoint(1500, 300) << QList<QList<QRect>>{twoScreens, wide, twoScreens} << dictations
            << QList<QPoint>{{}, {}, {}} << QList<QPoint>{{1500, 300}, {1156, 300}, {1500, 300}};
        QTest::newRow("dropped across two screens")
            << QPoint(1200, 300) << QList<QList<QRect>>{twoScreens, twoScreens} << QStringList{"dictation", "dictation"}
            << QList<QPoint>{{}, {}} << QList<QPoint>{{1200, 300}, {1200, 300}};
        QTest::newRow("dragged into the bottom right corner")
            << QPoint(1000, 500) << QList<QList<QRect>>{wide, wide, wide, wide}
            << QStringList{"dictation", "dictation", "translation", "dictation"}
            << QList<QPoint>{{156, 169}, {}, {}, {}}
            << QList<QPoint>{{1000, 500}, {1156, 669}, {920, 640}, {1156, 669}};
        // Grown from where it shows, 372 px high, it stands at 800 - 372.
        QTest::newRow("dragged beyond the bottom edge, then a long translation dragged")
            << QPoint(300, 400) << QList<QList<QRect>>{wide, wide, wide}
            << QStringList{"dictation", "long translation", "dictation"} << QList<QPoint>{{0, 300}, {20, -30}, {}}
            << QList<QPoint>{{300, 400}, {307, 640}, {327, 428 - 30}};
        QTest::newRow("dragged inside, then a translation turns right")
            << QPoint(300, 300) << QList<QList<QRect>>{wide, wide, wide}
            << QStringList{"dictation", "translation", "dictation"} << QList<QPoint>{{20, -30}, {}, {}}
            << QList<QPoint>{{300, 300}, {327, 270}, {320, 270}};
        // A second monitor right of the primary, shorter than it.
        const QList<QRect> shorterSecond{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        QTest::newRow("dropped past the right edge of the second monitor")
            << QPoint(2250, 300) << QList<QList<QRect>>{shorterSecond} << QStringList{"dictation"}
            << QList<QPoint>{{}} << QList<QPoint>{{2180, 300}};
        QTest::newRow("dropped below the shorter second monitor, on no screen")
            << QPoint(1500, 700) << QList<QList<QRect>>{shorterSecond} << QStringList{"dictation"}
            << QList<QPoint>{{}} << QList<QPoint>{{1500, 469}};
        // Grown from where it shows, 372 px high, it stands at 600 - 372.
        QTest::newRow("a long translation on the shorter second monitor")
            << QPoint(1607, 440) << QList<QList<QRect>>{shorterSecond, shorterSecond}
            << QStringList{"long translation", "dictation"} << QList<QPoint>{{}, {}}
            << QList<QPoint>{{1614, 440}, {1607, 440}};
        // The primary right of a smaller monitor, a dock at the left and a panel at the top.
        const QList<QRect> primaryRight{QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)};
        QTest::newRow("the primary right of a smaller monitor, dropped past the left monitor's bottom")
            << QPoint(500, 550) << QList<QList<QRect>>{primaryRight} << QStringList{"dictation"}
            << QList<QPoint>{{}} << QList<QPoint>{{500, 469}};
    }

    void sessionsShowOnTheScreen()
    {
        QFETCH(QPoint, put);
        QFETCH(QList<QList<QRect>>, screens);
        QFETCH(QStringList, sessions);
        QFETCH(QList<QPoint>, drags);
        QFETCH(QList<QPoint>, starts);
        const QString longText = QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}.join('\n');
        mService.answers.insert(longText, longText);
        showPage(0); // so a translation turns right
        mPopup->toHide();
        QTRY_VERIFY(mPopup->isHidden());
        mPopup->move(put);

        QList<QPoint> started;
        for (int i = 0; i < sessions.size(); ++i) {
            reportScreens(screens.at(i));
            showPage(sessions.at(i).endsWith("translation") ? 1 : 0);
            started << mPopup->pos();
            if (sessions.at(i) == "long translation") {
                // It grows up from the bottom of the screen it shows on.
                const QRect shownOn = screenHolding(screens.at(i), mPopup->geometry());
                QVERIFY(shownOn.isValid());
                mPopup->setVoiceTranslateSourceText(longText);
                QTRY_COMPARE(mPopup->height(), 372);
                QTRY_COMPARE(mPopup->geometry().bottom(), shownOn.bottom());
                // Both boxes full, the growth is over: a window moving up
                // reaches its end a step before.
                QTRY_COMPARE(source()->height(), 134);
                QTRY_COMPARE(target()->height(), 134);
            }
            if (!drags.at(i).isNull())
                drag(drags.at(i));
            mPopup->toHide();
            QTRY_VERIFY(mPopup->isHidden());
        }
        QCOMPARE(started, starts);
    }

    // Never dropped elsewhere, the popup shows at the bottom right of the
    // screen as it is at each session: a lower resolution, a laptop taken
    // off its dock. Once dropped elsewhere, it keeps that place.
    void bottomRightFollowsTheScreen()
    {
        const QRect desktop = screen();
        QCOMPARE(mPopup->pos(), QPoint(desktop.width() - 365, desktop.height() - 230));
        const auto bottomRight = [](const QSize &screen) {
            return QPoint(screen.width() - 365, screen.height() - 230);
        };
        QList<QPoint> started;
        QList<QPoint> expected;
        for (const QSize &size : {QSize(1920, 1080), QSize(1024, 600), QSize(1024, 600), desktop.size()}) {
            reportScreens({QRect(QPoint(0, 0), size)});
            // The third a translation: turned right by what is left to the edge, 5 px.
            const bool translation = started.size() == 2;
            showPage(translation ? 1 : 0);
            started << mPopup->pos();
            expected << bottomRight(size) + QPoint(translation ? 5 : 0, 0);
            mPopup->toHide();
            QTRY_VERIFY(mPopup->isHidden());
        }
        QCOMPARE(started, expected);

        reportScreens({QRect(0, 0, 1920, 1080)});
        showPage(0);
        drag(QPoint(-400, -300));
        mPopup->toHide();
        QTRY_VERIFY(mPopup->isHidden());
        reportScreens({QRect(0, 0, 1280, 800)});
        showPage(0);
        QCOMPARE(mPopup->pos(), bottomRight(QSize(1920, 1080)) + QPoint(-400, -300));
    }

    // A session that begins while the last one still shows (a long click of a
    // single-key mouse in translation mode, on the dictation page) shows its
    // larger page wholly on the screen too. The popup is dropped at `put`,
    // which holds the dictation page just inside the bottom of its screen.
    void sessionBegunWhileShown_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("put");
        QTest::addColumn<bool>("autoSend");
        QTest::addColumn<QRect>("translation");
        const QList<QRect> wide{QRect(0, 0, 1280, 800)};
        const QList<QRect> shorterSecond{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        // Turned right by 7 px, and up by what the larger page needs.
        QTest::newRow("automatic sending") << wide << QPoint(600, 669) << true << QRect(607, 640, 360, 160);
        QTest::newRow("no automatic sending") << wide << QPoint(600, 669) << false << QRect(607, 620, 360, 180);
        QTest::newRow("no automatic sending, on the shorter second monitor")
            << shorterSecond << QPoint(1600, 469) << false << QRect(1607, 420, 360, 180);
    }

    void sessionBegunWhileShown()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, put);
        QFETCH(bool, autoSend);
        QFETCH(QRect, translation);
        changePreferences([autoSend](UserPreferences &p) { p.isAutoSendMode = autoSend ? 1 : 0; });
        reportScreens(screens);
        mPopup->move(put);
        showPage(0);
        QCOMPARE(mPopup->pos(), put);
        mPopup->setInitTranslateView(true);
        QTRY_COMPARE(mPopup->getCurrentViewStatus(), 1);
        QTest::qWait(60); // its show, 30 ms later
        QCOMPARE(mPopup->geometry(), translation);
    }

    // A language picker opened from the popup stays on the popup's screen,
    // the free pair picker opened from it too: right-aligned with the popup
    // just above it, or just under it when above is off the screen.
    void pickerStaysOnThePopupsScreen_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("put");
        QTest::addColumn<bool>("under");
        const QList<QRect> secondRight{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)};
        const QList<QRect> secondAbove{QRect(0, 300, 1280, 800), QRect(200, 0, 1024, 300)};
        // The picker is 78 px high.
        QTest::newRow("the second monitor at the right") << secondRight << QPoint(1700, 300) << false;
        QTest::newRow("the top of the second monitor") << secondRight << QPoint(1700, 10) << true;
        QTest::newRow("the top of a primary below another monitor") << secondAbove << QPoint(800, 310) << true;
        QTest::newRow("the free pair picker under the top of a primary below another monitor")
            << secondAbove << QPoint(800, 400) << false;
    }

    void pickerStaysOnThePopupsScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, put);
        QFETCH(bool, under);
        reportScreens(screens);
        showResult();
        mPopup->move(put);
        auto *languages = ChangeTranLanguageDialog::getInstance();
        emit child<label>(mPopup, "mButtonTranslateChangeLang")->signalsMousePress();
        QVERIFY(languages->isVisible());
        QCOMPARE(languages->pos(), QPoint(put.x() + mPopup->width() - languages->width(),
                                          under ? put.y() + mPopup->height() : put.y() - languages->height()));

        auto *more = ChangeTranMoreLanguageDialog::getInstance();
        child<QPushButton>(languages, "mButtonMore")->click();
        QVERIFY(more->isVisible());
        QVERIFY2(screenHolding(screens, mPopup->geometry()).contains(more->geometry()),
                 qPrintable(QString("%1,%2").arg(more->x()).arg(more->y())));
    }

    // Shown again under a window manager, the popup may find Qt's record of
    // its place at the screen's corner for a while (the window manager's
    // stale answer). Whatever follows goes on from where it was put.
    void placeAfterAStaleRecord_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QPoint>("moved"); // from where it was put
        QTest::newRow("the growth to its texts") << "grow" << QPoint(0, 0);
        QTest::newRow("the turn from dictation to the start page") << "shift" << QPoint(7, 0);
        QTest::newRow("the next session") << "next session" << QPoint(0, 0);
        QTest::newRow("a drag") << "drag" << QPoint(20, -30);
        QTest::newRow("the pointer over it") << "pointer" << QPoint();
    }

    void placeAfterAStaleRecord()
    {
        QFETCH(QString, then);
        QFETCH(QPoint, moved);
        showPage(then == "shift" ? 0 : 1);
        mPopup->move(100, 100); // clear of the screen's edges
        const QPoint place = mPopup->pos();
        mPopup->windowHandle()->setPosition(0, 0);
        QTRY_COMPARE(mPopup->pos(), QPoint(0, 0));

        if (then == "grow") {
            mPopup->setVoiceTranslateSourceText("两行\n文字");
            QTRY_COMPARE(target()->toPlainText(), QString("T(两行\n文字)"));
            QTRY_VERIFY(mPopup->height() > 160);
            QTRY_COMPARE(mPopup->height(), 160 + source()->height() - 28 + target()->height() - 28);
        } else if (then == "shift") {
            mPopup->changeView(2);
        } else if (then == "next session") {
            mPopup->toHide();
            QVERIFY(mPopup->isHidden());
            showPage(1);
        } else if (then == "drag") {
            drag();
        } else {
            mPointer = place + QPoint(20, 20);
            QVERIFY(mPopup->isOnMouseEnter());
            mPointer = QPoint(20, 20);
            QVERIFY(!mPopup->isOnMouseEnter());
            return;
        }
        QCOMPARE(mPopup->pos(), place + moved);
    }

    void dragByAnyPointKeepsThroughPageShift()
    {
        mPopup->move(100, 100); // clear of the right edge, where the shift stops
        mPopup->changeView(0);
        const QPoint start = mPopup->pos();
        const auto send = [this](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(10, 10), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(mPopup, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(500, 500), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(510, 480), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(520, 470), Qt::NoButton);
        QCOMPARE(mPopup->pos(), start + QPoint(20, -30));
        mPopup->changeView(2);
        QCOMPARE(mPopup->pos(), start + QPoint(27, -30));
        QTest::keyClick(mPopup, Qt::Key_Escape);
        QVERIFY(mPopup->isVisible());
    }

    void hideRules_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("autoSend");
        QTest::addColumn<bool>("clickMode");
        QTest::addColumn<QString>("how");      // "toHide", "Space" (sends), "reading", "pending", "pending+Space"
        QTest::addColumn<bool>("pointerOver");
        QTest::addColumn<bool>("shownAfter");  // right after the hide
        QTest::addColumn<bool>("typedAfter");
        QTest::addColumn<bool>("shownLater");  // 1.5 s later
        QTest::addColumn<bool>("typedLater");
        QTest::newRow("dictation") << 0 << true << false << "toHide" << false << false << false << false << false;
        QTest::newRow("start page") << 2 << true << false << "toHide" << false << false << false << false << false;
        QTest::newRow("result, auto-send") << 1 << true << false << "toHide" << false << false << true << false << true;
        QTest::newRow("result, no auto-send") << 1 << false << false << "toHide" << false << false << false << false << false;
        QTest::newRow("result, Space sends") << 1 << false << false << "Space" << false << false << true << false << true;
        QTest::newRow("click mode") << 1 << false << true << "toHide" << false << true << false << true << false;
        QTest::newRow("click mode, auto-send") << 1 << true << true << "toHide" << false << true << false << false << true;
        QTest::newRow("click mode, auto-send, pointer held") << 1 << true << true << "toHide" << true << true << false << true << false;
        QTest::newRow("click mode, Space sends") << 1 << false << true << "Space" << false << false << true << false << true;
        QTest::newRow("reading aloud, auto-send") << 1 << true << false << "reading" << false << true << false << false << true;
        QTest::newRow("pending, auto-send") << 1 << true << false << "pending" << false << true << false << false << true;
        QTest::newRow("pending, Space sends") << 1 << false << false << "pending+Space" << false << false << false << false << true;
    }

    void hideRules()
    {
        QFETCH(int, page);
        QFETCH(bool, autoSend);
        QFETCH(bool, clickMode);
        QFETCH(QString, how);
        QFETCH(bool, pointerOver);
        QFETCH(bool, shownAfter);
        QFETCH(bool, typedAfter);
        QFETCH(bool, shownLater);
        QFETCH(bool, typedLater);
        changePreferences([&](UserPreferences &p) {
            p.isAutoSendMode = autoSend;
            p.isClickMode = clickMode;
        });
        if (pointerOver)
            mPointer = mPopup->geometry().center(); // where the popup will show
        if (how.startsWith("pending")) {
            mService.serve(FakeHttpServer::Mode::Slow, 600);
            showPage(1);
            mPopup->setVoiceTranslateSourceText("src");
        } else if (page == 1) {
            showResult();
        } else {
            showPage(page);
        }
        if (how == "reading")
            QTest::mouseClick(static_cast<QPushButton *>(widget("mButtonFollowSpeak")), Qt::LeftButton);

        if (how.endsWith("Space"))
            QTest::keyClick(target(), Qt::Key_Space);
        else
            mPopup->toHide();

        const QString result = page == 1 ? "T(src)" : "";
        QCOMPARE(mPopup->isVisible(), shownAfter);
        QCOMPARE(typedText(mTyped), typedAfter ? result : QString());
        if (shownLater)
            QTest::qWait(1200); // past the waiting hide's second
        QTRY_COMPARE_WITH_TIMEOUT(mPopup->isVisible(), shownLater, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(typedText(mTyped), typedLater ? result : QString(), 3000);
        if (typedLater) {
            QTest::qWait(200);
            QCOMPARE(typedText(mTyped), result); // typed once
        }
    }

    void sendKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keySends");
        QTest::newRow("Return, Enter sends") << int(Qt::Key_Return) << true;
        QTest::newRow("Return, Enter does not send") << int(Qt::Key_Return) << false;
        QTest::newRow("Space, Space sends") << int(Qt::Key_Space) << true;
        QTest::newRow("Space, Space does not send") << int(Qt::Key_Space) << false;
    }

    void sendKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, keySends);
        changePreferences([&](UserPreferences &p) {
            p.isAutoSendMode = 0;
            (key == Qt::Key_Space ? p.isSpaceSend : p.isEnterSend) = keySends;
            (key == Qt::Key_Space ? p.isEnterSend : p.isSpaceSend) = 1;
        });
        LogCapture log;
        showResult();
        // Without auto-send the translation asks for no activation: the popup takes no focus.
        QCOMPARE(log.count("requestActivate"), 0);
        QTest::keyClick(target(), Qt::Key(key));
        QCOMPARE(mPopup->isHidden(), keySends);
        QCOMPARE(typedText(mTyped), keySends ? QString("T(src)") : QString());
        QCOMPARE(target()->toPlainText(), keySends ? QString() : QString("T(src)"));
    }

    void sendModeEntries_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("field");
        QTest::newRow("按Enter键发送") << 0 << "isEnterSend";
        QTest::newRow("按空格键发送") << 1 << "isSpaceSend";
        QTest::newRow("自动发送模式") << 2 << "isAutoSendMode";
    }

    void sendModeEntries()
    {
        QFETCH(int, entry);
        QFETCH(QString, field);
        showResult();
        QMenu *menu = static_cast<QPushButton *>(widget("mButtonSetSendMode"))->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 3);
        QAction *action = menu->actions().at(entry);
        QVERIFY(!action->icon().isNull());
        action->trigger();
        const UserPreferences stored = PreferencesUtils::getInstance()->getUserPreferences();
        const int value = field == "isEnterSend" ? stored.isEnterSend : field == "isSpaceSend" ? stored.isSpaceSend : stored.isAutoSendMode;
        QCOMPARE(value, 0);
        QVERIFY(action->icon().isNull());
        // The automatic entry ends the session and hides; the other two leave the popup shown.
        QCOMPARE(mPopup->isVisible(), entry != 2);
        action->trigger();
        QVERIFY(!action->icon().isNull());
        // All three on at once: every entry marked.
        for (QAction *each : menu->actions())
            QVERIFY(!each->icon().isNull());
    }

    void readingAloud_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("pieces");
        QTest::newRow("2500 units") << QString(2500, 'a') << QList<int>{1024, 1024, 452};
        QTest::newRow("2048 units") << QString(2048, 'b') << QList<int>{1024, 1024};
        QTest::newRow("short") << "Hello, world?" << QList<int>{11};
        QTest::newRow("only marks") << "??,,//\\**<>" << QList<int>{};
    }

    void readingAloud()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, pieces);
        showResult();
        target()->setPlainText(text);
        auto *button = static_cast<QPushButton *>(widget("mButtonFollowSpeak"));
        const QString idle = button->styleSheet();
        QSignalSpy requests(SpeechSynthesisUtils::getInstance(), &SpeechSynthesisUtils::speechSynthesis);
        QTest::mouseClick(button, Qt::LeftButton);
        QList<int> lengths;
        for (const QList<QVariant> &request : requests) {
            lengths << request.at(0).toString().size();
            QCOMPARE(request.mid(1), (QList<QVariant>{0, 5, 5, 5}));
        }
        QCOMPARE(lengths, pieces);
        QCOMPARE(mPopup->isPlaying(), !pieces.isEmpty());
        if (pieces.isEmpty()) {
            QCOMPARE(button->styleSheet(), idle);
            return;
        }
        QVERIFY(button->styleSheet() != idle);
        QTest::mouseClick(button, Qt::LeftButton); // a second press stops at once
        QVERIFY(!mPopup->isPlaying());
        QCOMPARE(button->styleSheet(), idle);
    }

    void pickerCount()
    {
        showResult();
        auto *picker = ChangeTranLanguageDialog::getInstance();
        emit child<label>(mPopup, "mButtonTranslateChangeLang")->signalsMousePress();
        QVERIFY(picker->isVisible());
        // Right-aligned with the popup, just above it.
        QCOMPARE(picker->pos(), QPoint(mPopup->x() + mPopup->width() - picker->width(), mPopup->y() - picker->height()));

        mPointer = picker->geometry().center();
        QTest::qWait(2200);
        QVERIFY(picker->isVisible()); // the pointer on the picker keeps the count at 0
        mPointer = QPoint(-500, -500);
        QTest::qWait(1000);
        QVERIFY(picker->isVisible()); // 20 ticks outside are needed
        QTRY_VERIFY_WITH_TIMEOUT(picker->isHidden(), 3000);
    }

    void pickerOpensUnderAPopupAtTheTop()
    {
        showResult();
        mPopup->move(screen().width() - 100, 10);
        auto *picker = ChangeTranLanguageDialog::getInstance();
        emit child<label>(mPopup, "mButtonInitTranslateChangeLang")->signalsMousePress();
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->pos(), QPoint(screen().width() - picker->width(), 10 + mPopup->height()));
        mPopup->move(screen().width() - 365, screen().height() - 230);
    }

    void sourceTextWhileHiddenIsNotShown()
    {
        showResult();
        mPopup->hide();
        mPopup->setVoiceTranslateSourceText("again");
        QVERIFY(source()->toPlainText().isEmpty());
        QVERIFY(mPopup->isVoiceTranslateTextNull());
        mPopup->setVoiceTranslateTargetText("late");
        QVERIFY(target()->toPlainText().isEmpty());
    }

    void statusHint_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("translated") << 0 << "" << "#339933";
        QTest::newRow("translating") << 1 << "翻译中..." << "#339933";
        QTest::newRow("failed") << 2 << "翻译错误!" << "#D80000";
        QTest::newRow("other") << 3 << "翻译错误!" << "#D80000";
    }

    void statusHint()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        auto *hint = child<QLabel>(mPopup, "mLabelShowHint");
        if (status == 3)
            mPopup->setTranslateStatus(2);
        mPopup->setTranslateStatus(status);
        QCOMPARE(hint->text(), text);
        QVERIFY(hint->styleSheet().contains(colour));
    }
};

VELMORA_TEST(tst_NoFocusFollowDialog)
#include "tst_NoFocusFollowDialog.moc"
