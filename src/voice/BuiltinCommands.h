#pragma once

#include <QString>
#include <QStringList>

// What a built-in voice command does.
enum class BuiltinAction {
    // Key actions: the bar text is shown, then the WinUtils operation runs.
    BackDesktop,
    SelectAll,
    Backspace,
    DeleteFile,
    // View actions: an InputView operation, the bar text stays.
    ShowDeviceSettings, // the main window's device-settings page (page 3)
    ShowExplain,        // the manual window
    // The desktop application standing in for a system application.
    OpenApplication,
};

struct BuiltinCommand
{
    QStringList texts;   // spoken texts, each compared with the whole utterance
    BuiltinAction action;
    QString barText;     // key actions only
    QString application; // OpenApplication: its name in desktop_applications
};

constexpr int kBuiltinCommandCount = 51;
constexpr int kBuiltinControlCount = 6; // the entries before the applications

extern const BuiltinCommand builtin_commands[kBuiltinCommandCount];

// The first entry holding exactly this text (case and spaces count), or null.
const BuiltinCommand *findBuiltinCommand(const QString &text);
