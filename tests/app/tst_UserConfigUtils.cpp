#include "VelmoraTest.h"

#include "app/PreferencesUtils.h"
#include "app/UserConfigUtils.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <functional>

namespace {

// One accessor pair of the cache: its key, its default without a file, and
// how to call it.
struct Accessor
{
    QString key;
    QVariant defaultValue;
    std::function<QVariant(const UserConfigUtils &)> get;
    std::function<void(UserConfigUtils &, const QVariant &)> set;
};

#define INT_ACCESSOR(Name, key, def)                                                                           \
    Accessor{key, QVariant(def), [](const UserConfigUtils &u) { return QVariant(u.get##Name()); },             \
             [](UserConfigUtils &u, const QVariant &v) { u.set##Name(v.toInt()); }}
#define TEXT_ACCESSOR(Name, key)                                                                               \
    Accessor{key, QVariant(QString()), [](const UserConfigUtils &u) { return QVariant(u.get##Name()); },       \
             [](UserConfigUtils &u, const QVariant &v) { u.set##Name(v.toString()); }}

const QVector<Accessor> &accessors()
{
    static const QVector<Accessor> all = {
        INT_ACCESSOR(RecognitionLanguage, "recognitionLanguage", 0),
        INT_ACCESSOR(VoiceTranslateSourceLanguage, "voiceTranslateSourceLanguage", 0),
        INT_ACCESSOR(VoiceTranslateTargetLanguage, "voiceTranslateTargetLanguage", 0),
        INT_ACCESSOR(LastVoiceTranslateSourceLanguage, "lastVoiceTranslateSourceLanguage", 0),
        INT_ACCESSOR(LastVoiceTranslateTargetLanguage, "lastVoiceTranslateTargetLanguage", 7),
        INT_ACCESSOR(TextTranslateLanguage, "textTranslateLanguage", 2),
        INT_ACCESSOR(VoiceTranslateMode, "voiceTranslateMode", 0),
        INT_ACCESSOR(TextTranslateMode, "textTranslateMode", 0),
        INT_ACCESSOR(CheckUpdate, "checkUpdate", 1),
        INT_ACCESSOR(CheckAppAutoRun, "checkAppAutoRun", 0),
        INT_ACCESSOR(SaveIpAddress, "saveIpAddress", 0),
        INT_ACCESSOR(SavePid, "savePid", 0),
        INT_ACCESSOR(SaveVid, "saveVid", 0),
        TEXT_ACCESSOR(SaveCustomerCode, "saveCustomerCode"),
        TEXT_ACCESSOR(SaveCustomerName, "saveCustomerName"),
        TEXT_ACCESSOR(SaveHomeImage, "saveHomeImage"),
        TEXT_ACCESSOR(SaveExplainImage, "saveExplainImage"),
        INT_ACCESSOR(IsClickMode, "isClickMode", 0),
        INT_ACCESSOR(IsAutoSendMode, "isAutoSendMode", 1),
        INT_ACCESSOR(IsEnterSend, "isEnterSend", 0),
        INT_ACCESSOR(IsSpaceSend, "isSpaceSend", 0),
        INT_ACCESSOR(IsDelLastSign, "isDelLastSign", 0),
        INT_ACCESSOR(IsDelAllSign, "isDelAllSign", 0),
        INT_ACCESSOR(CalendarPhrases, "calendarPhrases", 1),
        INT_ACCESSOR(DpiValue, "dpiValue", 3),
        INT_ACCESSOR(RestRemind, "restRemind", 1),
        INT_ACCESSOR(WorkTime, "workTime", 7200000),
        INT_ACCESSOR(DelayOpenDeviceTime, "delayOpenDeviceTime", 0),
        INT_ACCESSOR(KeyType, "keyType", 0),
        INT_ACCESSOR(TextReadingMode, "textReadingMode", 0),
        INT_ACCESSOR(PronPerson, "pronPerson", 0),
    };
    return all;
}

// A value no default and no other accessor's value equals.
QVariant distinctValue(int index)
{
    const Accessor &a = accessors().at(index);
    if (a.defaultValue.type() == QVariant::String)
        return QVariant(QStringLiteral("值-") + a.key);
    return QVariant(1000 + index);
}

QVariantList snapshot(const UserConfigUtils &u)
{
    QVariantList values;
    for (const Accessor &a : accessors())
        values << a.get(u);
    return values;
}

QVariant stored(const QString &key)
{
    QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
    return settings.value("config/" + key);
}

} // namespace

class tst_UserConfigUtils : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(PreferencesUtils::preferencesFilePath()); }
    void cleanupTestCase() { QFile::remove(PreferencesUtils::preferencesFilePath()); }

    void defaultsWithoutAFile()
    {
        UserConfigUtils config;
        QCOMPARE(accessors().size(), 31);
        for (const Accessor &a : accessors())
            QVERIFY2(a.get(config) == a.defaultValue, qPrintable(a.key));
        QCOMPARE(config.getIsEnterSend(), 0);
        QCOMPARE(config.getRestRemind(), 1);
    }

    void loadsEveryKeyButTheUnlistedOnes()
    {
        {
            QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
            for (int i = 0; i < accessors().size(); ++i)
                settings.setValue("config/" + accessors().at(i).key, distinctValue(i));
            settings.setValue("config/saveDeviceUuid", "uuid");
            settings.setValue("config/dataLog", "log");
        }
        UserConfigUtils config;
        for (int i = 0; i < accessors().size(); ++i)
            QCOMPARE(accessors().at(i).get(config).toString(), distinctValue(i).toString());
        QVERIFY(config.getUserPreferences().saveDeviceUuid.isEmpty());
        QVERIFY(config.getUserPreferences().dataLog.isEmpty());
    }

    void setterChangesOnlyItsMember_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < accessors().size(); ++i)
            QTest::newRow(qPrintable(accessors().at(i).key)) << i;
    }

    void setterChangesOnlyItsMember()
    {
        QFETCH(int, index);
        const Accessor &accessor = accessors().at(index);
        const QVariant value = distinctValue(index);
        {
            UserConfigUtils config;
            const QVariantList before = snapshot(config);
            QSignalSpy changes(&config, &UserConfigUtils::signalChange);
            QSignalSpy updates(&config, &UserConfigUtils::signalUpdate);

            accessor.set(config, value);

            QCOMPARE(accessor.get(config).toString(), value.toString());
            const QVariantList after = snapshot(config);
            for (int i = 0; i < after.size(); ++i) {
                if (i != index)
                    QVERIFY2(after.at(i) == before.at(i), qPrintable(accessors().at(i).key));
            }
            QCOMPARE(changes.count(), 1);
            QCOMPARE(updates.count(), 1);
            QCOMPARE(updates.at(0).at(0).toString(), accessor.key);
            QCOMPARE(updates.at(0).at(1).toString(), value.toString());
        }
        // Written behind, and only that key.
        QSettings settings(PreferencesUtils::preferencesFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.allKeys(), QStringList{"config/" + accessor.key});
        QCOMPARE(settings.value("config/" + accessor.key).toString(), value.toString());
    }

    void lastOfTwoWritesWins()
    {
        UserConfigUtils config;
        QSignalSpy updates(&config, &UserConfigUtils::signalUpdate);
        config.setDpiValue(5);
        config.setDpiValue(2);
        config.setDpiValue(2); // unchanged: still stored and signalled
        QCOMPARE(updates.count(), 3);
        QCOMPARE(config.getDpiValue(), 2);
        // The writer thread catches up while the cache lives on.
        QTRY_COMPARE_WITH_TIMEOUT(stored("dpiValue").toInt(), 2, 10000);
    }

    // Changes made just before destruction still reach the file.
    void destructionWritesPendingChanges()
    {
        {
            UserConfigUtils config;
            for (int i = 0; i < 200; ++i)
                config.setWorkTime(i);
            config.setSaveCustomerName(QStringLiteral("客户"));
        }
        QCOMPARE(stored("workTime").toInt(), 199);
        QCOMPARE(stored("saveCustomerName").toString(), QStringLiteral("客户"));
    }
};

VELMORA_TEST(tst_UserConfigUtils)
#include "tst_UserConfigUtils.moc"
