#include "VelmoraTest.h"

#include "app/FitWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QtTest>

class tst_FitWindow : public QObject
{
    Q_OBJECT

private slots:
    void scale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<float>("scale");
        QTest::newRow("1440") << 1440 << 0.75f;
        QTest::newRow("1920") << 1920 << 1.0f;
        QTest::newRow("2560 is not clamped") << 2560 << float(4.0 / 3.0);
    }

    void scale()
    {
        QFETCH(int, width);
        QFETCH(float, scale);
        QCOMPARE(FitWindow::scaleFor(width), scale);
    }

    void scaleOfThePrimaryScreen()
    {
        const int width = QGuiApplication::primaryScreen()->availableGeometry().width();
        QCOMPARE(FitWindow::getScale(), FitWindow::scaleFor(width));
    }

    void noChangeOnAWideScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1920") << 1920;
        QTest::newRow("2560") << 2560;
    }

    void noChangeOnAWideScreen()
    {
        QFETCH(int, width);
        QWidget window;
        window.resize(400, 300);
        auto *label = new QLabel(&window);
        label->setGeometry(100, 50, 200, 30);
        FitWindow::resetUI(&window, width);
        QCOMPARE(window.size(), QSize(400, 300));
        QCOMPARE(label->geometry(), QRect(100, 50, 200, 30));
        FitWindow::resetUI(nullptr, 1440); // no widget: nothing to do
    }

    // At 1440 pixels: childless widgets move, shrink and get smaller fonts and
    // pictures; a widget with any child (here a layout) is left as it is; the
    // top widget is resized but not moved.
    void scalesChildlessWidgetsAt1440()
    {
        QWidget window;
        window.move(10, 20);
        window.resize(400, 300);
        auto *label = new QLabel(&window);
        label->setGeometry(100, 50, 200, 30);
        QFont font = label->font();
        font.setPointSize(12);
        label->setFont(font);

        auto *picture = new QLabel(&window);
        picture->setGeometry(0, 0, 40, 40);
        QPixmap pixmap(40, 20);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);

        auto *pixelFont = new QLabel(&window);
        pixelFont->setGeometry(8, 8, 8, 8);
        QFont pixels = pixelFont->font();
        pixels.setPixelSize(20);
        pixelFont->setFont(pixels);

        auto *container = new QWidget(&window);
        container->setGeometry(200, 200, 100, 40);
        auto *inner = new QLabel(container);
        inner->setGeometry(20, 10, 40, 20);
        new QHBoxLayout(inner); // a child object: inner is not touched

        FitWindow::resetUI(&window, 1440);

        QCOMPARE(window.size(), QSize(300, 225));
        QCOMPARE(window.pos(), QPoint(10, 20));
        QCOMPARE(label->geometry(), QRect(75, 37, 150, 22));
        QCOMPARE(label->font().pointSizeF(), 9.0);
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(30, 15));
        QCOMPARE(pixelFont->font().pixelSize(), 20);
        QCOMPARE(container->geometry(), QRect(200, 200, 100, 40));
        QCOMPARE(inner->geometry(), QRect(20, 10, 40, 20));
    }

    void nullPictureStaysNull()
    {
        QLabel label;
        label.setGeometry(0, 0, 100, 100);
        FitWindow::resize(0.5f, {&label});
        QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(label.size(), QSize(50, 50));
    }
};

VELMORA_TEST(tst_FitWindow)
#include "tst_FitWindow.moc"
