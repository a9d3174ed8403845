#include "VelmoraTest.h"

#include "app/Constants.h"
#include "app/UserPreferences.h"

#include <QSet>
#include <QtTest>

#include <climits>
#include <iterator>

class tst_Constants : public QObject
{
    Q_OBJECT

private slots:
    void rowCounts()
    {
        QCOMPARE(int(std::size(speech_languages)), 6);
        QCOMPARE(int(std::size(ifly_languages)), 6);
        QCOMPARE(int(std::size(translate_languages)), 29);
        QCOMPARE(int(std::size(key_names)), 81);
        QCOMPARE(int(std::size(command_examples)), 6);
        QCOMPARE(APP_VERSION, QString("2.8.1.0"));
    }

    void languageRows()
    {
        QSet<QString> speechNames, iflyNames;
        for (int row = 0; row < 6; ++row) {
            const bool filled = row < 4;
            QCOMPARE(speech_languages[row].name.isEmpty(), !filled);
            QCOMPARE(speech_languages[row].shortName.isEmpty(), !filled);
            QCOMPARE(speech_languages[row].textShortName.isEmpty(), !filled);
            QCOMPARE(speech_languages[row].languageId == 0, !filled);
            QCOMPARE(ifly_languages[row].language.isEmpty(), !filled);
            QCOMPARE(ifly_languages[row].accent.isEmpty(), !filled);
            QCOMPARE(ifly_languages[row].name.isEmpty(), !filled);
            if (!filled)
                continue;
            speechNames.insert(speech_languages[row].name);
            iflyNames.insert(ifly_languages[row].name);
            // Both tables describe the same spoken language in each row.
            QCOMPARE(ifly_languages[row].name, speech_languages[row].name);
            QCOMPARE(ifly_languages[row].shortName, speech_languages[row].shortName);
            // Every written language of a recognition is a translation label.
            bool found = false;
            for (const TranslateLanguage &t : translate_languages)
                found = found || t.shortName == speech_languages[row].textShortName;
            QVERIFY2(found, qPrintable(speech_languages[row].textShortName));
        }
        QCOMPARE(speechNames.size(), 4);
        QCOMPARE(iflyNames.size(), 4);

        // Sichuanese is recognised as Chinese text; only Cantonese has its own accent.
        QCOMPARE(speech_languages[2].languageId, 18372);
        QCOMPARE(speech_languages[2].shortName, QStringLiteral("川"));
        QCOMPARE(speech_languages[2].textShortName, speech_languages[0].textShortName);
        QCOMPARE(speech_languages[0].languageId, 15362);
        QCOMPARE(speech_languages[3].languageId, 17372);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(ifly_languages[row].accent, QString(row == 1 ? "cantonese" : "mandarin"));
            QCOMPARE(ifly_languages[row].language, QString(row == 3 ? "en_us" : "zh_cn"));
        }
    }

    void translateRows()
    {
        QSet<QString> names, codes;
        for (const TranslateLanguage &t : translate_languages) {
            QVERIFY(!t.code.isEmpty());
            QCOMPARE(t.shortName.size(), 1);
            names.insert(t.name);
            codes.insert(t.code);
        }
        QCOMPARE(names.size(), 29);
        // Only the two Cantonese scripts share a code.
        QCOMPARE(codes.size(), 28);
        QCOMPARE(translate_languages[2].code, QString("yue"));
        QCOMPARE(translate_languages[3].code, QString("yue"));
        QCOMPARE(translate_languages[0].shortName, translate_languages[1].shortName);
        QCOMPARE(translate_languages[1].code, QString("cht"));
        QCOMPARE(translate_languages[7].code, QString("kor"));
        QCOMPARE(translate_languages[28].code, QString("vie"));
    }

    void keyRows()
    {
        QSet<QString> names;
        QSet<int> macCodes;
        for (int row = 0; row < 81; ++row) {
            const KeyMapping &k = key_names[row];
            names.insert(k.name);
            macCodes.insert(k.macKeyCode);
            // Every key finds its own row: no earlier row shadows it.
            QCOMPARE(keyNameForQtKey(k.qtKey), k.name);
            QCOMPARE(macKeyCodeForQtKey(k.qtKey), k.macKeyCode);
        }
        QCOMPARE(names.size(), 81);
        QCOMPARE(macCodes.size(), 81);
        QCOMPARE(key_names[75].name, QString("Command"));
        QCOMPARE(key_names[75].macKeyCode, 55);
    }

    void keyLookup_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("macKeyCode");
        QTest::newRow("comma") << 0x2C << "," << 43;
        QTest::newRow("Option") << 0x010000E1 << "Option" << 58;
        QTest::newRow("Backspace is Delete") << 0x01000003 << "Delete" << 51;
        QTest::newRow("esc") << 0x01000000 << "esc" << 53;
        QTest::newRow("F20") << 0x01000043 << "F20" << 90;
        QTest::newRow("zero after nine") << 0x30 << "0" << 29;
        QTest::newRow("A") << 0x41 << "A" << 0;
        QTest::newRow("backslash") << 0x5C << "\\" << 42;
        QTest::newRow("Down") << 0x01000015 << "Down" << 125;
        QTest::newRow("lower-case a is absent") << 0x61 << "" << 0;
        QTest::newRow("unknown") << 0x01FFFFFF << "" << 0;
        QTest::newRow("negative") << -1 << "" << 0;
    }

    void keyLookup()
    {
        QFETCH(int, qtKey);
        QFETCH(QString, name);
        QFETCH(int, macKeyCode);
        QCOMPARE(keyNameForQtKey(qtKey), name);
        QCOMPARE(macKeyCodeForQtKey(qtKey), macKeyCode);
    }

    void commandExamples()
    {
        const QString prefix = QStringLiteral("您可以这样说：");
        for (int row = 0; row < 6; ++row) {
            const CommandExample &e = command_examples[row];
            QCOMPARE(e.id, row);
            QVERIFY(e.text.startsWith(prefix));
            QVERIFY(e.text.endsWith(QStringLiteral("。")));
            const int samples = e.text.mid(prefix.size()).split(QStringLiteral("，")).size();
            QVERIFY2(samples == 4 || samples == 5, qPrintable(e.text));
        }
    }

    void checkedLookups_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("defaultRow");
        QTest::addColumn<int>("speechRow");
        QTest::addColumn<int>("translateRow");
        QTest::newRow("in range") << 3 << 7 << 3 << 3;
        QTest::newRow("last rows") << 5 << 7 << 5 << 5;
        QTest::newRow("past speech table") << 6 << 2 << 2 << 6;
        QTest::newRow("last translate row") << 28 << 2 << 2 << 28;
        QTest::newRow("past translate table") << 29 << 7 << 0 << 7;
        QTest::newRow("negative") << -1 << 2 << 2 << 2;
        QTest::newRow("INT_MIN") << INT_MIN << 7 << 0 << 7;
        QTest::newRow("INT_MAX") << INT_MAX << 0 << 0 << 0;
        QTest::newRow("bad default too") << 40 << 99 << 0 << 0;
    }

    void checkedLookups()
    {
        QFETCH(int, row);
        QFETCH(int, defaultRow);
        QFETCH(int, speechRow);
        QFETCH(int, translateRow);
        QCOMPARE(checkedSpeechLanguageRow(row, defaultRow), speechRow);
        QCOMPARE(checkedTranslateLanguageRow(row, defaultRow), translateRow);
        QCOMPARE(&speechLanguageAt(row, defaultRow), &speech_languages[speechRow]);
        QCOMPARE(&iflyLanguageAt(row, defaultRow), &ifly_languages[speechRow]);
        QCOMPARE(&translateLanguageAt(row, defaultRow), &translate_languages[translateRow]);
    }

    void checkedLookupsUseThePreferenceDefaults()
    {
        QCOMPARE(translateLanguageAt(-3, PreferenceDefaults::textTranslateLanguage).code, QString("yue"));
        QCOMPARE(translateLanguageAt(100, PreferenceDefaults::lastVoiceTranslateTargetLanguage).code, QString("kor"));
        QCOMPARE(speechLanguageAt(6).languageId, speech_languages[PreferenceDefaults::recognitionLanguage].languageId);
        QCOMPARE(speechLanguageAt(6).languageId, 15362);
    }

    // The translation service gets the language without its region, for every
    // spoken row, and a row from a hand-edited file falls back to Mandarin.
    void translateSourceCodes()
    {
        const QStringList expected = {"zh", "zh", "zh", "en"};
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(translateSourceCode(row), expected[row]);
        QCOMPARE(translateSourceCode(-1), QString("zh"));
        QCOMPARE(translateSourceCode(99), QString("zh"));
    }
};

VELMORA_TEST(tst_Constants)
#include "tst_Constants.moc"
