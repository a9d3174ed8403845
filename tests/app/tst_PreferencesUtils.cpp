#include "VelmoraTest.h"

#include "app/PreferencesUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

using Setter = std::function<void(UserPreferences &, const QVariant &)>;
using Getter = std::function<QVariant(const UserPreferences &)>;

// The test's own map from file key to record member.
struct Access
{
    Setter set;
    Getter get;
};

QHash<QString, Access> accessors()
{
    QHash<QString, Access> a;
#define INT_MEMBER(m) a.insert(#m, {[](UserPreferences &p, const QVariant &v) { p.m = v.toInt(); }, \
                                    [](const UserPreferences &p) { return QVariant(p.m); }})
#define TEXT_MEMBER(m) a.insert(#m, {[](UserPreferences &p, const QVariant &v) { p.m = v.toString(); }, \
                                     [](const UserPreferences &p) { return QVariant(p.m); }})
    INT_MEMBER(recognitionLanguage); INT_MEMBER(voiceTranslateSourceLanguage);
    INT_MEMBER(voiceTranslateTargetLanguage); INT_MEMBER(lastVoiceTranslateSourceLanguage);
    INT_MEMBER(lastVoiceTranslateTargetLanguage); INT_MEMBER(textTranslateLanguage);
    INT_MEMBER(voiceTranslateMode); INT_MEMBER(textTranslateMode); INT_MEMBER(checkUpdate);
    INT_MEMBER(checkAppAutoRun); INT_MEMBER(saveIpAddress); INT_MEMBER(savePid); INT_MEMBER(saveVid);
    TEXT_MEMBER(saveDeviceUuid); TEXT_MEMBER(saveCustomerCode); TEXT_MEMBER(saveCustomerName);
    TEXT_MEMBER(saveHomeImage); TEXT_MEMBER(saveExplainImage);
    INT_MEMBER(isClickMode); INT_MEMBER(isAutoSendMode); INT_MEMBER(isEnterSend); INT_MEMBER(isSpaceSend);
    INT_MEMBER(isDelLastSign); INT_MEMBER(isDelAllSign); INT_MEMBER(calendarPhrases); INT_MEMBER(dpiValue);
    INT_MEMBER(restRemind); INT_MEMBER(workTime); INT_MEMBER(delayOpenDeviceTime); INT_MEMBER(keyType);
    INT_MEMBER(textReadingMode); INT_MEMBER(pronPerson); TEXT_MEMBER(dataLog);
#undef INT_MEMBER
#undef TEXT_MEMBER
    return a;
}

QMap<QString, QString> rawConfig()
{
    QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
    settings.beginGroup("config");
    QMap<QString, QString> values;
    for (const QString &key : settings.childKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

void writeRawFile(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(PreferencesUtils::preferencesFilePath()).absolutePath());
    QFile file(PreferencesUtils::preferencesFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray readRawFile()
{
    QFile file(PreferencesUtils::preferencesFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_PreferencesUtils : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(PreferencesUtils::preferencesFilePath());
    }

    void defaultsWithoutFile()
    {
        const UserPreferences p = PreferencesUtils::getInstance()->getUserPreferences();
        const QHash<QString, Access> a = accessors();
        QCOMPARE(a.size(), 33);
        const QHash<QString, int> nonZero = {
            {"lastVoiceTranslateTargetLanguage", 7}, {"textTranslateLanguage", 2}, {"checkUpdate", 1},
            {"isAutoSendMode", 1}, {"isEnterSend", 1}, {"isSpaceSend", 1}, {"dpiValue", 3},
            {"workTime", 7200000}};
        for (auto it = a.begin(); it != a.end(); ++it) {
            const QVariant value = it->get(p);
            if (value.type() == QVariant::String)
                QVERIFY2(value.toString().isEmpty(), qPrintable(it.key()));
            else
                QVERIFY2(value.toInt() == nonZero.value(it.key(), 0), qPrintable(it.key()));
        }
        QVERIFY(p.saveNavImage.isEmpty());
        QVERIFY(!p.useIFlySpeech);
    }

    void unreadableValuesReadAsZero()
    {
        writeRawFile("[config]\ndpiValue=abc\ncheckUpdate=\nsaveVid=12\n");
        const UserPreferences p = PreferencesUtils::getInstance()->getUserPreferences();
        QCOMPARE(p.dpiValue, 0);
        QCOMPARE(p.checkUpdate, 0);
        QCOMPARE(p.saveVid, 12);
        QCOMPARE(p.workTime, 7200000);
    }

    void firstStoreWritesNonZeroMembers()
    {
        auto *store = PreferencesUtils::getInstance();
        store->setUserPreferences(store->getUserPreferences());
        const QMap<QString, QString> expected = {
            {"lastVoiceTranslateTargetLanguage", "7"}, {"textTranslateLanguage", "2"},
            {"checkUpdate", "1"}, {"isAutoSendMode", "1"}, {"isEnterSend", "1"},
            {"isSpaceSend", "1"}, {"dpiValue", "3"}, {"workTime", "7200000"}};
        QCOMPARE(rawConfig(), expected);
    }

    // Each key alone: stored under its own name, read back, and nothing else rewritten.
    void roundTripEveryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("recognitionLanguage") << "recognitionLanguage" << QVariant(3);
        QTest::newRow("voiceTranslateSourceLanguage") << "voiceTranslateSourceLanguage" << QVariant(2);
        QTest::newRow("voiceTranslateTargetLanguage") << "voiceTranslateTargetLanguage" << QVariant(28);
        QTest::newRow("lastVoiceTranslateSourceLanguage") << "lastVoiceTranslateSourceLanguage" << QVariant(1);
        QTest::newRow("lastVoiceTranslateTargetLanguage") << "lastVoiceTranslateTargetLanguage" << QVariant(4);
        QTest::newRow("textTranslateLanguage") << "textTranslateLanguage" << QVariant(12);
        QTest::newRow("voiceTranslateMode") << "voiceTranslateMode" << QVariant(1);
        QTest::newRow("textTranslateMode") << "textTranslateMode" << QVariant(1);
        QTest::newRow("checkUpdate") << "checkUpdate" << QVariant(5);
        QTest::newRow("checkAppAutoRun") << "checkAppAutoRun" << QVariant(1);
        QTest::newRow("saveIpAddress") << "saveIpAddress" << QVariant(-17);
        QTest::newRow("savePid") << "savePid" << QVariant(0x5678);
        QTest::newRow("saveVid") << "saveVid" << QVariant(0x1234);
        QTest::newRow("saveDeviceUuid") << "saveDeviceUuid" << QVariant("{6f1c2b9e-0000-4a1b-9c3d-112233445566}");
        QTest::newRow("saveCustomerCode") << "saveCustomerCode" << QVariant("C-01");
        QTest::newRow("saveCustomerName") << "saveCustomerName" << QVariant(QStringLiteral("智能语音鼠标 = 版本; 2"));
        QTest::newRow("saveHomeImage") << "saveHomeImage" << QVariant("home image.png");
        QTest::newRow("saveExplainImage") << "saveExplainImage" << QVariant("a,b\\c\"d");
        QTest::newRow("isClickMode") << "isClickMode" << QVariant(1);
        QTest::newRow("isAutoSendMode") << "isAutoSendMode" << QVariant(2);
        QTest::newRow("isEnterSend") << "isEnterSend" << QVariant(3);
        QTest::newRow("isSpaceSend") << "isSpaceSend" << QVariant(4);
        QTest::newRow("isDelLastSign") << "isDelLastSign" << QVariant(1);
        QTest::newRow("isDelAllSign") << "isDelAllSign" << QVariant(1);
        QTest::newRow("calendarPhrases") << "calendarPhrases" << QVariant(1);
        QTest::newRow("dpiValue") << "dpiValue" << QVariant(1600);
        QTest::newRow("restRemind") << "restRemind" << QVariant(1);
        QTest::newRow("workTime") << "workTime" << QVariant(2147483647);
        QTest::newRow("delayOpenDeviceTime") << "delayOpenDeviceTime" << QVariant(1500);
        QTest::newRow("keyType") << "keyType" << QVariant(1);
        QTest::newRow("textReadingMode") << "textReadingMode" << QVariant(1);
        QTest::newRow("pronPerson") << "pronPerson" << QVariant(4);
        QTest::newRow("dataLog") << "dataLog" << QVariant(QStringLiteral("日志\n第二行"));
    }

    void roundTripEveryKey()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        auto *store = PreferencesUtils::getInstance();
        store->setUserPreferences(store->getUserPreferences());
        const QMap<QString, QString> before = rawConfig();

        const Access access = accessors().value(key);
        QVERIFY(access.set);
        UserPreferences p = store->getUserPreferences();
        access.set(p, value);
        store->setUserPreferences(p);

        QMap<QString, QString> expected = before;
        expected.insert(key, value.toString());
        QCOMPARE(rawConfig(), expected);
        QCOMPARE(access.get(store->getUserPreferences()), access.get(p));
    }

    void unchangedStoreRewritesNothingButBroadcasts()
    {
        // Values in a form QSettings would not write itself ("03", a comment): a
        // rewrite of any key would normalise the file.
        const QByteArray text = "; kept by hand\n[config]\ndpiValue=03\nworkTime=7200000\n"
                                "checkUpdate=1\nisAutoSendMode=1\nisEnterSend=1\nisSpaceSend=1\n"
                                "lastVoiceTranslateTargetLanguage=7\ntextTranslateLanguage=2\n"
                                "saveCustomerName=Abc\n";
        writeRawFile(text);
        auto *store = PreferencesUtils::getInstance();
        const UserPreferences p = store->getUserPreferences();
        QCOMPARE(p.dpiValue, 3);
        QSignalSpy spy(store, &PreferencesUtils::signalPreferencesChange);
        store->setUserPreferences(p);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<UserPreferences>().saveCustomerName, QString("Abc"));
        QCOMPARE(readRawFile(), text);
    }

    // A 0 stored for an absent key whose default is not 0 must survive a reload.
    void absentKeyStoredAsZero_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("checkUpdate") << "checkUpdate";
        QTest::newRow("isAutoSendMode") << "isAutoSendMode";
        QTest::newRow("isEnterSend") << "isEnterSend";
        QTest::newRow("isSpaceSend") << "isSpaceSend";
        QTest::newRow("dpiValue") << "dpiValue";
        QTest::newRow("workTime") << "workTime";
        QTest::newRow("lastVoiceTranslateTargetLanguage") << "lastVoiceTranslateTargetLanguage";
        QTest::newRow("textTranslateLanguage") << "textTranslateLanguage";
    }

    void absentKeyStoredAsZero()
    {
        QFETCH(QString, key);
        auto *store = PreferencesUtils::getInstance();
        const Access access = accessors().value(key);
        UserPreferences p = store->getUserPreferences();
        access.set(p, 0);
        store->setUserPreferences(p);
        QCOMPARE(rawConfig().value(key), QString("0"));
        QCOMPARE(access.get(store->getUserPreferences()).toInt(), 0);
        // A 0 whose default is 0 as well still leaves its key out.
        QVERIFY(!rawConfig().contains("saveVid"));
    }

    void memoryOnlyMembersAreBroadcastNotStored()
    {
        auto *store = PreferencesUtils::getInstance();
        UserPreferences p = store->getUserPreferences();
        p.saveNavImage = "nav.png";
        p.useIFlySpeech = true;
        UserPreferences heard;
        connect(store, &PreferencesUtils::signalPreferencesChange, this,
                [&heard](UserPreferences q) { heard = q; });
        store->setUserPreferences(p);
        disconnect(store, nullptr, this, nullptr);
        QCOMPARE(heard.saveNavImage, QString("nav.png"));
        QVERIFY(heard.useIFlySpeech);
        const UserPreferences read = store->getUserPreferences();
        QVERIFY(read.saveNavImage.isEmpty());
        QVERIFY(!read.useIFlySpeech);
        QVERIFY(!rawConfig().contains("saveNavImage"));
        QVERIFY(!rawConfig().contains("useIFlySpeech"));
    }
};

VELMORA_TEST(tst_PreferencesUtils)
#include "tst_PreferencesUtils.moc"
