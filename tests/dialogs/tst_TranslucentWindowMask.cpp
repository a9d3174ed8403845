#include "VelmoraTest.h"

#include "dialogs/TranslucentWindowMask.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// A frameless translucent window 200 x 100 with a rounded panel in it, a
// faint and a solid square on the panel.
struct Window
{
    QWidget window;
    QFrame *panel;
    QFrame *faint;
    QFrame *solid;
    TranslucentWindowMask *mask;

    explicit Window(TranslucentWindowMask::Shape inputShape = {})
    {
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(200, 100);
        panel = new QFrame(&window);
        panel->setObjectName("panel");
        panel->setStyleSheet("QFrame#panel{background:#3399cc;border-radius:10px;}");
        panel->setGeometry(20, 10, 160, 60);
        faint = new QFrame(&window);
        faint->setStyleSheet("background:rgba(0,0,0,60);");
        faint->setGeometry(20, 80, 10, 10);
        solid = new QFrame(&window);
        solid->setStyleSheet("background:rgba(0,0,0,200);");
        solid->setGeometry(40, 80, 10, 10);
        mask = new TranslucentWindowMask(&window, std::move(inputShape));
    }
};

// Paints a square whose edges run through the middle of pixels of Qt's: at
// 200 % they fall between device pixels, so each edge pixel of Qt's is half
// painted, half not.
class HalfPixelSquare : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(20.5, 10.5, 100, 50), QColor(0x33, 0x99, 0xcc));
    }
};

// The window as the screen gets it, device pixel by device pixel (its
// mask left aside).
QImage paintedDevicePixels(QWidget *window)
{
    const qreal ratio = window->devicePixelRatioF();
    QImage picture(window->size() * ratio, QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    window->render(&picture, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return picture;
}

} // namespace

// The shape of translucent frameless windows: without a compositor the mask
// is what the window paints, device pixel by device pixel at a scale factor
// (CTest runs it at 100 % and 200 %), kept up to date; with one only an input
// shape becomes a mask.
class tst_TranslucentWindowMask : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TranslucentWindowMask::setCompositingForTest(-1); }

    void offTheX11PlatformSomethingComposites()
    {
        QVERIFY(TranslucentWindowMask::isCompositing());
    }

    void withoutACompositorTheMaskIsWhatIsPainted_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("masked");
        QTest::newRow("the panel's middle") << QPoint(100, 40) << true;
        QTest::newRow("the panel's rounded corner") << QPoint(20, 10) << false;
        QTest::newRow("the panel's straight edge") << QPoint(20, 40) << true;
        QTest::newRow("the window's empty margin") << QPoint(5, 5) << false;
        QTest::newRow("a faint square (alpha 60)") << QPoint(25, 85) << false;
        QTest::newRow("a solid square (alpha 200)") << QPoint(45, 85) << true;
    }

    void withoutACompositorTheMaskIsWhatIsPainted()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, masked);
        TranslucentWindowMask::setCompositingForTest(0);
        Window w;
        QVERIFY(w.window.mask().isEmpty());
        w.window.show(); // set before the window maps
        QCOMPARE(w.window.mask().contains(point), masked);
        QCOMPARE(w.mask->shape(), w.window.mask());
    }

    void noDevicePixelLeftUnpainted_data()
    {
        QTest::addColumn<QString>("painting");
        QTest::newRow("a rounded panel, squares faint and solid") << "panel";
        QTest::newRow("edges through the middle of pixels of Qt's") << "half pixels";
        QTest::newRow("a text straight on the window") << "text";
    }

    // Without a compositor the X server shows a device pixel of the shape
    // that the window leaves unpainted black, and none outside it: the shape
    // holds every device pixel painted at least half opaque, and no other.
    void noDevicePixelLeftUnpainted()
    {
        QFETCH(QString, painting);
        TranslucentWindowMask::setCompositingForTest(0);
        Window w;
        if (painting == "half pixels") {
            w.panel->hide();
            auto *square = new HalfPixelSquare;
            square->setParent(&w.window);
            square->setGeometry(w.window.rect());
        } else if (painting == "text") {
            w.panel->hide();
            auto *title = new QLabel(QStringLiteral("Velmora 你好"), &w.window);
            title->setStyleSheet("QLabel{background:transparent;color:#3399cc;font:bold 20px;}");
            title->setGeometry(10, 10, 180, 40);
        }
        w.window.show();

        const QImage painted = paintedDevicePixels(&w.window);
        const QRegion shape = w.mask->deviceShape();
        int unpainted = 0;
        int left = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const int alpha = qAlpha(painted.pixel(x, y));
                const bool inShape = shape.contains(QPoint(x, y));
                if (inShape && alpha < 128)
                    ++unpainted;
                if (!inShape && alpha >= 128)
                    ++left;
            }
        }
        QVERIFY(!shape.isEmpty());
        QCOMPARE(unpainted, 0); // shown black
        QCOMPARE(left, 0);      // not shown
    }

    void theMaskFollowsTheWidgets()
    {
        TranslucentWindowMask::setCompositingForTest(0);
        Window w;
        w.window.show();
        QVERIFY(!w.window.mask().contains(QPoint(5, 40)));
        w.panel->setGeometry(0, 0, 200, 100); // a page that fills the window
        QTRY_VERIFY(w.window.mask().contains(QPoint(5, 40)));
        w.panel->hide();
        w.faint->hide();
        QTRY_COMPARE(w.window.mask(), QRegion(40, 80, 10, 10)); // only the solid square is left
        w.window.resize(300, 150);
        w.solid->setGeometry(250, 120, 10, 10);
        QTRY_COMPARE(w.window.mask(), QRegion(250, 120, 10, 10));
        // Painting nothing, nothing of it shows (no mask at all would show it black).
        w.solid->hide();
        QTRY_VERIFY((w.window.mask() & QRegion(w.window.rect())).isEmpty());
        QVERIFY(!w.window.mask().isEmpty());
        w.solid->show();
        QTRY_COMPARE(w.window.mask(), QRegion(250, 120, 10, 10));
        // Hidden, the window is not followed; shown again it is.
        w.window.hide();
        w.solid->setGeometry(10, 10, 10, 10);
        QTest::qWait(50);
        QCOMPARE(w.window.mask(), QRegion(250, 120, 10, 10));
        w.window.show();
        QCOMPARE(w.window.mask(), QRegion(10, 10, 10, 10));
    }

    // What a widget paints may change in place: a text drawn straight on the
    // transparent window (a header's title) that changes keeps no black
    // shape of the old text and is not cut to it.
    void theMaskFollowsWhatIsPaintedInPlace()
    {
        TranslucentWindowMask::setCompositingForTest(0);
        Window w;
        auto *title = new QLabel(&w.window);
        title->setStyleSheet("QLabel{background:transparent;color:black;font:bold 40px;}");
        title->setGeometry(60, 75, 120, 25);
        title->setText("|");
        w.window.show();
        const QRegion before = w.window.mask() & QRegion(title->geometry());
        QVERIFY(!before.isEmpty());
        title->setText("-");
        QTRY_VERIFY((w.window.mask() & QRegion(title->geometry())) != before);
        const QRegion painted = w.window.mask() & QRegion(title->geometry());
        QVERIFY(!painted.isEmpty());
        QVERIFY(!(painted - before).isEmpty()); // the new text shows
        QVERIFY(!(before - painted).isEmpty()); // the old text's place is the desktop's again
    }

    void withACompositorOnlyAnInputShapeIsKept()
    {
        TranslucentWindowMask::setCompositingForTest(1);
        Window plain;
        plain.window.show();
        QVERIFY(plain.window.mask().isEmpty());
        QCOMPARE(plain.mask->shape(), QRegion(0, 0, 200, 100));

        Window shaped([] { return QRegion(0, 0, 50, 100); });
        shaped.window.move(300, 200);
        shaped.window.show();
        QCOMPARE(shaped.window.mask(), QRegion(0, 0, 50, 100));
        QVERIFY(shaped.mask->contains(QPoint(320, 250)));
        QVERIFY(!shaped.mask->contains(QPoint(400, 250)));
    }

    void withoutACompositorTheInputShapeIsCutToThePaint()
    {
        TranslucentWindowMask::setCompositingForTest(0);
        Window shaped([] { return QRegion(0, 0, 100, 100); });
        shaped.window.show();
        QCOMPARE(shaped.window.mask(), shaped.window.mask() & QRegion(0, 0, 100, 100));
        QVERIFY(shaped.window.mask().contains(QPoint(60, 40)));
        QVERIFY(!shaped.window.mask().contains(QPoint(150, 40))); // painted, but outside the input shape
        QVERIFY(!shaped.window.mask().contains(QPoint(5, 5)));    // inside it, but not painted
        // The pointer tests ask the input shape itself.
        QCOMPARE(shaped.mask->shape(), QRegion(0, 0, 100, 100));
    }
};

VELMORA_TEST(tst_TranslucentWindowMask)
#include "tst_TranslucentWindowMask.moc"
