#include "VelmoraTest.h"

#include "dialogs/NotificationDialog.h"
#include "dialogs/USBChangeMessageDialog.h"
#include "platform/WinUtils.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QtTest>

namespace {

// Notes the toast's geometry when it closes and the geometry animation then running.
class CloseWatcher : public QObject
{
public:
    QRect geometryAtClose;
    int durationAtClose = -1;
    QRect animationStart;
    QRect animationEnd;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            auto *toast = static_cast<QWidget *>(watched);
            geometryAtClose = toast->geometry();
            for (QPropertyAnimation *animation : toast->findChildren<QPropertyAnimation *>()) {
                if (animation->propertyName() == "geometry") {
                    durationAtClose = animation->duration();
                    animationStart = animation->startValue().toRect();
                    animationEnd = animation->endValue().toRect();
                }
            }
        }
        return false;
    }
};

} // namespace

// Both toasts: where they start, where the slide-in ends, and that they close
// and release themselves after slide-in, wait and slide-out (800 + 3000 + 800 ms).
class tst_NotificationDialog : public QObject
{
    Q_OBJECT

private:
    static QDialog *makeToast(const QString &kind)
    {
        if (kind == "notification") {
            auto *toast = new NotificationDialog;
            toast->showMessage(QStringLiteral("无法连接到服务!"));
            return toast;
        }
        auto *toast = new USBChangeMessageDialog;
        toast->showMessage(kind == "plugged in");
        return toast;
    }

    static QRect fullyIn()
    {
        const QRect screen = WinUtils::getInstance()->getScreen();
        return QRect(screen.width() - 336, 0, 336, 92);
    }

private slots:
    void startsHiddenAtTheRightEdge_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::newRow("notification") << false;
        QTest::newRow("usb") << true;
    }

    void startsHiddenAtTheRightEdge()
    {
        QFETCH(bool, usb);
        std::unique_ptr<QDialog> toast(usb ? static_cast<QDialog *>(new USBChangeMessageDialog)
                                           : static_cast<QDialog *>(new NotificationDialog));
        const QRect screen = WinUtils::getInstance()->getScreen();
        QVERIFY(!toast->isVisible());
        QCOMPARE(toast->geometry(), QRect(screen.width(), 0, 0, 92));
        QCOMPARE(toast->windowTitle(), QStringLiteral("Velmora"));
        const Qt::WindowFlags flags = toast->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(toast->focusPolicy(), Qt::NoFocus);
    }

    void slidesInWaitsAndCloses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("relay failure") << "notification" << QStringLiteral("无法连接到服务!");
        QTest::newRow("plugged in") << "plugged in" << QStringLiteral("设备插入");
        QTest::newRow("removed") << "removed" << QStringLiteral("设备拔出");
    }

    void slidesInWaitsAndCloses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QPointer<QDialog> toast = makeToast(kind);
        CloseWatcher watcher;
        toast->installEventFilter(&watcher);
        QVERIFY(toast->isVisible());
        auto *label = toast->findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // Widens in over 800 ms from width 0 at the right edge.
        auto *slideIn = toast->findChild<QPropertyAnimation *>();
        QVERIFY(slideIn);
        QCOMPARE(slideIn->duration(), 800);
        QCOMPARE(slideIn->endValue().toRect(), fullyIn());

        QTRY_COMPARE_WITH_TIMEOUT(toast->geometry(), fullyIn(), 10000);
        // The blue banner is drawn behind the text.
        const QColor banner = toast->grab().toImage().pixelColor(8, 80);
        QVERIFY2(banner.blue() > 150 && banner.red() < 80, qPrintable(banner.name()));
        // Slides out to the right, closes and is released.
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 20000);
        const QRect out = fullyIn().translated(336, 0);
        QCOMPARE(watcher.geometryAtClose, out);
        QCOMPARE(watcher.animationStart, fullyIn());
        QCOMPARE(watcher.animationEnd, out);
        QCOMPARE(watcher.durationAtClose, 800);
    }

    // The stay is counted from the end of the slide-in, not from showMessage:
    // with the slide-in held, the toast outlasts a stay and a slide-out.
    void stayStartsWhenTheSlideInEnds()
    {
        QPointer<QDialog> toast = makeToast("notification");
        auto *slideIn = toast->findChild<QPropertyAnimation *>();
        QVERIFY(slideIn);
        slideIn->pause();
        QTest::qWait(3000 + 800 + 500);
        QVERIFY(!toast.isNull());
        QVERIFY(toast->isVisible());
        slideIn->resume();
        QTRY_COMPARE_WITH_TIMEOUT(toast->geometry(), fullyIn(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 20000);
    }

    // A plug-in followed at once by a removal: two toasts, each with its own timing.
    void twoToastsInQuickSuccession()
    {
        QPointer<QDialog> first = makeToast("plugged in");
        QPointer<QDialog> second = makeToast("removed");
        QVERIFY(first != second);
        QTRY_COMPARE_WITH_TIMEOUT(first->geometry(), fullyIn(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second->geometry(), fullyIn(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 20000);
    }
};

VELMORA_TEST(tst_NotificationDialog)
#include "tst_NotificationDialog.moc"
