#include "VelmoraTest.h"
#include "MainWindowFixture.h"

#include "dialogs/AppAutoRunDialog.h"
#include "platform/AppAutoRunUtils.h"
#include "platform/WinUtils.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QtTest>

// Answers the prompt with Escape as soon as it shows, and notes where it was.
class EscapeWhenShown : public QObject
{
public:
    int shown = 0;
    QPoint shownAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *prompt = qobject_cast<AppAutoRunDialog *>(watched);
        if (prompt && event->type() == QEvent::Show) {
            ++shown;
            shownAt = prompt->pos();
            QTimer::singleShot(0, prompt, [prompt] { QTest::keyClick(prompt, Qt::Key_Escape); });
        }
        return false;
    }
};

// A first start with start at login off: the window is built and placed without
// the prompt, which then runs once from the event loop, centred on the window,
// and an Escape counts as the answer that is remembered.
class tst_MainWindowAutoRun : public QObject
{
    Q_OBJECT

private slots:
    void promptRunsOnceFromTheEventLoop()
    {
        PresenterFixture::fakeBluetooth();
        PresenterFixture::resetPreferences();
        MainWindowFixture::server();
        MainWindowPresenter::setIntervals(PresenterFixture::testIntervals());
        QVERIFY(!AppAutoRunUtils::getInstance()->isAppAutoRun());
        MainWindowFixture::markAutoRunAsked(false);
        EscapeWhenShown answer;
        AppAutoRunDialog::getInstance()->installEventFilter(&answer);

        MainWindow *window = MainWindow::getInstance();
        // Built and placed in the middle of the screen, the prompt not yet run.
        QCOMPARE(answer.shown, 0);
        const QRect screen = WinUtils::getInstance()->getScreen();
        QCOMPARE(window->x(), screen.x() + (screen.width() - window->width()) / 2);
        QVERIFY(!MainWindowFixture::child<QAbstractButton>("mCheckAutoRunOnOff")->isChecked());

        window->show();
        QTRY_COMPARE(answer.shown, 1);
        const QSize size = AppAutoRunDialog::getInstance()->size();
        QCOMPARE(answer.shownAt, QPoint(window->x() + (window->width() - size.width()) / 2,
                                        window->y() + (window->height() - size.height()) / 2));
        QTRY_VERIFY(MainWindow::isAutoRunAsked());
        QVERIFY(!AppAutoRunUtils::getInstance()->isAppAutoRun());
        QVERIFY(!MainWindowFixture::child<QAbstractButton>("mCheckAutoRunOnOff")->isChecked());
        AppAutoRunDialog::getInstance()->removeEventFilter(&answer);
    }
};

VELMORA_TEST(tst_MainWindowAutoRun)
#include "tst_MainWindowAutoRun.moc"
