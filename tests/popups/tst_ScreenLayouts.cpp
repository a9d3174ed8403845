/*
 * Checks that windows standing against an edge land at the expected rectangle on each simulated
 * screen layout. reportScreens replaces the reported screens with the given available areas, the
 * primary's first. Each data row pairs one of five layouts with one of nine windows, 45 rows in
 * all. show opens the named window, reads where it stands and puts it away, while expected works
 * the rectangle out from the primary's available area alone. initTestCase starts the translation
 * service, shortens TopEdgeSlide and parks the pointer off every layout. cleanup restores the real
 * screens and the parked pointer after each row, and cleanupTestCase restores the defaults.
 */
#include "VelmoraTest.h"

#include "PopupTestSupport.h"
#include "dialogs/AppGuidanceDialog.h"
#include "dialogs/BLEConnentionGuidanceDialog.h"
#include "dialogs/CalendarPhrasesDialog.h"
#include "dialogs/LowbatDialog.h"
#include "dialogs/NotificationDialog.h"
#include "dialogs/RestDialog.h"
#include "dialogs/TopEdgeSlide.h"
#include "dialogs/VelmoraMessageDialog.h"
#include "platform/CursorSource.h"
#include "popups/NoFocusFollowDialog.h"

#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

using namespace popup_test;

// The windows that stand against an edge of the primary screen show wholly on
// its available area, at that edge, wherever that area lies on the desktop:
// a monitor beside the primary, a dock at the left, a panel at the top.
class tst_ScreenLayouts : public QObject
{
    Q_OBJECT

private:
    TranslationService mService;

    // Where each window shows, once it has come in or risen, on the primary's
    // available area `a`.
    static QRect expected(const QString &window, const QRect &a)
    {
        // QRect::right() is x + width - 1, so adding 1 gives the first column past the area. With
        // a = (64, 32, 1856, 1048), right is 1920 and bottom 1080, which puts the message at
        // (1632, 990).
        const int right = a.right() + 1;
        const int bottom = a.bottom() + 1;
        if (window == "fixed popup")
            return QRect(right - 365, bottom - 230, 124, 131);
        if (window == "low battery")
            return QRect(right - 298, bottom - 308, 298, 308);
        if (window == "message")
            return QRect(right - 288, bottom - 90, 288, 90);
        if (window == "notification")
            return QRect(right - 336, a.top(), 336, 92);
        // These two keep a 2 px gap from the right and bottom edges: they are offset by 386 but
        // sized 384.
        if (window == "rest reminder" || window == "calendar phrases")
            return QRect(right - 386, bottom - 386, 384, 384);
        if (window == "app guide")
            return QRect(right - 420, bottom - 834, 420, 834);
        // Centred on the area; integer division rounds an odd leftover down.
        if (window == "pairing guide, small page")
            return QRect(a.x() + (a.width() - 300) / 2, a.y() + (a.height() - 168) / 2, 300, 168);
        // The large page is centred across the area and stands 30 px above its bottom.
        if (window == "pairing guide, large page")
            return QRect(a.x() + (a.width() - 1156) / 2, bottom - 405 - 30, 1156, 405);
        return QRect();
    }

    // QTRY_* need a function that returns nothing.
    void show(const QString &window, QRect *at)
    {
        if (window == "fixed popup") {
            // A shared instance. It is hidden again, and the test waits for that, so the next row
            // finds it hidden.
            NoFocusFollowDialog *popup = NoFocusFollowDialog::getInstance();
            popup->setInitDictationView();
            QTRY_VERIFY(popup->isVisible());
            *at = popup->geometry();
            popup->toHide();
            QTRY_VERIFY(popup->isHidden());
            return;
        }
        if (window == "low battery") {
            LowbatDialog dialog;
            dialog.changeView(0);
            *at = dialog.geometry();
            return;
        }
        if (window == "message") {
            VelmoraMessageDialog dialog;
            dialog.setMessageText(QStringLiteral("电量：85%"));
            *at = dialog.geometry();
            return;
        }
        if (window == "notification") {
            // Released by itself once it has slid out.
            auto *toast = new NotificationDialog;
            toast->showMessage(QStringLiteral("无法连接到服务!"));
            // The toast slides in, so its geometry mid-slide says nothing; the slide's end value
            // is where it stands. A missing animation gives an empty rectangle, which fails the
            // comparison.
            auto *slideIn = toast->findChild<QPropertyAnimation *>();
            *at = slideIn ? slideIn->endValue().toRect() : QRect();
            toast->close();
            return;
        }
        if (window == "rest reminder") {
            RestDialog dialog;
            dialog.showContent();
            // The reminder must reach its full 384 px height before its place is read; up to 10 s
            // is allowed for that.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.height(), 384, 10000);
            *at = dialog.geometry();
            return;
        }
        if (window == "calendar phrases") {
            CalendarPhrasesDialog dialog;
            CalendarPhrases phrases;
            phrases.content = QStringLiteral("路虽远，行则将至");
            dialog.showContent(phrases);
            QTRY_COMPARE_WITH_TIMEOUT(dialog.height(), 384, 10000);
            *at = dialog.geometry();
            return;
        }
        if (window == "app guide") {
            *at = AppGuidanceDialog().geometry();
            return;
        }
        // The guide is a shared instance that keeps its page from the previous row. Switching
        // first to the page of the other size makes the wanted page a change of size every time.
        auto *guide = BLEConnentionGuidanceDialog::getInstance(nullptr);
        // Each page of the other size places the guide anew.
        if (window == "pairing guide, small page") {
            guide->changePage(BLEConnentionGuidanceDialog::SelectMouseType);
            guide->changePage(BLEConnentionGuidanceDialog::RegisterNewDevice);
        } else {
            guide->changePage(BLEConnentionGuidanceDialog::RegisterNewDevice);
            guide->changePage(BLEConnentionGuidanceDialog::SelectMouseType);
        }
        *at = guide->geometry();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mService.start());
        installRecorder();
        startFromDefaults(&mService);
        // Slides last 40 ms for the whole case; cleanupTestCase puts back DefaultDurationMs.
        TopEdgeSlide::setDurationForTest(40);
        // (-500, -500) lies outside every layout's areas, all of which start at 0 or more, so the
        // pointer is on none of the screens.
        CursorSource::setForTest([] { return QPoint(-500, -500); });
    }

    void cleanup()
    {
        // An empty list goes back to the real desktop's screens, so one row's layout never carries
        // into the next.
        reportScreens({});
        CursorSource::setForTest([] { return QPoint(-500, -500); });
    }

    void cleanupTestCase()
    {
        TopEdgeSlide::setDurationForTest(TopEdgeSlide::DefaultDurationMs);
        CursorSource::setForTest({});
    }

    void standsAgainstThePrimarysEdges_data()
    {
        QTest::addColumn<QList<QRect>>("screens"); // available areas, the primary's first
        QTest::addColumn<QString>("window");
        const QList<QPair<const char *, QList<QRect>>> layouts{
            {"one screen at (0,0)", {QRect(0, 0, 1280, 800)}},
            {"the primary right of a taller monitor", {QRect(1080, 0, 1920, 1080), QRect(0, 0, 1080, 1920)}},
            {"the primary right of a smaller monitor", {QRect(1024, 0, 1280, 800), QRect(0, 0, 1024, 600)}},
            {"a dock at the left and a panel at the top", {QRect(64, 32, 1856, 1048)}},
            {"a second monitor shorter than the primary", {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 600)}},
        };
        const QStringList windows{"fixed popup",   "low battery",      "message",
                                  "notification",  "rest reminder",    "calendar phrases",
                                  "app guide",     "pairing guide, small page", "pairing guide, large page"};
        for (const auto &layout : layouts) {
            for (const QString &window : windows) {
                // Rows are named window first, then layout, for example "message, one screen at
                // (0,0)".
                QTest::addRow("%s, %s", qPrintable(window), layout.first) << layout.second << window;
            }
        }
    }

    void standsAgainstThePrimarysEdges()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QString, window);
        reportScreens(screens);
        const QRect primary = screens.first();
        QRect at;
        show(window, &at);
        QCOMPARE(at, expected(window, primary));
        // The app guide is taller than most screens: it keeps its bottom right corner.
        if (at.height() <= primary.height())
            QVERIFY2(primary.contains(at), qPrintable(QString("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    }
};

VELMORA_TEST(tst_ScreenLayouts)
#include "tst_ScreenLayouts.moc"
