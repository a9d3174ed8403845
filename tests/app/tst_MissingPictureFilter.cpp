#include "VelmoraTest.h"

#include "app/MissingPictureFilter.h"

#include <QLabel>
#include <QMutex>
#include <QtTest>

#include <vector>

namespace {

struct Message {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Every message Qt logs while it lives, with its category; passes nothing on.
class MessageCapture
{
public:
    MessageCapture() { mPrevious = qInstallMessageHandler(&MessageCapture::handle); }
    ~MessageCapture() { qInstallMessageHandler(mPrevious); }

    static std::vector<Message> take()
    {
        QMutexLocker locker(&mutex());
        std::vector<Message> taken;
        taken.swap(messages());
        return taken;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<Message> &messages()
    {
        static std::vector<Message> m;
        return m;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QMutexLocker locker(&mutex());
        messages().push_back({type, QByteArray(context.category ? context.category : ""), text});
    }

    QtMessageHandler mPrevious = nullptr;
};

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

    std::vector<Message> messages;
    {
        MessageCapture capture;
        draw(styleSheet);
        messages = MessageCapture::take();
    }
    // The wording checked is Qt's own: a picture that cannot be loaded is reported.
    QVERIFY(!messages.empty());
    for (const Message &m : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        QVERIFY2(isMissingResourcePicture(m.type, context, m.text) == dropped,
                 qPrintable(QString::fromUtf8(m.category) + QStringLiteral(": ") + m.text));
    }
}

void tst_MissingPictureFilter::installedFilterDropsOnlyThose()
{
    MessageCapture capture;
    installMissingPictureFilter();
    draw(QStringLiteral("QLabel{background-image:url(:/zh_res/res_1080/Nowhere/background.png);}"));
    draw(QStringLiteral("QLabel{image:url(:/res/nowhere/picture.svg);}"));
    draw(QStringLiteral("QLabel{image:url(/nonexistent-velmora/picture.svg);}"));
    qInfo("an information line");
    const std::vector<Message> passed = MessageCapture::take();
    QVERIFY(!passed.empty());
    for (const Message &m : passed) {
        if (m.type == QtWarningMsg)
            QVERIFY2(m.text.contains(QLatin1String("/nonexistent-velmora/")), qPrintable(m.text));
    }
    QCOMPARE(passed.back().text, QStringLiteral("an information line"));
}

VELMORA_TEST(tst_MissingPictureFilter)
#include "tst_MissingPictureFilter.moc"
