#pragma once

#include <QString>

// Shows a file to the user without opening it: the desktop's file manager is
// asked to select it (ShowItems of org.freedesktop.FileManager1 on the session
// bus); when no file manager answers, the folder holding the file is opened
// instead. The file itself is never opened or run.
class FileManagerUtils
{
public:
    static constexpr int CallTimeoutMs = 5000;

    // Returns at once; the file manager's answer is awaited on the event loop.
    static void showFile(const QString &filePath);
    // Opens the folder that holds the file, when that folder exists.
    static bool openFolderOf(const QString &filePath);
};
