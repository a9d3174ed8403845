#include "VelmoraTest.h"

#include "LogCapture.h"

#include "app/MissingPictureFilter.h"

#include <QLabel>
#include <QtTest>

namespace {

// Draws a label with this style sheet, as a window's form does.
void draw(const QString &styleSheet)
{
    QLabel label;
    label.resize(40, 40);
    label.setStyleSheet(styleSheet);
    label.grab();
}

} // namespace

// Qt's warnings about pictures the resource tree does not hold are dropped;
// every other message, pictures on disk included, goes on.
class tst_MissingPictureFilter : public QObject
{
    Q_OBJECT
private slots:
    void qtWarningsAreRecognised_data();
    void qtWarningsAreRecognised();
    void installedFilterDropsOnlyThose();
};

void tst_MissingPictureFilter::qtWarningsAreRecognised_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("background picture absent from the tree")
        << "QLabel{background-image:url(:/zh_res/res_1080/Nowhere/background.png);}" << true;
    QTest::newRow("SVG image absent from the tree") << "QLabel{image:url(:/res/nowhere/picture.svg);}" << true;
    QTest::newRow("background picture missing on disk")
        << "QLabel{background-image:url(/nonexistent-velmora/background.png);}" << false;
    QTest::newRow("SVG image missing on disk") << "QLabel{image:url(/nonexistent-velmora/picture.svg);}" << false;
}

void tst_MissingPictureFilter::qtWarningsAreRecognised()
{
    QFETCH(QString, styleSheet);
    QFETCH(bool, dropped);

    QList<LogCapture::Message> messages;
    {
        LogCapture capture;
        draw(styleSheet);
        messages = capture.messages();
    }
    // The wording checked is Qt's own: a picture that cannot be loaded is reported.
    QVERIFY(!messages.isEmpty());
    for (const LogCapture::Message &m : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        QVERIFY2(isMissingResourcePicture(m.type, context, m.text) == dropped,
                 qPrintable(QString::fromUtf8(m.category) + QStringLiteral(": ") + m.text));
    }
}

void tst_MissingPictureFilter::installedFilterDropsOnlyThose()
{
    LogCapture capture;
    installMissingPictureFilter();
    draw(QStringLiteral("QLabel{background-image:url(:/zh_res/res_1080/Nowhere/background.png);}"));
    draw(QStringLiteral("QLabel{image:url(:/res/nowhere/picture.svg);}"));
    draw(QStringLiteral("QLabel{image:url(/nonexistent-velmora/picture.svg);}"));
    qInfo("an information line");
    const QList<LogCapture::Message> passed = capture.messages();
    QVERIFY(!passed.isEmpty());
    for (const LogCapture::Message &m : passed) {
        if (m.type == QtWarningMsg)
            QVERIFY2(m.text.contains(QLatin1String("/nonexistent-velmora/")), qPrintable(m.text));
    }
    QCOMPARE(passed.back().text, QStringLiteral("an information line"));
}

VELMORA_TEST(tst_MissingPictureFilter)
#include "tst_MissingPictureFilter.moc"
