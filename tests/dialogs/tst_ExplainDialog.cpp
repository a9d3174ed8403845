/*
 * Tests the manual window: which picture its label holds after one or more setImage calls, its
 * fixed layout, and that hiding and showing it again keeps its position. initTestCase writes one
 * valid image and one file that is not an image into a temporary directory shared by every row.
 * Paths that are never written, such as missing.png, test the failure case.
 */
#include "VelmoraTest.h"
#include "Screenshots.h"

#include "dialogs/ExplainDialog.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The manual window: which picture it shows after each hand-over, its form,
// and that closing keeps its place.
class tst_ExplainDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // 552×342 is exactly half of the image label's 1104×684, so the pixmap's own size can be
        // told apart from the label's size.
        QImage manual(552, 342, QImage::Format_RGB32);
        manual.fill(QColor("#1382D1"));
        QVERIFY(manual.save(mDir.filePath("manual.png")));
        QFile junk(mDir.filePath("broken.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Text bytes under a .png name give a file that exists but cannot load as an image.
        junk.write("not a picture");
    }

    // Each row hands over the paths in order; the label then holds a picture
    // of the given size, or none (the built-in manual shows alone).
    void picture_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QSize>("size");
        // The last path handed over decides the result: a failed load leaves no picture even after
        // a good one, and a good load after a failure shows the picture.
        QTest::newRow("nothing handed over") << QStringList{} << QSize();
        QTest::newRow("the model's manual") << QStringList{"manual.png"} << QSize(552, 342);
        QTest::newRow("missing file") << QStringList{"missing.png"} << QSize();
        QTest::newRow("not a picture") << QStringList{"broken.png"} << QSize();
        QTest::newRow("a failed hand-over replaces the picture") << QStringList{"manual.png", "missing.png"} << QSize();
        QTest::newRow("a later hand-over replaces it") << QStringList{"missing.png", "manual.png"} << QSize(552, 342);
    }

    void picture()
    {
        QFETCH(QStringList, paths);
        QFETCH(QSize, size);
        ExplainDialog dialog;
        dialog.show();
        for (const QString &path : paths)
            dialog.setImage(mDir.filePath(path));
        auto *image = dialog.findChild<QLabel *>("mExplainImage");
        // With scaled contents the label stretches the pixmap when painting, but the pixmap keeps
        // the file's 552×342 size, and that size is what the test compares.
        QVERIFY(image->hasScaledContents());
        if (size.isValid())
            QCOMPARE(image->pixmap(Qt::ReturnByValue).size(), size);
        else
            QVERIFY(image->pixmap(Qt::ReturnByValue).isNull());
    }

    void formAndClose()
    {
        ExplainDialog dialog;
        // Moved before show, so the later check compares against a position set by the test and
        // not one chosen by the window system.
        dialog.move(40, 30);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(dialog.size(), QSize(1104, 732));
        QCOMPARE(dialog.findChild<QFrame *>("mExplainNavigation")->geometry(), QRect(0, 0, 1104, 48));
        auto *close = dialog.findChild<QPushButton *>("mExplainButtonClose");
        QCOMPARE(close->geometry(), QRect(1060, 3, 42, 42));
        QCOMPARE(dialog.findChild<QLabel *>("mExplainImage")->geometry(), QRect(0, 48, 1104, 684));
        QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("explain-0")));

        QTest::mouseClick(close, Qt::LeftButton);
        // Closing only hides the window, so showing it again reuses the same object at (40, 30).
        QVERIFY(dialog.isHidden());
        dialog.show();
        QCOMPARE(dialog.pos(), QPoint(40, 30));
    }
};

VELMORA_TEST(tst_ExplainDialog)
#include "tst_ExplainDialog.moc"
