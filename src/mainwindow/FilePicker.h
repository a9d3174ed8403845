#pragma once

#include <QString>

#include <functional>

// Asks the user for a file or a folder with the desktop's picker dialog; an
// empty text when the user cancels. Presenters ask here rather than open the
// dialog themselves, so tests can answer in the user's place.
class FilePicker
{
public:
    struct Request {
        bool folder = false; // a folder rather than a file
        QString caption;
        QString startFolder;
        QString filter;      // files only
    };

    static QString openFile(const QString &caption, const QString &startFolder, const QString &filter);
    static QString existingDirectory(const QString &caption, const QString &startFolder);

    // Answers every request instead of the dialog; an empty function gives it back.
    static void setForTest(std::function<QString(const Request &)> answer);
};
