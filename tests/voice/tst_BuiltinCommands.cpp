/*
 * Checks the built-in voice command table: each entry has one to seven texts, no text appears
 * twice and each text looks up its own entry. Entries that open an application come after all
 * control entries and name a known desktop application, and the table holds 150 texts in all.
 */
#include "VelmoraTest.h"

#include "platform/DesktopApplications.h"
#include "voice/BuiltinCommands.h"

#include <QSet>
#include <QtTest>

class tst_BuiltinCommands : public QObject
{
    Q_OBJECT

private slots:
    void tableShape()
    {
        QSet<QString> texts;
        int textCount = 0;
        for (int i = 0; i < kBuiltinCommandCount; ++i) {
            const BuiltinCommand &command = builtin_commands[i];
            QVERIFY(!command.texts.isEmpty() && command.texts.size() <= 7);
            for (const QString &text : command.texts) {
                QVERIFY2(!texts.contains(text), qPrintable(text));
                texts.insert(text);
                ++textCount;
                QCOMPARE(findBuiltinCommand(text), &command);
            }
            const bool isApplication = command.action == BuiltinAction::OpenApplication;
            // The first kBuiltinControlCount entries are controls; every entry from there on must
            // open an application.
            QCOMPARE(isApplication, i >= kBuiltinControlCount);
            if (isApplication)
                QVERIFY2(desktopApplication(command.application), qPrintable(command.application));
        }
        QCOMPARE(textCount, 150);
    }
};

VELMORA_TEST(tst_BuiltinCommands)
#include "tst_BuiltinCommands.moc"
