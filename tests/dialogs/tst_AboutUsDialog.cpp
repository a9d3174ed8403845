#include "VelmoraTest.h"
#include "DocumentAnchors.h"
#include "Screenshots.h"
#include "desktop/UrlCatcher.h"

#include "app/ServiceConfig.h"
#include "dialogs/AboutUsDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

// The about dialog: its version line, the web-site link made from the
// configuration, and its two buttons.
class tst_AboutUsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<UrlCatcher> mOpened;

private slots:
    void init()
    {
        mOpened = std::make_unique<UrlCatcher>(QStringList{"http", "https"});
    }

    void cleanup()
    {
        mOpened.reset();
        ServiceConfig::getInstance().reload();
    }

    // What the link label holds for a configured address: its one link's
    // target and visible text, or nothing.
    void websiteLink_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not configured") << QString() << QString();
        QTest::newRow("plain address") << "https://www.velmora.example/" << "https://www.velmora.example/";
        QTest::newRow("markup in the address stays text")
            << "http://velmora.example/?a=1&b=<b>x</b>\"" << "http://velmora.example/?a=1&b=<b>x</b>\"";
    }

    void websiteLink()
    {
        QFETCH(QString, configured);
        QFETCH(QString, shown);
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, configured);
        AboutUsDialog dialog;
        auto *label = dialog.findChild<QLabel *>("mAboutUsTextHome");
        if (shown.isEmpty()) {
            QCOMPARE(label->text(), QString());
            return;
        }
        QVERIFY(label->openExternalLinks());
        QTextDocument document;
        document.setHtml(label->text());
        QCOMPARE(document.toPlainText(), shown);
        QCOMPARE(documentAnchors(document), QStringList{configured});
    }

    void linkOpensAndTheDialogStays()
    {
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, "https://www.velmora.example/");
        AboutUsDialog dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        auto *label = dialog.findChild<QLabel *>("mAboutUsTextHome");
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        QTRY_COMPARE(mOpened->urls, QList<QUrl>{QUrl("https://www.velmora.example/")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("close") << "mButtonClose" << 0;
        QTest::newRow("bottom") << "mButtonSubmit" << 1;
    }

    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, "https://velmora.example");
        AboutUsDialog dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QCOMPARE(dialog.size(), QSize(504, 360));
        QCOMPARE(dialog.findChild<QLabel *>("mTextVersion")->text(), QStringLiteral("版本号：2.8.1.0"));
        QCOMPARE(dialog.findChild<QLabel *>("mTextVersion")->geometry(), QRect(0, 250, 504, 30));
        QCOMPARE(dialog.findChild<QLabel *>("mAboutUsTextHome")->geometry(), QRect(130, 280, 250, 30));
        auto *close = dialog.findChild<QPushButton *>("mButtonClose");
        QCOMPARE(close->geometry(), QRect(464, 0, 42, 42));
        QCOMPARE(dialog.childAt(close->geometry().center()), close);
        QCOMPARE(dialog.findChild<QPushButton *>("mButtonSubmit")->geometry(), QRect(0, 318, 504, 42));
        if (result == 0)
            QVERIFY(velmora_test::saveScreenshot(&dialog, QStringLiteral("about-0")));
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QVERIFY(dialog.isHidden());
    }
};

VELMORA_TEST(tst_AboutUsDialog)
#include "tst_AboutUsDialog.moc"
