/*
 * Tests the menu presenter against a view that records each call as text. Preferences live in the
 * shared PreferencesUtils store and addresses come from ServiceConfig. init writes a known
 * preference record and website before each test, and cleanup reloads the service configuration.
 * rules sets a source and target, calls one handler through a table of member pointers, then
 * checks the seven stored fields and a single refresh of the view from the store. Other tests
 * cover the device name shown and logged, which address toUrl opens, and the behaviour with no
 * website set.
 */
#include "VelmoraTest.h"

#include "DialogTestSupport.h"
#include "DebugLinesOn.h"
#include "app/PreferencesUtils.h"
#include "app/ServiceConfig.h"
#include "app/TextUtils.h"
#include "dialogs/MenuPresenter.h"
#include "dialogs/MenuView.h"

#include <QtTest>

namespace {

// Keeps every call of the presenter, in order, as "operation(value)".
class RecordingMenuView : public MenuView
{
public:
    QStringList calls;

    void setDictationLanguage(int index) override { calls << QString("dictation(%1)").arg(index); }
    void setTranslateSrcLanguage(int index) override { calls << QString("src(%1)").arg(index); }
    void setTranslateTarLanguage(int index) override { calls << QString("tgt(%1)").arg(index); }
    void setTextTranslateLanguage(int index) override { calls << QString("text(%1)").arg(index); }
    void setTextTranslateModeHint(bool on) override { calls << QString("textMode(%1)").arg(on); }
    void setDeviceName(QString name) override { calls << QString("device(%1)").arg(name); }
};

// The five calls one refresh makes, in this order; any nonzero text mode is sent as on, and the
// device name is not among them.
QStringList refresh(const UserPreferences &p)
{
    return {QString("dictation(%1)").arg(p.recognitionLanguage),
            QString("src(%1)").arg(p.voiceTranslateSourceLanguage),
            QString("tgt(%1)").arg(p.voiceTranslateTargetLanguage),
            QString("text(%1)").arg(p.textTranslateLanguage),
            QString("textMode(%1)").arg(p.textTranslateMode != 0)};
}

const QString kWebsite = QStringLiteral("https://www.example.com/");

} // namespace

// The menu's language rules over a recording view, and which address it opens.
class tst_MenuPresenter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UserPreferences preferences = PreferencesUtils::getInstance()->getUserPreferences();
        preferences.recognitionLanguage = 0;
        preferences.voiceTranslateSourceLanguage = 0;
        preferences.voiceTranslateTargetLanguage = 0;
        // Both 7 here and text language 2 below are marker values: the rows show whether an
        // operation changed them.
        preferences.lastVoiceTranslateTargetLanguage = 7;
        preferences.textTranslateLanguage = 2;
        preferences.textTranslateMode = 0;
        preferences.textReadingMode = 0;
        PreferencesUtils::getInstance()->setUserPreferences(preferences);
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, kWebsite);
    }

    void cleanup()
    {
        ServiceConfig::getInstance().reload();
    }

    // Construction alone refreshes the view from the store.
    void showsTheStoredRecordAtStart()
    {
        RecordingMenuView view;
        MenuPresenter presenter(&view);
        QCOMPARE(view.calls, refresh(PreferencesUtils::getInstance()->getUserPreferences()));
    }

    // Start: src, tgt (recognitionLanguage = src). Then one operation; expected
    // recognitionLanguage, src, tgt, last target, text language, text mode, reading.
    void rules_data()
    {
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("tgt");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("expected");
        using L = QList<int>;
        // From the rows, the own pairs for src 0 to 3 are (0,0), (1,2), (2,0) and (3,4). When src
        // and tgt form one, dictation d moves tgt to d's own target; here 3 gives 4.
        QTest::newRow("dictation: own pair follows") << 0 << 0 << "dictation" << 3 << L{3, 3, 4, 7, 2, 0, 0};
        QTest::newRow("dictation: Cantonese own pair") << 1 << 2 << "dictation" << 2 << L{2, 2, 0, 7, 2, 0, 0};
        QTest::newRow("dictation: Sichuanese own pair") << 2 << 0 << "dictation" << 1 << L{1, 1, 2, 7, 2, 0, 0};
        QTest::newRow("dictation: English own pair") << 3 << 4 << "dictation" << 0 << L{0, 0, 0, 7, 2, 0, 0};
        // Target 7 is not src 0's own target, so it is kept.
        QTest::newRow("dictation: translation target kept") << 0 << 7 << "dictation" << 1 << L{1, 1, 7, 7, 2, 0, 0};
        QTest::newRow("dictation: (0, 1) not an own pair here") << 0 << 1 << "dictation" << 3 << L{3, 3, 1, 7, 2, 0, 0};
        QTest::newRow("dictation: (1, 3) not an own pair here") << 1 << 3 << "dictation" << 0 << L{0, 0, 3, 7, 2, 0, 0};
        // Row 4 has no own target, so tgt stays 0.
        QTest::newRow("dictation: row 4 keeps tgt") << 0 << 0 << "dictation" << 4 << L{4, 4, 0, 7, 2, 0, 0};
        // Source behaves like dictation for recognition and source, and keeps target 7.
        QTest::newRow("source") << 0 << 7 << "source" << 3 << L{3, 3, 7, 7, 2, 0, 0};
        // Whether the last target is updated depends on the new (src, target) pair: (0,6) and
        // (2,4) store it, while (0,1) and (1,3) leave 7.
        QTest::newRow("target: translation remembered") << 0 << 0 << "target" << 6 << L{0, 0, 6, 6, 2, 0, 0};
        QTest::newRow("target: own (0, 1) not remembered") << 0 << 0 << "target" << 1 << L{0, 0, 1, 7, 2, 0, 0};
        QTest::newRow("target: own (1, 3) not remembered") << 1 << 2 << "target" << 3 << L{1, 1, 3, 7, 2, 0, 0};
        QTest::newRow("target: (2, 4) remembered") << 2 << 0 << "target" << 4 << L{2, 2, 4, 4, 2, 0, 0};
        QTest::newRow("text language") << 0 << 0 << "textLanguage" << 9 << L{0, 0, 0, 7, 9, 0, 0};
        // Any nonzero mode index is stored as 1, so index 2 gives 1.
        QTest::newRow("text mode 2 stores 1") << 0 << 0 << "textMode" << 2 << L{0, 0, 0, 7, 2, 1, 0};
        QTest::newRow("reading on") << 0 << 0 << "reading" << 1 << L{0, 0, 0, 7, 2, 0, 1};
    }

    void rules()
    {
        QFETCH(int, src);
        QFETCH(int, tgt);
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(QList<int>, expected);
        UserPreferences start = PreferencesUtils::getInstance()->getUserPreferences();
        start.recognitionLanguage = src;
        start.voiceTranslateSourceLanguage = src;
        start.voiceTranslateTargetLanguage = tgt;
        // Stored before the presenter exists, so its first refresh shows this record.
        PreferencesUtils::getInstance()->setUserPreferences(start);

        RecordingMenuView view;
        MenuPresenter presenter(&view);
        // Drops the construction refresh so only calls caused by the operation remain.
        view.calls.clear();
        // value() yields a null member pointer for an unknown name, so every data row must use one
        // of these keys.
        const QHash<QString, void (MenuPresenter::*)(int)> handlers = {
            {"dictation", &MenuPresenter::onDictationLanguageChange},
            {"source", &MenuPresenter::onTranslateSrcLanguageChange},
            {"target", &MenuPresenter::onTranslateTarLanguageChange},
            {"textLanguage", &MenuPresenter::onTextTranslateLanguageChange},
            {"textMode", &MenuPresenter::onTextTranslateModeHintOnOff},
            {"reading", &MenuPresenter::onTextReadingModeHintOnOff},
        };
        (presenter.*handlers.value(operation))(index);

        // Read back from the store, so the check covers what was saved and not only what the view
        // was told.
        const UserPreferences stored = PreferencesUtils::getInstance()->getUserPreferences();
        const QList<int> actual = {stored.recognitionLanguage,
                                   stored.voiceTranslateSourceLanguage,
                                   stored.voiceTranslateTargetLanguage,
                                   stored.lastVoiceTranslateTargetLanguage,
                                   stored.textTranslateLanguage,
                                   stored.textTranslateMode,
                                   stored.textReadingMode};
        QCOMPARE(actual, expected);
        // The store's broadcast came back and refreshed the view once.
        QCOMPARE(view.calls, refresh(stored));
    }

    void deviceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QStringLiteral("Velmora V2");
        // A 100,000-character name checks that the log keeps only an excerpt.
        QTest::newRow("100,000 characters") << QString(100000, QLatin1Char('V'));
    }

    // The whole name is shown; the log holds an excerpt of the server's text and its length.
    void deviceName()
    {
        QFETCH(QString, name);
        RecordingMenuView view;
        MenuPresenter presenter(&view);
        view.calls.clear();
        DebugLinesOn debugOn;
        LogCapture log;
        DeviceInfo info;
        info.customerName = name;
        presenter.onGetDeviceInfo(info);
        // The view gets the full name, then a default label once the info is cleared.
        presenter.clearDeviceInfo();
        QCOMPARE(view.calls, (QStringList{"device(" + name + ")", QStringLiteral("device(设备名称:Velmora)")}));
        // Even for the long name, the longest log line stays within the excerpt size plus 100
        // bytes of slack.
        QVERIFY(log.longestLine() < TextUtils::kLogExcerptBytes + 100);
        // The length logged is name.size(), here 100000 for the long row; for these ASCII names
        // characters and bytes agree.
        QCOMPARE(log.count(QStringLiteral("(%1 bytes)").arg(name.size())), 1);
    }

    // Only a web page of the server is opened; anything else gives the web site.
    void toUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << "http://example.com/v2" << false << "http://example.com/v2";
        QTest::newRow("https") << "https://example.com/v2?a=1" << false << "https://example.com/v2?a=1";
        // The scheme comes out lower-cased.
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << false << "https://example.com/";
        // Non-web schemes fall back to the website instead of being opened.
        QTest::newRow("file") << "file:///etc/passwd" << false << kWebsite;
        QTest::newRow("custom scheme") << "velmora-test://run?x=1" << false << kWebsite;
        // A web address without a host falls back as well.
        QTest::newRow("no host") << "http:///path" << false << kWebsite;
        QTest::newRow("empty") << "" << false << kWebsite;
        // clearDeviceInfo forgets the device address, so the website opens.
        QTest::newRow("after clearDeviceInfo") << "https://example.com/v2" << true << kWebsite;
    }

    void toUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, cleared);
        QFETCH(QString, opened);
        RecordingMenuView view;
        MenuPresenter presenter(&view);
        // File and custom schemes are caught too, so a wrongly opened device address would be
        // recorded rather than missed.
        UrlCatcher catcher({"http", "https", "file", "velmora-test"});
        DeviceInfo info;
        info.url = url;
        presenter.onGetDeviceInfo(info);
        if (cleared)
            presenter.clearDeviceInfo();
        presenter.toUrl();
        // Each toUrl opens exactly one address.
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().toString(), opened);
    }

    // Nothing takes the device page: the log names its scheme and host only.
    void failedDeviceLinkLogsNoQuery()
    {
        RecordingMenuView view;
        MenuPresenter presenter(&view);
        DeviceInfo info;
        info.url = QStringLiteral("https://example.com/v2?token=t0ken");
        presenter.onGetDeviceInfo(info);
        LogCapture log;
        presenter.toUrl();
        // The logged address is cut to scheme and host, leaving out the path and the token query.
        QCOMPARE(log.count("could not open \"https://example.com\""), 1);
        QVERIFY2(!log.all().contains("t0ken"), qPrintable(log.all()));
    }

    void withoutAWebSiteNothingOpens()
    {
        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, QString());
        RecordingMenuView view;
        MenuPresenter presenter(&view);
        UrlCatcher catcher({"http", "https", "file", "velmora-test"});
        LogCapture log;
        // With no website set, neither the home page nor the fallbacks open anything.
        presenter.onIntoHttpHome();
        presenter.toUrl();
        DeviceInfo info;
        info.url = QStringLiteral("file:///tmp");
        presenter.onGetDeviceInfo(info);
        presenter.toUrl();
        QVERIFY(catcher.urls.isEmpty());
        // Three attempts, yet the not-configured warning is logged once.
        QCOMPARE(log.count(QStringLiteral("is not configured")), 1);

        ServiceConfig::getInstance().setValue(ServiceConfig::WebsiteUrl, kWebsite);
        // The same presenter opens the website once it is set again, so the setting is read at the
        // time of the call.
        presenter.onIntoHttpHome();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(kWebsite)});
    }
};

VELMORA_TEST(tst_MenuPresenter)
#include "tst_MenuPresenter.moc"
